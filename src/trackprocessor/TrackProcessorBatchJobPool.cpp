#include "trackprocessor/TrackProcessorBatchJobPool.h"

#include "trackprocessor/batch/ArvTrackProcessorBatchCfg.h"

#include <QPointer>

#include <algorithm>
#include <atomic>

struct TTrackProcessorBatchJobPool::TJob {
    // Window thread only.
    QPointer<QObject> Element;
    std::unique_ptr<TTrackProcessorBatchCfgProcessParams> Params;
    // The worker's from its start.
    TBatchJobPlan Plan;
    std::atomic<bool> Cancel{false};
};

TTrackProcessorBatchJobPool::TTrackProcessorBatchJobPool(int aThreads)
{
    threads.setMaxThreadCount(std::max(aThreads, 1));
}

TTrackProcessorBatchJobPool::~TTrackProcessorBatchJobPool()
{
    {
        const std::lock_guard guard(waitingLock);
        waiting.clear();
    }
    for (const auto& job : jobs)
        job->Cancel = true;
    threads.waitForDone();
}

void TTrackProcessorBatchJobPool::Start(QObject* aElement, std::unique_ptr<TTrackProcessorBatchCfgProcessParams> aJob,
                                        TBatchJobPlan aPlan)
{
    auto job = std::make_shared<TJob>();
    job->Element = aElement;
    job->Params = std::move(aJob);
    job->Plan = std::move(aPlan);
    jobs.push_back(job);
    {
        const std::lock_guard guard(waitingLock);
        waiting.push_back(job);
    }
    // One turn per job; a turn whose job was taken back by an abort finds the next or nothing.
    threads.start([this] { RunNext(); });
}

void TTrackProcessorBatchJobPool::Abort(QObject* aElement)
{
    for (const auto& job : jobs) {
        if (job->Element != aElement)
            continue;
        job->Cancel = true;
        bool wasWaiting = false;
        {
            const std::lock_guard guard(waitingLock);
            const auto at = std::find(waiting.begin(), waiting.end(), job);
            if (at != waiting.end()) {
                waiting.erase(at);
                wasWaiting = true;
            }
        }
        // Its end comes queued like any other, so that the aborting caller is not called back
        // from within its own call.
        if (wasWaiting)
            QMetaObject::invokeMethod(
                &windowThread, [this, job] { Finish(job, TTaskResult::Cancelled()); }, Qt::QueuedConnection);
    }
}

void TTrackProcessorBatchJobPool::RunNext()
{
    std::shared_ptr<TJob> job;
    {
        const std::lock_guard guard(waitingLock);
        if (waiting.empty())
            return;
        job = waiting.front();
        waiting.pop_front();
    }
    // Every event carries copies to the window thread and reaches the element only there.
    const auto post = [this, job](auto aRaise) {
        QMetaObject::invokeMethod(
            &windowThread,
            [job, aRaise] {
                if (job->Element && job->Params)
                    aRaise(*job->Params);
            },
            Qt::QueuedConnection);
    };
    TBatchJobEvents events;
    events.OnProgress = [&post](int aPercent) {
        post([aPercent](TTrackProcessorBatchCfgProcessParams& p) {
            if (p.OnProgress)
                p.OnProgress(aPercent);
        });
    };
    events.OnSpeedCorrection = [&post] {
        post([](TTrackProcessorBatchCfgProcessParams& p) {
            if (p.OnSpeedCorrection)
                p.OnSpeedCorrection();
        });
    };
    events.OnTrack = [&post](int aTrackIndex) {
        post([aTrackIndex](TTrackProcessorBatchCfgProcessParams& p) {
            if (p.OnTrack)
                p.OnTrack(aTrackIndex);
        });
    };
    events.OnLog = [&post](const std::string& aText) {
        post([aText](TTrackProcessorBatchCfgProcessParams& p) {
            if (p.OnLog)
                p.OnLog(aText);
        });
    };
    TTaskResult result = job->Cancel ? TTaskResult::Cancelled() : RunBatchJobPlan(job->Plan, job->Cancel, events);
    // The store and its temporary files go before the element hears of the end.
    job->Plan = TBatchJobPlan();
    QMetaObject::invokeMethod(
        &windowThread, [this, job, result] { Finish(job, result); }, Qt::QueuedConnection);
}

void TTrackProcessorBatchJobPool::Finish(const std::shared_ptr<TJob>& aJob, const TTaskResult& aResult)
{
    jobs.erase(std::remove(jobs.begin(), jobs.end(), aJob), jobs.end());
    std::unique_ptr<TTrackProcessorBatchCfgProcessParams> params = std::move(aJob->Params);
    if (aJob->Element && params && params->OnDone)
        params->OnDone(aResult);
}
