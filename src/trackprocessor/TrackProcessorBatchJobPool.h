#pragma once
// The worker threads of a batch run. Every job handed over waits its turn in the order it came;
// its first task (the speed correction) runs on one of the pool's threads, then its tracks run as
// tasks of their own, beside each other and beside other jobs' tasks, an earlier job's always
// taken first. The job tells its element what it does through its events, raised on the window
// thread in the order a run of its tracks one after another raises them, the job's end last. The
// log file gets the jobs' lines in the order the jobs came. Start, Abort and the destructor
// belong to the window thread.
#include "samplestore/WavTmpStream.h"
#include "trackprocessor/TrackProcessorBatchJob.h"

#include <QObject>
#include <QThreadPool>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

class TTrackProcessorBatchCfgProcessParams;

class TTrackProcessorBatchJobPool {
public:
    // Threads: how many tasks run at once (at least 1).
    explicit TTrackProcessorBatchJobPool(int aThreads);
    // Cancels every job and waits until none runs; no event is raised afterwards.
    ~TTrackProcessorBatchJobPool();
    TTrackProcessorBatchJobPool(const TTrackProcessorBatchJobPool&) = delete;
    TTrackProcessorBatchJobPool& operator=(const TTrackProcessorBatchJobPool&) = delete;

    // Takes Element's job with its plan. The job's events go to Element only while it lives;
    // the job is freed after its OnDone.
    void Start(QObject* aElement, std::unique_ptr<TTrackProcessorBatchCfgProcessParams> aJob, TBatchJobPlan aPlan);
    // Every running track of Element's job stops at its next progress report and every waiting
    // one ends without running; a job not yet begun ends at once, Cancelled.
    void Abort(QObject* aElement);
    // Jobs handed over and not yet ended.
    int Pending() const { return int(jobs.size()); }
    int Threads() const { return threads.maxThreadCount(); }

    // The spare memory blocks the pool keeps for each thread while jobs run: the job store of a
    // track of 5 minutes, which the next track on the thread takes up. The spare blocks are ones
    // the run itself had in use, so they never make it larger than it was; they go when the
    // last job ends.
    static constexpr int SpareBlocksPerThread = 256;

private:
    struct TJob;
    // A job's turn and the task's track (-1: the job's first task); the lowest runs first.
    using TTaskKey = std::pair<uint64_t, int>;

    void RunNext();
    void Begin(const std::shared_ptr<TJob>& aJob);
    void RunTrack(const std::shared_ptr<TJob>& aJob, int aTrack);
    void EndJob(const std::shared_ptr<TJob>& aJob, const TTaskResult& aResult);
    void Finish(const std::shared_ptr<TJob>& aJob, const TTaskResult& aResult);
    TBatchJobEvents Events(const std::shared_ptr<TJob>& aJob);
    void WriteLogFileLine(TJob& aJob, const std::string& aLogFile, const std::string& aLine);
    void EndLogFile(TJob& aJob);

    // Events are queued to it; it lives on the window thread as long as the pool.
    QObject windowThread;
    // Tasks not yet started; guarded by waitingLock.
    std::map<TTaskKey, std::shared_ptr<TJob>> waiting;
    std::mutex waitingLock;
    // Window thread only: the turn of the next job, every job not yet ended, and the spare
    // blocks kept while there are any.
    uint64_t nextTurn = 0;
    std::vector<std::shared_ptr<TJob>> jobs;
    std::optional<TWavTmpBlockReuse> blockReuse;
    // The jobs whose log file lines are not all written, in turn; guarded by logLock.
    std::deque<std::shared_ptr<TJob>> logOrder;
    std::mutex logLock;
    QThreadPool threads;
};
