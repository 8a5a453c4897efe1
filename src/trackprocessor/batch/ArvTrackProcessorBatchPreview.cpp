/*
 * Runs the preview window: showing it starts playback, and hiding, closing or destroying it stops
 * playback. Initialise has to come before the first show, as it supplies the files, the player and
 * the device settings. While the preview runs, PlayTimer drives it on the window's thread: a tick
 * lets the player hand frames to the device, then applies the list and gauge changes due at the
 * device's position. StartPreview and StopPreview manage what a run shares, namely the device, the
 * timer and the key filter on the whole application.
 */
#include "trackprocessor/batch/ArvTrackProcessorBatchPreview.h"

#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchLayout.h"
#include "controls/VclxSpinEdit.h"
#include "devices/WavIOFactory.h"
#include "devices/WavOut.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchCfg.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

namespace {

// The tick refills the device and also moves the lists and gauges. It has to stay well below the
// length of the device's buffer, or the sound would break off between two ticks.
constexpr int PlayIntervalMs = 100;

}   // namespace

TTrackProcessorBatchPreviewForm::TTrackProcessorBatchPreviewForm(QWidget* aParent) : QDialog(aParent)
{
    setObjectName(QStringLiteral("TrackProcessorBatchPreviewForm"));
    setWindowTitle(QStringLiteral("#PreviewCaption"));
    BatchListLabel = NamedComponent(new QLabel(QStringLiteral("#BatchListOfAudioFiles"), this), "BatchListLabel");
    BatchListBox = NamedComponent(new QListWidget(this), "BatchListBox");
    TrackListLabel = NamedComponent(new QLabel(QStringLiteral("#Tracks"), this), "TrackListLabel");
    TrackListBox = NamedComponent(new QListWidget(this), "TrackListBox");
    SecondsLabel = NamedComponent(new QLabel(QStringLiteral("#Seconds"), this), "SecondsLabel");
    sedPlaySeconds = NamedComponent(new TVclxSpinEdit(this), "sedPlaySeconds");
    sedPlaySeconds->SetMinValue(1);
    sedPlaySeconds->SetMaxValue(30);
    sedPlaySeconds->SetValue(10);
    StartGaugeLabel = NamedComponent(new QLabel(QStringLiteral("#Start"), this), "StartGaugeLabel");
    StartGauge = PercentGauge(this, "StartGauge");
    StopGaugeLabel = NamedComponent(new QLabel(QStringLiteral("Stop"), this), "StopGaugeLabel");
    StopGauge = PercentGauge(this, "StopGauge");
    BtnClose = NamedComponent(new QPushButton(QStringLiteral("#Done"), this), "BtnClose");
    PlayTimer.setObjectName(QStringLiteral("PlayTimer"));
    PlayTimer.setInterval(PlayIntervalMs);

    auto* layout = new QGridLayout(this);
    layout->addWidget(BatchListLabel, 0, 0);
    layout->addWidget(TrackListLabel, 0, 1);
    layout->addWidget(BatchListBox, 1, 0);
    layout->addWidget(TrackListBox, 1, 1);
    auto* controls = new QGridLayout;
    controls->addWidget(SecondsLabel, 0, 0);
    controls->addWidget(sedPlaySeconds, 0, 1);
    controls->addWidget(StartGaugeLabel, 1, 0);
    controls->addWidget(StartGauge, 1, 1);
    controls->addWidget(StopGaugeLabel, 2, 0);
    controls->addWidget(StopGauge, 2, 1);
    controls->addWidget(BtnClose, 3, 1, Qt::AlignRight);
    layout->addLayout(controls, 2, 0, 1, 2);
    resize(560, 360);

    connect(BtnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(&PlayTimer, &QTimer::timeout, this, &TTrackProcessorBatchPreviewForm::PlayTimerTick);
    connect(sedPlaySeconds, &TVclxSpinEdit::OnChange, this, [this] {
        // There is no player until Initialise has run; it then takes the value from the box
        // itself.
        if (player)
            player->SetSeconds(sedPlaySeconds->Value());
    });
    // A click jumps once the sound already on its way to the speakers has been heard.
    connect(BatchListBox, &QListWidget::clicked, this, [this](const QModelIndex& aIndex) {
        // The signal is a click rather than a change of row, because ShowDue and StopPreview set
        // the current row too and must not cause a jump.
        if (player && player->Running())
            player->JumpToFile(aIndex.row());
    });
    connect(TrackListBox, &QListWidget::clicked, this, [this](const QModelIndex& aIndex) {
        if (player && player->Running())
            player->JumpToTrack(aIndex.row());
    });
}

// Once the base destructor runs, the hideEvent override no longer applies, so the stop has to
// happen here, while the window that the device was given still exists.
TTrackProcessorBatchPreviewForm::~TTrackProcessorBatchPreviewForm() { StopPreview(); }

void TTrackProcessorBatchPreviewForm::Initialise(const TTxtRscAbstract& aTexts, TTrackProcessorBatchCfg& aCfg,
                                                 std::unique_ptr<TBatchPreviewList> aFiles)
{
    StopPreview();
    texts = &aTexts;
    cfg = &aCfg;
    TranslateComponent(aTexts, this, true);
    // The player was built on the old list, so it goes before that list is destroyed by the
    // assignment.
    player.reset();
    files = std::move(aFiles);
    player = std::make_unique<TBatchPreviewPlayer>(*files);
    player->SetSeconds(sedPlaySeconds->Value());
    BatchListBox->clear();
    for (int i = 0; i < files->Count(); ++i)
        BatchListBox->addItem(files->FileText(i));
}

// Before Initialise there are no texts, and the key itself is returned.
QString TTrackProcessorBatchPreviewForm::Text(const char* aKey) const
{
    return texts ? TxtRscToQString(texts->GetText(aKey)) : QString::fromLatin1(aKey);
}

void TTrackProcessorBatchPreviewForm::showEvent(QShowEvent* aEvent)
{
    QDialog::showEvent(aEvent);
    StartPreview();
}

void TTrackProcessorBatchPreviewForm::hideEvent(QHideEvent* aEvent)
{
    StopPreview();
    QDialog::hideEvent(aEvent);
}

void TTrackProcessorBatchPreviewForm::closeEvent(QCloseEvent* aEvent)
{
    StopPreview();
    QDialog::closeEvent(aEvent);
}

void TTrackProcessorBatchPreviewForm::StartPreview()
{
    // A show that follows another without a hide between them starts over instead of going on with
    // the old device.
    StopPreview();
    // Without files the window stays open and silent, with no message.
    if (!player || files->Count() == 0)
        return;
    qApp->installEventFilter(this);
    // Remembers that the filter is installed, so that StopPreview removes it once and only after a
    // start.
    keyHook = true;
    player->SetSeconds(sedPlaySeconds->Value());
    // The player starts before the device is opened, because OpenDevice takes its buffer size from
    // the player's file rate.
    if (!player->Start()) {
        StopPreview();
        return;
    }
    if (OpenDevice()) {
        PlayTimer.start();
        return;
    }
    // The window stays, silent, and says why once it shows.
    QMetaObject::invokeMethod(
        this,
        [this, why = deviceFailure] {
            // The reason was copied into this call, since a new start clears deviceFailure and
            // could do so before the box appears.
            QMessageBox::critical(this, windowTitle(), Text("ErrPreviewDevice") + QStringLiteral("\n\n") + why);
        },
        Qt::QueuedConnection);
}

bool TTrackProcessorBatchPreviewForm::OpenDevice()
{
    deviceFailure.clear();
    // Held in a local until it is open and started. After a failure the member stays null, and
    // StopPreview finds no device to close.
    std::unique_ptr<TWavOut> out = TWavIOFactory::CreateOutput(cfg->DriverMode);
    // One second of 16-bit stereo at the file's rate.
    const int64_t bufferSize = int64_t(player->FileRate()) * 4;
    out->SetDevNr(cfg->PlaybackDevice);
    out->SetWindow(this);
    out->SetFrequency(TBatchPreviewPlayer::OutputRate);
    out->SetBitsPerSample(16);
    out->SetChannels(2);
    out->SetBufferSize(bufferSize);
    out->SetPreProcessLimit(bufferSize);
    out->SetOpen(true);
    if (out->Open())
        out->SetStart(true);
    // Success is read back from the device's state, so one that opens but does not start counts as
    // failed too.
    if (!out->Open() || !out->Start()) {
        deviceFailure = QString::fromStdString(out->LastError());
        // An empty deviceFailure stands for no failure, so a device that gives no reason gets a
        // general text.
        if (deviceFailure.isEmpty())
            deviceFailure = Text("ErrPreviewDeviceNoReason");
        return false;
    }
    device = std::move(out);
    return true;
}

// Closing the window can bring this twice, from closeEvent and then hideEvent, so the parts that
// need a running preview first check that there is one. The list entries stay; only the selection
// and the gauges are reset.
void TTrackProcessorBatchPreviewForm::StopPreview()
{
    if (player)
        player->Stop();
    if (keyHook) {
        qApp->removeEventFilter(this);
        keyHook = false;
    }
    if (device) {
        device->SetStart(false);
        device->SetOpen(false);
        device.reset();
    }
    PlayTimer.stop();
    BatchListBox->setCurrentRow(-1);
    TrackListBox->setCurrentRow(-1);
    StartGauge->setValue(0);
    StopGauge->setValue(0);
}

void TTrackProcessorBatchPreviewForm::PlayTimerTick()
{
    if (!device || !device->Open() || !device->Start())
        return;
    TWavOut& out = *device;
    // The player sees the device only as two calls: one offers frames and tells whether they were
    // taken, the other polls.
    player->Play(
        {[&out](std::span<const TStereoSample> aFrames) { return out.WriteFloat(aFrames); }, [&out] { out.Poll(); }});
    // Comes before the check below because it reads the device's position, and StopPreview resets
    // the device.
    ShowDue();
    // A file that no longer loads ends the preview: silence, nothing more selected.
    if (!player->Running())
        StopPreview();
}

void TTrackProcessorBatchPreviewForm::ShowDue()
{
    // Goes by the position the device has reached, not by what was written to it, so the display
    // follows the sound heard rather than the sound still queued.
    for (const TBatchPreviewShow& show : player->DueShows(device->GetPosition())) {
        switch (show.Target) {
        case TBatchPreviewTarget::StartGauge:
            StartGauge->setValue(show.Value);
            break;
        case TBatchPreviewTarget::StopGauge:
            StopGauge->setValue(show.Value);
            break;
        case TBatchPreviewTarget::FileList:
            // For the file list a negative value is no row but the sign to list the tracks of the
            // player's current file.
            if (show.Value < 0)
                FillTrackList();
            else
                BatchListBox->setCurrentRow(show.Value);
            break;
        case TBatchPreviewTarget::TrackList:
            TrackListBox->setCurrentRow(show.Value);
            break;
        }
    }
}

void TTrackProcessorBatchPreviewForm::FillTrackList()
{
    // Cleared before the check, so a player that has stopped leaves an empty list rather than the
    // tracks of an earlier file.
    TrackListBox->clear();
    if (!player->Running())
        return;
    const QString track = Text("Track");
    const std::vector<std::string> names = files->TrackNames(player->FileIndex());
    // Numbers count from 1 and are padded to two digits: with "Track" as the text, index 0 and the
    // name " Intro " give "Track 01 : Intro".
    for (size_t i = 0; i < names.size(); ++i)
        TrackListBox->addItem(track + u' ' + QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0')) +
                              QStringLiteral(" : ") + QString::fromStdString(names[i]).trimmed());
    if (!names.empty())
        TrackListBox->setCurrentRow(0);
}

// Installed on the application, so it sees the keys meant for other widgets and windows of the
// program too; returning true keeps an event from reaching its target.
bool TTrackProcessorBatchPreviewForm::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    // Press and release are both caught, as a button goes down on the press of the space bar and
    // clicks on its release.
    if (aEvent->type() == QEvent::KeyPress || aEvent->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(aEvent);
        // The space bar would press the focused button while the user listens.
        if (key->key() == Qt::Key_Space || key->text() == QStringLiteral(" "))
            return true;
        if (key->key() == Qt::Key_Escape) {
            // Only the press closes the window, while the release is just swallowed. The call is
            // queued because reject hides the window, which removes this very filter, and that
            // should wait until the key event is done with.
            if (aEvent->type() == QEvent::KeyPress)
                QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
            return true;
        }
    }
    return QDialog::eventFilter(aWatched, aEvent);
}
