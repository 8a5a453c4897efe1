#pragma once
// The one worker thread a batch source file's overview or track scan runs on: started once with
// its body, stopped by a flag the body polls between blocks, and joined before it is destroyed.
// Progress and the finished flag are single words the window thread reads without a lock.
#include <atomic>
#include <functional>
#include <thread>

class TTrackProcessorBatchWorker {
public:
    // Idle is the highest niceness; normal is the niceness the worker inherited from the
    // thread that started it, so a process set to a low priority keeps it in its workers.
    enum class TPriority { Idle, Normal };

    TTrackProcessorBatchWorker() = default;
    TTrackProcessorBatchWorker(const TTrackProcessorBatchWorker&) = delete;
    TTrackProcessorBatchWorker& operator=(const TTrackProcessorBatchWorker&) = delete;
    // Terminates and waits.
    ~TTrackProcessorBatchWorker();

    // Runs Body once on a new thread at Priority; the finished flag is set after it returned,
    // also when it stopped because it was terminated. Once only.
    void Start(TPriority aPriority, std::function<void()> aBody);
    void Terminate() { terminated = true; }
    bool Terminated() const { return terminated; }
    // Waits until the body has returned; at once when it never started.
    void WaitFor();
    bool Finished() const { return finished; }

    // Any thread; the worker takes it up at its next Yield.
    void SetPriority(TPriority aPriority) { priority = aPriority; }
    // For the body, before each block: lets other threads run and takes up a changed priority.
    void Yield();

    int Progress() const { return progress; }
    void SetProgress(int aPercent) { progress = aPercent; }

private:
    void ApplyPriority();

    std::atomic<bool> terminated{false};
    std::atomic<bool> finished{false};
    std::atomic<int> progress{0};
    std::atomic<TPriority> priority{TPriority::Normal};
    TPriority appliedPriority = TPriority::Normal;   // the worker thread's own
    int normalNiceness = 0;                          // the worker thread's own
    std::thread thread;
};
