#pragma once
// The worker threads of a batch run: every job handed over waits its turn in the order it came,
// runs its plan on one of the pool's threads, and tells its element what it does through the
// job's events, raised on the window thread in the order they happened, the job's end last.
// Start, Abort and the destructor belong to the window thread.
#include "trackprocessor/TrackProcessorBatchJob.h"

#include <QObject>
#include <QThreadPool>

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class TTrackProcessorBatchCfgProcessParams;

class TTrackProcessorBatchJobPool {
public:
    // Threads: how many jobs run at once (at least 1).
    explicit TTrackProcessorBatchJobPool(int aThreads);
    // Cancels every job and waits until none runs; no event is raised afterwards.
    ~TTrackProcessorBatchJobPool();
    TTrackProcessorBatchJobPool(const TTrackProcessorBatchJobPool&) = delete;
    TTrackProcessorBatchJobPool& operator=(const TTrackProcessorBatchJobPool&) = delete;

    // Takes Element's job with its plan. The job's events go to Element only while it lives;
    // the job is freed after its OnDone.
    void Start(QObject* aElement, std::unique_ptr<TTrackProcessorBatchCfgProcessParams> aJob, TBatchJobPlan aPlan);
    // A running job of Element stops at its next progress report; a waiting one ends at once,
    // Cancelled, without running.
    void Abort(QObject* aElement);
    // Jobs handed over and not yet ended.
    int Pending() const { return int(jobs.size()); }
    int Threads() const { return threads.maxThreadCount(); }

private:
    struct TJob;
    void RunNext();
    void Finish(const std::shared_ptr<TJob>& aJob, const TTaskResult& aResult);

    // Events are queued to it; it lives on the window thread as long as the pool.
    QObject windowThread;
    // Jobs not yet started, in order; guarded by waitingLock.
    std::deque<std::shared_ptr<TJob>> waiting;
    std::mutex waitingLock;
    // Every job not yet ended; window thread only.
    std::vector<std::shared_ptr<TJob>> jobs;
    QThreadPool threads;
};
