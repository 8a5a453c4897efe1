#include "trackprocessor/TrackProcessorFilterChain.h"

#include "filters/catalogue/ArvFilter.h"
#include "foundation/TxtRscAbstract.h"
#include "samplestore/WavTmpDocument.h"
#include "trackprocessor/ArvTrackProcessorTrack.h"

#include <QCoreApplication>
#include <QEventLoop>

// The run's reports: held while paused, shown in the filter's window when it is shown, passed on
// to the step's sink; false once the run is to stop.
class TTrackProcessorFilterChain::TRunSink final : public TProgressSink {
public:
    TRunSink(TTrackProcessorFilterChain& aChain, TProgressSink& aOuter) : chain(aChain), outer(aOuter) {}

    bool Report(const TTaskProgress& aProgress) override
    {
        chain.WaitWhilePaused();
        if (chain.Stopped())
            return false;
        if (TFilterForm* form = chain.ShownFilterWindow();
            form && !form->ReportProgress(aProgress.Text, aProgress.Position))
            return false;
        return outer.Report(aProgress) && !chain.Stopped();
    }

private:
    TTrackProcessorFilterChain& chain;
    TProgressSink& outer;
};

TTrackProcessorFilterChain::TTrackProcessorFilterChain(QWidget* aOwner, const TTxtRscAbstract& aTexts)
    : owner(aOwner), texts(aTexts)
{
}

TTrackProcessorFilterChain::~TTrackProcessorFilterChain() = default;

TTaskResult TTrackProcessorFilterChain::RunEntry(const TTrackProcessorChainEntry& aEntry, TWav& aJob,
                                                 TProgressSink& aSink, const TTextEvent& aLogTrackStatus)
{
    std::string why;
    const TFilterEngine engine = CreateWindowThreadFilterEngine(aEntry.FilterName, aEntry.UserProfile, aJob.Frequency,
                                                                aJob.Stereo, aJob.NumSamples, !showWindows, &why);
    if (!engine) {
        aLogTrackStatus(texts.GetText("FilterNotFound") + " " + aEntry.FilterName + (why.empty() ? "" : ": " + why));
        return TTaskResult::Done();
    }
    std::string name = FilterNameFromId(aEntry.FilterName);
    if (name.empty())
        name = aEntry.FilterName;
    if (!aEntry.UserProfile.empty())
        name += " [" + aEntry.UserProfile + "]";
    aLogTrackStatus(name);

    running = std::make_unique<TRunning>(
        TRunning{aEntry.FilterName, aEntry.UserProfile, aJob.Frequency, aJob.Stereo, aJob.NumSamples});
    stopped = false;
    if (showWindows)
        ShowWindow();
    TRunSink sink(*this, aSink);
    TFilterRun run(*aJob.Store, {0, aJob.NumSamples - 1}, {aJob.Stereo, {true, true}}, sink);
    TTaskResult result = engine(run);
    CloseWindow();
    window.reset();
    running.reset();
    aJob.Store->Flush();
    if (result == TTaskOutcome::Failed && result.Reason().empty())
        return TTaskResult::Failed(name);
    return result;
}

TFilterForm* TTrackProcessorFilterChain::ShownFilterWindow() const
{
    return window && window->isVisible() ? window.get() : nullptr;
}

bool TTrackProcessorFilterChain::Stopped() const { return stopped || (window && window->Cancelled()); }

void TTrackProcessorFilterChain::WaitWhilePaused()
{
    while (paused && !Stopped()) {
        QEventLoop wait;
        pauseWait = &wait;
        wait.exec();
        pauseWait = nullptr;
    }
}

void TTrackProcessorFilterChain::ShowWindow()
{
    if (!window) {
        window = CreateChainFilterForm(owner, running->Name, running->Profile, running->Rate, running->Stereo);
        if (!window)
            return;
        TFilterForm::TJob& job = window->Job;
        job.RangeStart = 0;
        job.RangeEnd = running->Length - 1;
        job.DocumentLength = running->Length;
        job.Unattended = true;
        job.OnPause = [this](TFilterForm& aForm) {
            SetPaused(aForm.Paused());
            if (OnPauseChanged)
                OnPauseChanged(paused);
        };
        // The window's progress display starts from the range's start.
        window->ReportProgress({}, 0);
    }
    window->Job.OnCancelQuery = [this](TFilterForm&, bool& aCancel) {
        if (OnCancelQuery)
            OnCancelQuery(aCancel);
        if (aCancel)
            Abort();
    };
    window->Job.CancelOnClose = true;
    window->SetPaused(paused);
    window->show();
    window->raise();
    if (OnShown)
        OnShown(*window);
    QCoreApplication::processEvents();
}

void TTrackProcessorFilterChain::CloseWindow()
{
    if (!window)
        return;
    // Closing the window must not cancel the run.
    window->Job.OnCancelQuery = nullptr;
    window->Job.CancelOnClose = false;
    window->close();
}

void TTrackProcessorFilterChain::SetShowWindows(bool aOn)
{
    showWindows = aOn;
    if (!running)
        return;
    if (aOn)
        ShowWindow();
    else
        CloseWindow();
}

void TTrackProcessorFilterChain::SetPaused(bool aOn)
{
    paused = aOn;
    if (window) {
        window->SetPaused(aOn);
        if (window->isVisible())
            window->raise();
    }
    if (!aOn && pauseWait)
        pauseWait->quit();
}

void TTrackProcessorFilterChain::Abort()
{
    paused = false;
    stopped = true;
    if (pauseWait)
        pauseWait->quit();
}
