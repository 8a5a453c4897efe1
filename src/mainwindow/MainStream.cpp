/*
 * Opens an HTTP stream as the player's document and keeps that document in step with it while it
 * arrives. The menu command checks the address, stops playback and loads the document; from then
 * on TmrCheckTimer, called at regular intervals, copies length and format from the loader into the
 * current slot and passes them on to playback and the window. The Streaming flag of the document
 * slots ties the parts together: while it is set, LoadingStream finds the loader, and clearing it
 * ends the updates. Cancelling only aborts the loader, and the next tick does the tidying up.
 */
#include "mainwindow/MainStream.h"

#include "mainwindow/MainDocuments.h"
#include "mainwindow/MainPlayback.h"
#include "mainwindow/MainWindowLink.h"

#include "audiofiles/WavLoadStream.h"
#include "controls/SettingsNotWritten.h"
#include "controls/TxtRscAdapter.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/StreamUrl.h"

#include <QBoxLayout>
#include <QFrame>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>

#include <string>

bool HttpStreamAddressAccepted(const QString& aUrl)
{
    std::string why;
    if (!StreamUrlAcceptable(aUrl.toStdString(), why))
        return false;
    const QUrl url(aUrl, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme().compare("http", Qt::CaseInsensitive) == 0 ||
            url.scheme().compare("https", Qt::CaseInsensitive) == 0);
}

// Window, documents and playback are kept as references and must outlive this object. The object
// itself belongs to aParent, just as the panel does.
TMainStream::TMainStream(TMainWindowLink& aWindow, TMainDocuments& aDocuments, TMainPlayback& aPlayback,
                         QWidget* aParent, QBoxLayout* aColumn)
    : QObject(aParent), window(aWindow), documents(aDocuments), playback(aPlayback)
{
    auto* panel = new QFrame(aParent);   // the parent owns it, and the controls belong to it
    panel->setObjectName("WavLoadStreamProgressPanel");
    panel->setFrameShape(QFrame::StyledPanel);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 2, 4, 2);
    wavLoadStreamProgressGauge = new QProgressBar(panel);
    wavLoadStreamProgressGauge->setObjectName("WavLoadStreamProgressGauge");
    wavLoadStreamProgressGauge->setRange(0, 100);
    wavLoadStreamProgressGauge->setValue(0);
    wavLoadStreamBitrateLabel = new QLabel(panel);
    wavLoadStreamBitrateLabel->setObjectName("WavLoadStreamBitrateLabel");
    // Room for four digits is reserved, so the row does not shift while the rate changes.
    wavLoadStreamBitrateLabel->setMinimumWidth(
        wavLoadStreamBitrateLabel->fontMetrics().horizontalAdvance("0000 kbit/s"));
    auto* cancel = new QPushButton("#BtnCancelLoadingStream", panel);
    cancel->setObjectName("BtnCancelLoadingStream");
    connect(cancel, &QAbstractButton::clicked, this, &TMainStream::BtnCancelLoadingStreamClick);
    row->addWidget(wavLoadStreamProgressGauge, 1);
    row->addWidget(wavLoadStreamBitrateLabel);
    row->addWidget(cancel);
    aColumn->addWidget(panel);
    panel->hide();
    wavLoadStreamProgressPanel = panel;
}

// The flag alone is not enough, since the player's loader may be of another kind or absent; the
// cast then gives null.
TWavLoadStream* TMainStream::LoadingStream() const
{
    TDocumentSlots& documentSlots = documents.Slots();
    return documentSlots.Streaming && !documentSlots.EditorMode
               ? dynamic_cast<TWavLoadStream*>(documentSlots.PlayerLoader())
               : nullptr;
}

// Everything that can end the command early comes before StopAll, so a cancelled dialog or a
// refused address leaves the current playback running.
void TMainStream::MnuFileOpenHttpClick()
{
    TTxtRscAdapter& texts = window.Texts();
    if (documents.Slots().EditorMode) {
        QMessageBox::information(&window.Window(), texts.Text("MnuFileOpenHttp").remove('&'),
                                 texts.Text("MsgPleaseCloseAllEditors"));
        return;
    }
    const std::string last = ReadLastURL();
    QInputDialog dialog(&window.Window());
    dialog.setObjectName("OpenHttpStreamDialog");
    dialog.setWindowTitle(texts.Text("OpenHttpStream"));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setLabelText(texts.Text("URL"));
    dialog.setTextValue(IsStreamAddress(last) ? QString::fromStdString(last) : QStringLiteral("http://"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString url = dialog.textValue();
    if (!HttpStreamAddressAccepted(url)) {
        QMessageBox::critical(&window.Window(), texts.Text("Error"), texts.Text("ErrorUrlHttpPrefix"));
        return;
    }
    playback.StopAll();
    // The address is stored before loading, so it is offered again even if the stream cannot be
    // opened. A failure to store it is reported but does not prevent the loading.
    if (!WriteLastURL(url.toStdString()))
        ShowSettingsNotWritten(&window.Window(), dialog.windowTitle(), ConfigFileName());
    // An immediate tick brings up the panel without waiting for the next regular one.
    if (documents.LoadDocument(url.toStdString(), true, true))
        TmrCheckTimer();
}

void TMainStream::BtnCancelLoadingStreamClick()
{
    if (TWavLoadStream* stream = LoadingStream())
        stream->AbortStream();
}

void TMainStream::TmrCheckTimer()
{
    TDocumentSlots& documentSlots = documents.Slots();
    TWavLoadStream* stream = LoadingStream();
    // Also reached when the document was replaced or an editor opened while the flag was still
    // set; clearing it here keeps a stale flag from holding the panel open.
    if (!stream) {
        documentSlots.Streaming = false;
        wavLoadStreamProgressPanel->hide();
        return;
    }
    // Whether the loader has finished is asked before the length is brought up to date: the
    // other way round, the last frames could arrive between the two and never be counted.
    const bool ended = !stream->StreamLoading();
    stream->GetPosition();   // brings the length and the format up to date
    TWav& wav = documentSlots.CurrentSlot();
    // Has to be compared before the assignments below overwrite the old format. If the slot says
    // 44100 Hz and the stream 48000, the play chain is bound again further down; if only the
    // length grew, updating the effects' length is enough.
    const bool formatChanged = wav.Stereo != stream->Stereo() || wav.BitsPerSample != stream->BitsPerSample() ||
                               wav.Frequency != stream->Frequency();
    wav.NumSamples = stream->NumSamples();
    wav.Stereo = stream->Stereo();
    wav.BitsPerSample = stream->BitsPerSample();
    wav.Frequency = stream->Frequency();
    wav.FileSize = stream->GetFileSize();
    wavLoadStreamProgressGauge->setValue(stream->StreamLoadingProgress());
    wavLoadStreamBitrateLabel->setText(QString::number(stream->StreamLoadingBitrate()) + " kbit/s");
    wavLoadStreamProgressPanel->setVisible(!ended);
    if (ended) {
        // NumSamples must already be final here, because StreamComplete takes the last frame from
        // it: 1000 samples give frame 999.
        documentSlots.Streaming = false;
        playback.StreamComplete();
    }
    playback.TakeDocumentLength();
    if (formatChanged)
        playback.BindSlotToPlayChain();
    else
        playback.UpdateEffectsLength();
    window.UpdateInfoTexts();
    // A long operation that disabled the controls keeps them so.
    window.UpdateControlStates(window.ControlsEnabled());
    // The messages come last, with the flag already cleared. A message box keeps handling events
    // while it is open, so another tick can run meanwhile; it finds no loading stream and does not
    // report the end twice. An error goes before damage, and ReportEarlyEnd names both.
    if (ended && !stream->ErrorText().empty())
        ReportEarlyEnd(*stream);
    else if (ended && !stream->Damage().empty())
        QMessageBox::warning(&window.Window(), window.Texts().Text("WarningTitle"),
                             QString::fromStdString(stream->FileName()) + "\n\n" +
                                 window.Texts().Text("StreamDamaged") + "\n\n" +
                                 QString::fromStdString(stream->Damage()));
}

// Relies on TmrCheckTimer having just copied the stream's length into the slot, as that decides
// between a warning and an error.
void TMainStream::ReportEarlyEnd(const TWavLoadStream& aStream)
{
    TTxtRscAdapter& texts = window.Texts();
    // Name and reason are copied first, because the document that aStream belongs to is closed
    // further down.
    const QString name = QString::fromStdString(aStream.FileName());
    const QString reason = QString::fromStdString(
        aStream.Damage().empty() ? aStream.ErrorText() : aStream.ErrorText() + "\n" + aStream.Damage());
    if (documents.Slots().CurrentSlot().NumSamples > 0) {
        QMessageBox::warning(&window.Window(), texts.Text("WarningTitle"),
                             name + "\n\n" + texts.Text("StreamEndedEarly") + "\n\n" + reason);
        return;
    }
    // Nothing arrived: the stream did not load at all.
    playback.StopAll();
    // Playback is stopped before its document goes. Length, play time, displays and controls are
    // then reset, so the window already shows the empty state when the error message appears.
    documents.Slots().ClosePlayerDocument();
    playback.TakeDocumentLength();
    playback.SetPlayTime(0);
    playback.UpdatePositionDisplays(false, false);
    window.UpdateControlStates(window.ControlsEnabled());
    window.UpdateInfoTexts();
    QMessageBox::critical(&window.Window(), texts.Text("Error"),
                          name + "\n\n" + texts.Text("ErrorWhileLoadingFile") + "\n\n" + reason);
}
