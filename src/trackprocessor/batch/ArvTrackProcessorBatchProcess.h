#pragma once
// The run window of the batch wizard: during a run it stands in the wizard's settings area in
// place of the selected file's page. The wizard hands it the files one by one with the pass
// (1 finds the tracks, 2 processes); it takes over each file's events for that step, starts the
// scan or the processing, writes the log and shows each running file's and the whole run's
// progress. Several files may run at once; the log still reads file after file.
#include "trackprocessor/batch/ArvTrackProcessorBatchProcessLog.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class TTrackProcessorBatchCfg;
class TTrackProcessorBatchElement;
class TTaskResult;
class TTxtRscAbstract;

class TTrackProcessorBatchProcessForm : public QWidget {
public:
    explicit TTrackProcessorBatchProcessForm(QWidget* aParent);
    // Gives every element still hooked its own events back.
    ~TTrackProcessorBatchProcessForm() override;

    // Keeps both (they must outlive the window) and translates it.
    void Initialise(const TTxtRscAbstract& aTexts, TTrackProcessorBatchCfg& aCfg);
    void ClearLog();
    // Takes over Element's events and, on the next turns of the event loop, runs its scan (pass
    // 1), its processing (pass 2) or, for any other pass, ends it at once. Total is the number of
    // steps of the run, Done the steps finished before. Elements may be started while others run;
    // their log blocks follow in the order they were started.
    void StartElement(TTrackProcessorBatchElement* aElement, int aPass, int aTotalSteps, int aStepsDone);
    // Gives Element its own events back; nothing when it is not hooked. An element that ends is
    // unhooked before OnElementDone.
    void UnhookElement(TTrackProcessorBatchElement* aElement);
    // Every hooked element.
    void UnhookElement();
    // Cancels every running element.
    void AbortElement();
    // The closing lines of a run.
    void LogEnd();
    // The elements started and not yet ended.
    int RunningCount() const { return int(running.size()); }

    // An element has ended its step: its log block has been written (or waits for an earlier
    // one) and its events are its own again.
    std::function<void(TTrackProcessorBatchProcessForm* aSender, TTrackProcessorBatchElement* aElement)> OnElementDone;

    // Components, named as in the layout.
    QLabel* StatusLabel;
    QPlainTextEdit* Memo;
    QLabel* ProgressLabel;
    QLabel* FileNameLabel;
    QLabel* FileInfoLabel;
    QProgressBar* Gauge;
    QLabel* ProgressTotalLabel;
    QProgressBar* TotalGauge;
    QLabel* ActionLabel;
    // One line and gauge for each further file that runs at the same time.
    QWidget* ParallelPanel;

protected:
    void closeEvent(QCloseEvent* aEvent) override;

private:
    struct TRunning;

    QString Text(const char* aKey) const;
    void Log(const std::string& aLine);
    TRunning* Find(const TTrackProcessorBatchElement* aElement);
    void Hook(TRunning& aRun);
    void Unhook(TRunning& aRun);
    void RunTrackScanPass(TTrackProcessorBatchElement* aElement);
    void RunProcessPass(TTrackProcessorBatchElement* aElement);
    void SetAction(TRunning& aRun, const QString& aAction, bool aLog);
    // What a finished scan leaves to the user: no track found (the tracks stay), an end of the
    // file in no track.
    void LogScanNotes(TRunning& aRun, const TTrackProcessorBatchElement& aElement);
    // The last line of a processed file: "Ok", or why its tracks are missing (counted).
    std::string ProcessOutcome(const TTaskResult& aResult);
    // The element's step is over: log it, and let the element go on the next turn of the event
    // loop, once it has left the event that told.
    void ElementEnded(TTrackProcessorBatchElement* aElement, const std::string& aLastLine);
    void FinishElement(TTrackProcessorBatchElement* aElement);
    void AppendLines(const std::vector<std::string>& aLines);
    void ShowRunning();
    void ShowTotal();
    void SetApplicationTitle(int aPercent);

    const TTxtRscAbstract* texts = nullptr;
    TTrackProcessorBatchCfg* cfg = nullptr;
    TBatchProcessLog log;
    std::vector<std::unique_ptr<TRunning>> running;   // in the order they were started
    int totalSteps = 1;
    int stepsDone = 0;
    int failedFiles = 0;
    bool memoHasLines = false;
    std::vector<std::pair<QLabel*, QProgressBar*>> parallelRows;
};
