#pragma once
// The batch track editor's scan form: a small floating window with the scan's three settings and
// its start and cancel buttons. It finds the tracks of one source file by its pauses on a worker
// thread and hands each to the editor as it is found. The splitter keeps the file's levels, so a
// second scan with other settings runs over them at once, without reading the file again.
#include "trackprocessor/TrackSplit.h"

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class TTrackProcessorBatchCfg;
class TTrackProcessorBatchScanThread;
class TTrackProcessorBatchWaveFormData;
class TTxtRscAbstract;
class TVclxSpinEdit;

class TTrackProcessorBatchScanForm : public QWidget {
    Q_OBJECT
public:
    explicit TTrackProcessorBatchScanForm(QWidget* aOwner);
    // Clears the events, then stops a scan completely.
    ~TTrackProcessorBatchScanForm() override;

    // Translates, stops any scan completely and takes the file: the splitter gets its rate and
    // stereo flag. Another file (or another rate) forgets the levels of the last one.
    void Init(const TTxtRscAbstract& aTexts, TTrackProcessorBatchCfg& aCfg, TTrackProcessorBatchWaveFormData* aData);

    // Starts a scan with the current settings ("#StartTrackScan" asks OnScanRequest first).
    void StartScan();
    // Complete: the thread is terminated and waited for, and the scan ends as cancelled.
    // Otherwise a running scan goes on at idle priority; a scan whose end is only waiting to be
    // shown ends now.
    void StopScan(bool aComplete);
    // Stops completely and forgets the result and the found count.
    void Reset();

    bool Scanning() const { return thread != nullptr; }
    bool Result() const { return result; }
    void SetResult(bool aResult) { result = aResult; }
    int Progress() const;
    int FoundCount() const { return foundCount; }
    // The end of the file that the last scan with a result left in no track, too short for a track
    // of its own (the whole file when it found none), its start snapped like the tracks'; none
    // while a scan runs or without a result.
    TTrackSplit::TFrameRange UncoveredTail() const;
    // Why the last scan failed; empty when it did not.
    const QString& FailureReason() const { return failureReason; }
    void MoveBy(int aDx, int aDy);

    // Events, all on the window thread; Sender is this form.
    std::function<void(QObject* aSender, bool& aAllow)> OnScanRequest;
    // The editor keeps a copy of its track list and empties it.
    std::function<void(QObject* aSender)> OnScanStart;
    // A track found; bounds in frames, snapped to the time grid.
    std::function<void(QObject* aSender, int aIndex, int64_t aStart, int64_t aStop)> OnScanTrack;
    std::function<void(QObject* aSender, int aPercent)> OnScanProgress;
    // The form is at rest again, after a cancel too; Result() tells whether tracks were found.
    std::function<void(QObject* aSender)> OnScanFinished;
    // The editor puts its copy of the track list back. A failed scan ends this way too, and
    // OnScanFailed follows with the reason.
    std::function<void(QObject* aSender)> OnScanCancelled;
    std::function<void(QObject* aSender, const QString& aReason)> OnScanFailed;
    std::function<void(QObject* aSender)> OnClosed;

    // Components, named as in the layout.
    QLabel* lblPause;
    TVclxSpinEdit* sedPause;
    QLabel* lblMinTrackLen;
    TVclxSpinEdit* sedMinTrackLen;
    QLabel* lblTriggerLevel;
    TVclxSpinEdit* sedTriggerLevel;
    QCheckBox* cbTriggerLevelAuto;
    QProgressBar* ProgressBar;
    QLabel* lblScanError;
    QPushButton* BtnStartTrackScan;
    QPushButton* BtnCancel;

protected:
    void showEvent(QShowEvent* aEvent) override;
    void hideEvent(QHideEvent* aEvent) override;
    void closeEvent(QCloseEvent* aEvent) override;

private:
    void BtnStartTrackScanClick();
    void BtnCancelClick();
    void ConfigureSplitter();
    void ShowRunning(bool aRunning);
    void StartThread();
    void FreeThread();
    void TrackReported(uint64_t aScan, int32_t aIndex, int64_t aStart, int64_t aStop);
    void ProgressReported(uint64_t aScan, int aPercent);
    void ThreadEnded(uint64_t aScan);
    void ResplitTick();
    void FinishedTimer();
    void Cancel();

    std::unique_ptr<TTrackSplit> split;
    std::unique_ptr<TTrackProcessorBatchScanThread> thread;
    TTrackProcessorBatchCfg* cfg = nullptr;
    TTrackProcessorBatchWaveFormData* data = nullptr;
    bool levelsComplete = false;
    bool result = false;
    int foundCount = 0;
    bool destroying = false;
    // Each scan's number: reports of a scan already stopped may still be queued and are dropped.
    uint64_t scanNumber = 0;
    QString failureReason;
    QString failedText;
    QTimer resplitTimer;    // steps the gauge of a scan over the stored levels
    QTimer finishedTimer;   // shows a scan's end, once
};
