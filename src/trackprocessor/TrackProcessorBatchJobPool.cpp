#include "trackprocessor/TrackProcessorBatchJobPool.h"

#include "samplestore/WavTmpStreamErrors.h"
#include "trackprocessor/TrackProcessorJob.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchCfg.h"

#include <QPointer>

#include <algorithm>
#include <atomic>
#include <string>

struct TTrackProcessorBatchJobPool::TJob {
    // Window thread only.
    QPointer<QObject> Element;
    std::unique_ptr<TTrackProcessorBatchCfgProcessParams> Params;
    uint64_t Turn = 0;
    // The workers' from the job's first task.
    TBatchJobPlan Plan;
    std::unique_ptr<TBatchJobRun> Run;
    std::atomic<int> TracksLeft{0};
    std::atomic<bool> Cancel{false};
    // Log file lines that wait for the jobs before; guarded by the pool's logLock.
    std::vector<std::pair<std::string, std::string>> HeldLogFileLines;
    bool LogFileEnded = false;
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
    job->Turn = nextTurn++;
    jobs.push_back(job);
    if (!blockReuse)
        blockReuse.emplace(Threads() * SpareBlocksPerThread);
    {
        const std::lock_guard guard(logLock);
        logOrder.push_back(job);
    }
    {
        const std::lock_guard guard(waitingLock);
        waiting.emplace(TTaskKey(job->Turn, -1), job);
    }
    // One turn per task; a turn whose task was taken back by an abort finds the next or nothing.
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
            wasWaiting = waiting.erase(TTaskKey(job->Turn, -1)) > 0;
        }
        // Its end comes queued like any other, so that the aborting caller is not called back
        // from within its own call.
        if (wasWaiting) {
            EndLogFile(*job);
            QMetaObject::invokeMethod(
                &windowThread, [this, job] { Finish(job, TTaskResult::Cancelled()); }, Qt::QueuedConnection);
        }
    }
}

void TTrackProcessorBatchJobPool::RunNext()
{
    TTaskKey key;
    std::shared_ptr<TJob> job;
    {
        const std::lock_guard guard(waitingLock);
        if (waiting.empty())
            return;
        key = waiting.begin()->first;
        job = waiting.begin()->second;
        waiting.erase(waiting.begin());
    }
    if (key.second < 0)
        Begin(job);
    else
        RunTrack(job, key.second);
}

void TTrackProcessorBatchJobPool::Begin(const std::shared_ptr<TJob>& aJob)
{
    aJob->Run = std::make_unique<TBatchJobRun>(aJob->Plan, aJob->Cancel, Events(aJob));
    const TTaskResult begun = aJob->Cancel ? TTaskResult::Cancelled() : aJob->Run->Begin();
    const int count = aJob->Run->TrackCount();
    if (begun != TTaskOutcome::Done || count == 0) {
        EndJob(aJob, begun == TTaskOutcome::Done ? aJob->Run->End() : begun);
        return;
    }
    aJob->TracksLeft = count;
    {
        const std::lock_guard guard(waitingLock);
        for (int track = 0; track < count; ++track)
            waiting.emplace(TTaskKey(aJob->Turn, track), aJob);
    }
    for (int track = 0; track < count; ++track)
        threads.start([this] { RunNext(); });
}

void TTrackProcessorBatchJobPool::RunTrack(const std::shared_ptr<TJob>& aJob, int aTrack)
{
    aJob->Run->RunTrack(aTrack);
    if (aJob->TracksLeft.fetch_sub(1) == 1)
        EndJob(aJob, aJob->Run->End());
}

void TTrackProcessorBatchJobPool::EndJob(const std::shared_ptr<TJob>& aJob, const TTaskResult& aResult)
{
    // The stores and their temporary files go before the element hears of the end. A store on
    // temporary files writes its cache back as it closes; that data is thrown away, and a failed
    // write must not wait on a box the window thread may never show.
    const TUnattendedStoreErrors storeErrors;
    aJob->Run.reset();
    aJob->Plan = TBatchJobPlan();
    EndLogFile(*aJob);
    QMetaObject::invokeMethod(
        &windowThread, [this, job = aJob, aResult] { Finish(job, aResult); }, Qt::QueuedConnection);
}

void TTrackProcessorBatchJobPool::Finish(const std::shared_ptr<TJob>& aJob, const TTaskResult& aResult)
{
    jobs.erase(std::remove(jobs.begin(), jobs.end(), aJob), jobs.end());
    std::unique_ptr<TTrackProcessorBatchCfgProcessParams> params = std::move(aJob->Params);
    if (aJob->Element && params && params->OnDone)
        params->OnDone(aResult);
    // No memory is kept between runs.
    if (jobs.empty())
        blockReuse.reset();
}

TBatchJobEvents TTrackProcessorBatchJobPool::Events(const std::shared_ptr<TJob>& aJob)
{
    // The run keeps the events: a weak link, so that the job is not kept alive by itself. Every
    // event carries copies to the window thread and reaches the element only there.
    const std::weak_ptr<TJob> weak = aJob;
    const auto post = [this, weak](auto aRaise) {
        QMetaObject::invokeMethod(
            &windowThread,
            [weak, aRaise] {
                const std::shared_ptr<TJob> job = weak.lock();
                if (job && job->Element && job->Params)
                    aRaise(*job->Params);
            },
            Qt::QueuedConnection);
    };
    TBatchJobEvents events;
    events.OnProgress = [post](int aPercent) {
        post([aPercent](TTrackProcessorBatchCfgProcessParams& p) {
            if (p.OnProgress)
                p.OnProgress(aPercent);
        });
    };
    events.OnSpeedCorrection = [post] {
        post([](TTrackProcessorBatchCfgProcessParams& p) {
            if (p.OnSpeedCorrection)
                p.OnSpeedCorrection();
        });
    };
    events.OnTrack = [post](int aTrackIndex) {
        post([aTrackIndex](TTrackProcessorBatchCfgProcessParams& p) {
            if (p.OnTrack)
                p.OnTrack(aTrackIndex);
        });
    };
    events.OnLog = [post](const std::string& aText) {
        post([aText](TTrackProcessorBatchCfgProcessParams& p) {
            if (p.OnLog)
                p.OnLog(aText);
        });
    };
    events.OnLogFileLine = [this, weak](const std::string& aLogFile, const std::string& aLine) {
        if (const std::shared_ptr<TJob> job = weak.lock())
            WriteLogFileLine(*job, aLogFile, aLine);
    };
    return events;
}

void TTrackProcessorBatchJobPool::WriteLogFileLine(TJob& aJob, const std::string& aLogFile, const std::string& aLine)
{
    const std::lock_guard guard(logLock);
    if (!logOrder.empty() && logOrder.front().get() == &aJob)
        AppendTrackProcessorLog(aLogFile, aLine);
    else
        aJob.HeldLogFileLines.emplace_back(aLogFile, aLine);
}

void TTrackProcessorBatchJobPool::EndLogFile(TJob& aJob)
{
    const std::lock_guard guard(logLock);
    aJob.LogFileEnded = true;
    while (!logOrder.empty() && logOrder.front()->LogFileEnded) {
        logOrder.pop_front();
        if (logOrder.empty())
            break;
        TJob& next = *logOrder.front();
        for (const auto& [file, line] : next.HeldLogFileLines)
            AppendTrackProcessorLog(file, line);
        next.HeldLogFileLines.clear();
    }
}
