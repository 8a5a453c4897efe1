/*
 * Connects the recording scheduler with the main window: its callbacks start and stop unattended
 * recordings, run the list editor and show errors, while a button, a Tools entry and a status
 * panel show its state. The build methods make the controls, and Start creates the scheduler,
 * hooks up its callbacks and loads the list. An entry that falls due passes through
 * TimerStartRecording into the recorder's settings and ends in TimerStopRecording. TmrCheckTimer
 * brings the controls in line with the scheduler and does nothing until both the scheduler and the
 * button exist.
 */
#include "mainwindow/MainTimer.h"

#include "devices/ArvStreamerLink.h"

#include "controls/DrawingRoutines.h"
#include "controls/KeptAbove.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxToolBarButton.h"
#include "devices/ArvTimer.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgRecord.h"
#include "mainwindow/MainPlayback.h"
#include "mainwindow/MainRecorder.h"
#include "mainwindow/MainWindowLink.h"
#include "mainwindow/MenuItems.h"
#include "recorder/ArvTimerEdit.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QStatusBar>

namespace {

// A clock face: the button's picture.
QImage ClockGlyph(int aSize = 18)
{
    // With size 18 the face spans 1.5 to 16.5 and its centre is (9, 9). One hand goes up to y 4.5
    // and the other right to x 12.5, so the clock shows three.
    return PaintedGlyph(aSize, [aSize](QPainter& aPainter) {
        aPainter.setBrush(Qt::white);
        const QRectF face(1.5, 1.5, aSize - 3, aSize - 3);
        aPainter.drawEllipse(face);
        const QPointF centre = face.center();
        aPainter.drawLine(centre, QPointF(centre.x(), face.top() + 3));
        aPainter.drawLine(centre, QPointF(face.right() - 4, centre.y()));
    });
}

}   // namespace

TMainTimer::TMainTimer(TMainWindowLink& aWindow, TMainPlayback& aPlayback, TMainRecorder& aRecorder, TCfg& aCfg)
    : window(aWindow), playback(aPlayback), recorder(aRecorder), cfg(aCfg)
{
}

TMainTimer::~TMainTimer() = default;

void TMainTimer::BuildButton(QBoxLayout* aBar, int aIndex, QWidget* aParent)
{
    btnAudioTimer = new TVclxToolBarButton(aParent);
    btnAudioTimer->setObjectName("BtnAudioTimer");
    btnAudioTimer->setToolTip("#HintBtnAudioTimer");
    btnAudioTimer->SetGlyph(ClockGlyph());
    btnAudioTimer->setFixedWidth(21);   // no wider than its glyph: the row's caption needs the room
    // A group of its own that may be all up lets this one button stand down or up without a
    // partner.
    btnAudioTimer->SetGroupIndex(5);
    btnAudioTimer->SetAllowAllUp(true);
    aBar->insertWidget(aIndex, btnAudioTimer);
    // The button only opens the editor: whether it is down follows the scheduler.
    connect(btnAudioTimer, &QAbstractButton::clicked, this, [this] {
        // The click may have changed the button's state, so it is set back before the editor
        // opens. Before Start there is no scheduler and the button stays up.
        btnAudioTimer->SetDown(scheduler && scheduler->Enabled());
        BtnAudioTimerClick();
    });
}

// The panel starts hidden, and TmrCheckTimer shows it while the scheduler is enabled.
// TmrCheckTimer tests the button but not the panel, so a window that builds the button must build
// the panel too before the first check.
void TMainTimer::BuildStatusPanel(QStatusBar* aStatus)
{
    audioTimerStatusPanel = new QLabel(aStatus);
    audioTimerStatusPanel->setObjectName("AudioTimerStatusPanel");
    audioTimerStatusPanel->setFrameShape(QFrame::Panel);
    audioTimerStatusPanel->setFrameShadow(QFrame::Sunken);
    aStatus->addWidget(audioTimerStatusPanel);
    audioTimerStatusPanel->hide();
}

void TMainTimer::AddToolsItem(QMenu* aTools)
{
    mnuToolsAudioTimer = AddItem(aTools, "MnuToolsAudioTimer", "MnuToolsAudioTimer");
    connect(mnuToolsAudioTimer, &QAction::triggered, this, &TMainTimer::BtnAudioTimerClick);
}

void TMainTimer::Start()
{
    scheduler = std::make_unique<TArvTimer>();
    scheduler->WorkDir = cfg.PathRecorder;
    // The callbacks are set before LoadFromFile, so whatever the load reports or starts finds them
    // in place. They capture this, which holds because the scheduler is owned by this object.
    scheduler->OnStartTimer = [this](const TArvTimerNotifyInfo& aInfo) { TimerStartRecording(aInfo); };
    scheduler->OnStopTimer = [this](const TArvTimerNotifyInfo& aInfo) { TimerStopRecording(aInfo); };
    scheduler->ShowError = [this](const std::string& aCaption, const std::string& aText) {
        QMessageBox::critical(&window.Window(), QString::fromStdString(aCaption), QString::fromStdString(aText));
    };
    scheduler->ReportFailure = [this](const std::string& aText) {
        window.SetStatusText(0, QString::fromStdString(aText));
    };
    // Runs the editor modally. The settings go back into the request only when the dialog is
    // accepted; false tells the scheduler that the user cancelled.
    scheduler->RunEditor = [this](TArvTimerEditRequest& aRequest) {
        TArvTimerEditForm editor(&window.Window());
        OpenAboveKept(editor, window.KeptAboveWindow());
        editor.SetRequest(aRequest);
        if (editor.exec() != QDialog::Accepted)
            return false;
        aRequest.Settings = editor.Settings();
        return true;
    };
    scheduler->LoadFromFile(GetConfigFolder() + "timer.lst", true);
    TmrCheckTimer();
}

// Before Start this does nothing and nothing is lost, since Start takes the folder from
// cfg.PathRecorder.
void TMainTimer::SetWorkDir(const std::string& aFolder)
{
    if (scheduler)
        scheduler->WorkDir = aFolder;
}

void TMainTimer::Enable(bool aEnable)
{
    if (btnAudioTimer)
        btnAudioTimer->setEnabled(aEnable);
    if (mnuToolsAudioTimer)
        mnuToolsAudioTimer->setEnabled(aEnable);
}

// The check right after the editor shows a changed state at once instead of at the next
// housekeeping call. It also moves the button's animation on by one step.
void TMainTimer::BtnAudioTimerClick()
{
    if (scheduler)
        scheduler->Edit();
    TmrCheckTimer();
}

// Whatever is playing or recording is stopped first, and the settings are reset so that only this
// entry's values are laid over them. The document is made after the settings are filled in, and
// the recording starts last. An entry without a file name is ignored before anything is stopped.
void TMainTimer::TimerStartRecording(const TArvTimerNotifyInfo& aInfo)
{
    if (aInfo.FileName.empty())
        return;
    playback.StopAll();
    recorder.ResetRecorderSettings();
    TRecorderSettings& next = recorder.RecorderSettings();
    SetRecordingFile(next, aInfo.FileName, cfg);
    // A frequency or bitrate of 0 or less means the entry has none, and the value left by the
    // reset stays. Bits and stereo are taken as they are.
    if (aInfo.Frequency > 0)
        next.Frequency = aInfo.Frequency;
    if (aInfo.KBPS > 0)
        next.Bitrate = aInfo.KBPS;
    next.BitsPerSample = aInfo.Bits;
    next.Stereo = aInfo.Stereo;
    next.Scheduled = true;
    recorder.NewUnattendedDocument();
    // A stream entry records what the streamer plays; the recording owns its options.
    std::unique_ptr<TArvStreamerCfg> streamer;
    if (!aInfo.URL.empty()) {
        streamer = std::make_unique<TArvStreamerCfg>();
        streamer->Visible = aInfo.StreamerVisible;
        streamer->URL = aInfo.URL;
        streamer->CloseOnExit = true;
        streamer->Remote = true;
        streamer->LeadSeconds = aInfo.StreamerPreliminary;
    }
    // If the recording does not start, the settings are reset again, as the entry's values were
    // meant for this recording alone.
    if (!recorder.StartRecording(false, std::move(streamer)))
        recorder.ResetRecorderSettings();
}

// Stops whatever runs, whichever entry has ended. The Scheduled mark is taken off only after
// StopAll has returned.
void TMainTimer::TimerStopRecording(const TArvTimerNotifyInfo&)
{
    playback.StopAll();
    recorder.RecorderSettings().Scheduled = false;
}

// Uses the scheduler and the panel unchecked, so it may be called only after TmrCheckTimer's test.
void TMainTimer::UpdateAudioTimerText()
{
    audioTimerStatusPanel->setText(" " + window.Texts().Text("NextAudioTimer") + ": " +
                                   QString::fromStdString(scheduler->GetEntryText(scheduler->NextIndex())) + " ...");
}

// Each call is one step of a four-step animation while the scheduler is enabled. Steps 0 and 2
// give the button a blank as text, which shifts the glyph, with the glyph left of it in step 0 and
// right in step 2; steps 1 and 3 have no text.
void TMainTimer::TmrCheckTimer()
{
    if (!scheduler || !btnAudioTimer)
        return;
    const bool on = scheduler->Enabled();
    btnAudioTimer->SetDown(on);
    audioTimerStatusPanel->setVisible(on);
    // When the scheduler goes off in mid-cycle, the steps run on until the tag is 0 again.
    // Switched off at tag 2, two more calls do steps 2 and 3, and the button rests without text
    // and with its glyph on the left.
    if (!on && animationTag == 0)
        return;
    UpdateAudioTimerText();
    btnAudioTimer->setText(animationTag % 2 == 0 ? " " : "");
    btnAudioTimer->SetLayout(animationTag == 2 ? TButtonLayout::blGlyphRight : TButtonLayout::blGlyphLeft);
    animationTag = (animationTag + 1) % 4;
}
