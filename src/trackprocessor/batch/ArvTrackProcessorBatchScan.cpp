/*
 * Runs a pause scan over one recording and turns what the splitter finds into events for the
 * form's owner. StartScan either splits the stored levels within the call and lets a timer play
 * the gauge, or starts a worker thread whose reports come back through the event queue. Both ways
 * end in FinishedTimer, which puts the controls back at rest. Cancel joins the thread before it
 * touches the splitter, because the two share it. The scan number ties each report to its scan,
 * and levelsComplete decides whether the file has to be read again. Init must have supplied the
 * data before a scan can start.
 */
#include "trackprocessor/batch/ArvTrackProcessorBatchScan.h"

#include "controls/WindowOnScreen.h"
#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxSpinEdit.h"
#include "foundation/ArvCfgRecord.h"
#include "samplestore/WavLoad.h"
#include "trackprocessor/TrackSplit.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchCfg.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchLayout.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchScanThread.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormData.h"
#include "waveview/WavSubEditorFrames.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int ResplitStepMs = 10;
constexpr int ResplitStepPercent = 10;
// How long the gauge keeps its last value after a threaded or cancelled scan before FinishedTimer
// sets it back to 0.
constexpr int FinishedDelayMs = 100;
constexpr int SmallestStoredSide = 30;
const char* const PlaceKey = "Scan";

TVclxSpinEdit* ScanSetting(QWidget* aParent, const char* aName, int aMin, int aMax, int aDefault)
{
    auto* edit = NamedComponent(new TVclxSpinEdit(aParent), aName);
    edit->SetMinValue(aMin);
    edit->SetMaxValue(aMax);
    edit->SetValue(aDefault);
    return edit;
}

}   // namespace

TTrackProcessorBatchScanForm::TTrackProcessorBatchScanForm(QWidget* aOwner)
    : QWidget(aOwner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      split(std::make_unique<TTrackSplit>())
{
    setObjectName(QStringLiteral("TrackProcessorBatchScanForm"));
    setWindowTitle(QStringLiteral("#CaptionScanForm"));
    lblPause = NamedComponent(new QLabel(QStringLiteral("#Pause"), this), "lblPause");
    sedPause = ScanSetting(this, "sedPause", 500, 9999, 2000);
    sedPause->SetIncrement(100);
    lblMinTrackLen = NamedComponent(new QLabel(QStringLiteral("#MinTrackLen"), this), "lblMinTrackLen");
    sedMinTrackLen = ScanSetting(this, "sedMinTrackLen", 1, 999, 90);
    lblTriggerLevel = NamedComponent(new QLabel(QStringLiteral("#TriggerLevel"), this), "lblTriggerLevel");
    sedTriggerLevel = ScanSetting(this, "sedTriggerLevel", -90, -5, -50);
    cbTriggerLevelAuto = NamedComponent(new QCheckBox(QStringLiteral("#Auto"), this), "cbTriggerLevelAuto");
    cbTriggerLevelAuto->setChecked(true);
    // The box was ticked before its toggled signal is connected below, so the field has to be
    // disabled by hand here.
    sedTriggerLevel->setEnabled(false);
    ProgressBar = NamedComponent(new QProgressBar(this), "ProgressBar");
    ProgressBar->setRange(0, 100);
    ProgressBar->hide();
    lblScanError = NamedComponent(new QLabel(this), "lblScanError");
    lblScanError->setWordWrap(true);
    lblScanError->hide();
    BtnStartTrackScan = NamedComponent(new QPushButton(QStringLiteral("#StartTrackScan"), this), "BtnStartTrackScan");
    BtnCancel = NamedComponent(new QPushButton(QStringLiteral("#Cancel"), this), "BtnCancel");
    BtnCancel->hide();

    auto* settings = new QGridLayout;
    settings->addWidget(lblPause, 0, 0);
    settings->addWidget(sedPause, 0, 1);
    settings->addWidget(lblMinTrackLen, 1, 0);
    settings->addWidget(sedMinTrackLen, 1, 1);
    settings->addWidget(lblTriggerLevel, 2, 0);
    settings->addWidget(sedTriggerLevel, 2, 1);
    settings->addWidget(cbTriggerLevelAuto, 2, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(settings);
    layout->addWidget(ProgressBar);
    layout->addWidget(lblScanError);
    layout->addLayout(ButtonRow({BtnStartTrackScan, BtnCancel}));

    // As in the editor: the automatic threshold follows the recording's own noise floor, so the
    // fixed trigger level has no say while it is ticked.
    connect(cbTriggerLevelAuto, &QCheckBox::toggled, this, [this](bool aOn) { sedTriggerLevel->setEnabled(!aOn); });
    connect(BtnStartTrackScan, &QPushButton::clicked, this, &TTrackProcessorBatchScanForm::BtnStartTrackScanClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TTrackProcessorBatchScanForm::BtnCancelClick);
    resplitTimer.setInterval(ResplitStepMs);
    connect(&resplitTimer, &QTimer::timeout, this, &TTrackProcessorBatchScanForm::ResplitTick);
    finishedTimer.setInterval(FinishedDelayMs);
    finishedTimer.setSingleShot(true);
    connect(&finishedTimer, &QTimer::timeout, this, &TTrackProcessorBatchScanForm::FinishedTimer);
    // The splitter's own link: a scan over the stored levels reports here at once.
    split->OnTrackFound = [this](TTrackSplit&, int32_t aIndex, int64_t aStart, int64_t aStop) {
        // Resplit calls this from inside StartScan, so the current number is the right one. During
        // a threaded scan the thread puts its own handler in this place.
        TrackReported(scanNumber, aIndex, aStart, aStop);
    };
}

TTrackProcessorBatchScanForm::~TTrackProcessorBatchScanForm()
{
    // Keeps Cancel from arming finishedTimer for a form that is going away. The callbacks are
    // emptied first because StopScan would otherwise still tell the owner of a cancelled and a
    // finished scan.
    destroying = true;
    OnScanRequest = nullptr;
    OnScanStart = OnScanFinished = OnScanCancelled = OnClosed = nullptr;
    OnScanTrack = nullptr;
    OnScanProgress = nullptr;
    OnScanFailed = nullptr;
    StopScan(true);
}

void TTrackProcessorBatchScanForm::Init(const TTxtRscAbstract& aTexts, TTrackProcessorBatchCfg& aCfg,
                                        TTrackProcessorBatchWaveFormData* aData)
{
    TranslateComponent(aTexts, this, true);
    failedText = TxtRscToQString(aTexts.GetText("ErrTrackScanFailed"));
    // The thread works on the old data and on the splitter, so it must be gone before either is
    // changed below.
    StopScan(true);
    cfg = &aCfg;
    // Without an open loader the splitter's present values stand in, so that only a different data
    // object can make the levels be forgotten.
    int32_t rate = split->SampleRate();
    bool stereo = split->Stereo;
    if (aData) {
        const auto lock = aData->LockLoader();
        if (aData->Loader) {
            rate = aData->Loader->Frequency();
            stereo = aData->Loader->Stereo();
        }
    }
    // The stored levels belong to one file read at one rate.
    if (aData != data || rate != split->SampleRate() || stereo != split->Stereo) {
        split->Reset();
        levelsComplete = false;
    }
    data = aData;
    split->SetSampleRate(rate);
    split->Stereo = stereo;
}

void TTrackProcessorBatchScanForm::BtnStartTrackScanClick()
{
    // Without a handler the scan simply starts; a handler refuses it by setting the flag to false.
    bool allow = true;
    if (OnScanRequest)
        OnScanRequest(this, allow);
    if (allow)
        StartScan();
}

void TTrackProcessorBatchScanForm::StartScan()
{
    if (!data || Scanning())
        return;
    ++scanNumber;
    failureReason.clear();
    lblScanError->hide();
    // Must come before any splitting: over stored levels the tracks are reported before StartScan
    // returns, and the owner has to have emptied its list by then.
    if (OnScanStart)
        OnScanStart(this);
    foundCount = 0;
    result = false;
    ShowRunning(true);
    ProgressBar->setValue(0);
    ConfigureSplitter();
    if (levelsComplete) {
        split->Resplit();
        // The tracks are all reported at this point; the timer only plays the gauge and then
        // announces the end.
        result = true;
        resplitTimer.start();
        return;
    }
    StartThread();
}

void TTrackProcessorBatchScanForm::ConfigureSplitter()
{
    // Called before each scan, on both paths, since the splitter keeps its settings from the scan
    // before. The minimum length is multiplied by 1000, so the default 90 becomes 90000, while the
    // pause is passed as entered.
    split->SetPauseLength(sedPause->Value());
    split->MinTrackLength = sedMinTrackLen->Value() * 1000;
    split->SetTriggerLevel(sedTriggerLevel->Value());
    split->AutoTrigger = cbTriggerLevelAuto->isChecked();
}

void TTrackProcessorBatchScanForm::ShowRunning(bool aRunning)
{
    // Read before the buttons change, because hiding a focused button takes its focus away and the
    // start button could then not inherit it.
    const bool cancelHadFocus = BtnCancel->hasFocus();
    for (QWidget* setting : {static_cast<QWidget*>(sedPause), static_cast<QWidget*>(sedMinTrackLen),
                             static_cast<QWidget*>(cbTriggerLevelAuto)})
        setting->setEnabled(!aRunning);
    // The end of a scan must not simply enable this field: it stays locked while the automatic
    // threshold is ticked.
    sedTriggerLevel->setEnabled(!aRunning && !cbTriggerLevelAuto->isChecked());
    BtnStartTrackScan->setVisible(!aRunning);
    BtnCancel->setVisible(aRunning);
    ProgressBar->setVisible(aRunning);
    if (aRunning && isVisible())
        BtnCancel->setFocus();
    else if (!aRunning && cancelHadFocus && isVisible())
        BtnStartTrackScan->setFocus();
}

void TTrackProcessorBatchScanForm::StartThread()
{
    // The thread borrows the data and the splitter by reference, so both must stay in place until
    // it has been joined. Its callbacks are set before Start, as it may use them from then on.
    thread = std::make_unique<TTrackProcessorBatchScanThread>(*data, *split);
    // The thread's events run on the thread: each goes to the window thread as a queued call with
    // copies of its values, so the thread never waits for the window (which may be waiting for it).
    const uint64_t scan = scanNumber;
    thread->OnTrack = [this, scan](int32_t aIndex, int64_t aStart, int64_t aStop) {
        QMetaObject::invokeMethod(
            this, [this, scan, aIndex, aStart, aStop] { TrackReported(scan, aIndex, aStart, aStop); },
            Qt::QueuedConnection);
    };
    thread->OnProgress = [this, scan](int aPercent) {
        QMetaObject::invokeMethod(
            this, [this, scan, aPercent] { ProgressReported(scan, aPercent); }, Qt::QueuedConnection);
    };
    // Queued after all the tracks and progress values of this scan, so ThreadEnded finds them
    // already delivered.
    thread->OnEnd = [this, scan] {
        QMetaObject::invokeMethod(
            this, [this, scan] { ThreadEnded(scan); }, Qt::QueuedConnection);
    };
    thread->Start(TTrackProcessorBatchScanThread::TPriority::Normal);
}

void TTrackProcessorBatchScanForm::FreeThread()
{
    if (!thread)
        return;
    // Terminate only asks: the scan loop notices it between two blocks. The wait must come before
    // the reset, since the running thread still uses its own object and the splitter.
    thread->Terminate();
    thread->WaitFor();
    thread.reset();
}

void TTrackProcessorBatchScanForm::TrackReported(uint64_t aScan, int32_t aIndex, int64_t aStart, int64_t aStop)
{
    if (aScan != scanNumber)
        return;
    ++foundCount;
    const double rate = split->SampleRate();
    const int grid = cfg ? cfg->TimeGrid : 0;
    const int64_t start = SnapToGrid(aStart, rate, grid);
    // The stop is the last frame of the track, so the frame after it is snapped and 1 taken off
    // again. A track ending at 999 and the next starting at 1000 both snap frame 1000, and so
    // still meet without gap or overlap.
    const int64_t stop = SnapToGrid(aStop + 1, rate, grid) - 1;
    if (OnScanTrack)
        OnScanTrack(this, aIndex, start, stop);
}

TTrackSplit::TFrameRange TTrackProcessorBatchScanForm::UncoveredTail() const
{
    if (Scanning() || !result || split->UncoveredTail().Start < 0)
        return {};
    const TTrackSplit::TFrameRange tail = split->UncoveredTail();
    // Only the start is snapped; the stop stays at the splitter's own value.
    return {SnapToGrid(tail.Start, split->SampleRate(), cfg ? cfg->TimeGrid : 0), tail.Stop};
}

void TTrackProcessorBatchScanForm::ProgressReported(uint64_t aScan, int aPercent)
{
    if (aScan != scanNumber)
        return;
    ProgressBar->setValue(aPercent);
    if (OnScanProgress)
        OnScanProgress(this, aPercent);
}

void TTrackProcessorBatchScanForm::ThreadEnded(uint64_t aScan)
{
    if (aScan != scanNumber || !thread)
        return;
    // The end was queued from the thread while it was still running, so it is joined before its
    // result is read and the object deleted.
    thread->WaitFor();
    const TTaskResult outcome = thread->Result();
    thread.reset();
    if (outcome == TTaskOutcome::Done) {
        levelsComplete = true;
        result = true;
        finishedTimer.start();
        return;
    }
    // The splitter holds only the part before the failing read: it must not pass for the file.
    failureReason = failedText + QStringLiteral(" ") + QString::fromStdString(outcome.Reason());
    lblScanError->setText(failureReason);
    // The thread is already gone here, so Cancel only drops the partial levels, reports the cancel
    // and arms the timer that brings the controls back. OnScanFailed thus comes after
    // OnScanCancelled and before OnScanFinished, unless a handler stops the scan itself.
    Cancel();
    lblScanError->show();
    if (OnScanFailed)
        OnScanFailed(this, failureReason);
}

void TTrackProcessorBatchScanForm::ResplitTick()
{
    // The gauge climbs from 0 to 100 in ten ticks, and the eleventh, which would give 110, ends
    // the scan: about 110 ms in all.
    const int next = ProgressBar->value() + ResplitStepPercent;
    if (next > ProgressBar->maximum()) {
        FinishedTimer();
        return;
    }
    ProgressBar->setValue(next);
    if (OnScanProgress)
        OnScanProgress(this, next);
}

void TTrackProcessorBatchScanForm::FinishedTimer()
{
    // This is reached from either timer or straight from StopScan. Stopping both keeps the end
    // from being announced a second time.
    resplitTimer.stop();
    finishedTimer.stop();
    ProgressBar->setValue(0);
    ShowRunning(false);
    if (OnScanFinished)
        OnScanFinished(this);
}

void TTrackProcessorBatchScanForm::BtnCancelClick() { Cancel(); }

void TTrackProcessorBatchScanForm::Cancel()
{
    // Comes first, since the splitter may be reset below only when no thread is feeding it.
    FreeThread();
    resplitTimer.stop();
    // Reports of the stopped scan may still be queued.
    ++scanNumber;
    // The finished event follows later from the timer, unless StopScan calls FinishedTimer at
    // once.
    if (!destroying)
        finishedTimer.start();
    // Levels read only in part cannot be split again; complete ones can, whatever this scan was.
    if (!levelsComplete)
        split->Reset();
    result = false;
    if (OnScanCancelled)
        OnScanCancelled(this);
}

void TTrackProcessorBatchScanForm::StopScan(bool aComplete)
{
    const bool endPending = resplitTimer.isActive() || finishedTimer.isActive();
    if (Scanning()) {
        if (!aComplete) {
            // Used when the window is hidden: the scan goes on in the background, and showEvent
            // raises the priority again.
            thread->SetPriority(TTrackProcessorBatchScanThread::TPriority::Idle);
            return;
        }
        Cancel();
        // Ends the scan within this call, so the owner gets the cancelled and then the finished
        // event before StopScan returns, and the timer Cancel armed is stopped.
        FinishedTimer();
    } else if (endPending) {
        // A scan that has its result only waits to show its end: show it now rather than lose it
        // with the stopped timers.
        FinishedTimer();
    }
}

void TTrackProcessorBatchScanForm::Reset()
{
    StopScan(true);
    // Needed even after a complete stop, because a scan that was only waiting to show its end
    // keeps its result. The stored levels stay, so the next scan can still run without reading the
    // file.
    result = false;
    foundCount = 0;
}

int TTrackProcessorBatchScanForm::Progress() const { return ProgressBar->value(); }

void TTrackProcessorBatchScanForm::MoveBy(int aDx, int aDy) { move(pos() + QPoint(aDx, aDy)); }

void TTrackProcessorBatchScanForm::showEvent(QShowEvent* aEvent)
{
    QWidget::showEvent(aEvent);
    if (cfg) {
        const TCfgRect place = ReadRect(cfg->IniFile, cfg->SubSection("Window"), PlaceKey);
        // Only the corner is restored; the size merely tells whether a usable place was stored.
        // Both sides must exceed 30, so 31 by 31 passes and 30 by 200 does not.
        if (place.Right - place.Left > SmallestStoredSide && place.Bottom - place.Top > SmallestStoredSide)
            PlaceWindowOnScreen(*this, {place.Left, place.Top});
    }
    if (thread)
        thread->SetPriority(TTrackProcessorBatchScanThread::TPriority::Normal);
}

void TTrackProcessorBatchScanForm::hideEvent(QHideEvent* aEvent)
{
    QWidget::hideEvent(aEvent);
    StopScan(false);
    // A minimised or maximised window would store a place that is not its normal one.
    if (cfg && !isMinimized() && !isMaximized()) {
        const QRect place = geometry();
        // QRect's right and bottom are the last pixels inside, so 1 is added: left 100 and width
        // 200 give 299, stored as 300, and showEvent gets 200 back as the difference.
        WriteRect(cfg->IniFile, cfg->SubSection("Window"), PlaceKey,
                  {place.left(), place.top(), place.right() + 1, place.bottom() + 1});
    }
}

void TTrackProcessorBatchScanForm::closeEvent(QCloseEvent* aEvent)
{
    QWidget::closeEvent(aEvent);
    // Qt hides the window only after an accepted close event returns, so a scan still has its
    // normal priority when this is called.
    if (OnClosed)
        OnClosed(this);
}
