#pragma once
// The track scan of one batch source file: a worker thread reads the file through the shared
// loader in blocks and feeds them into the file's track splitter, which reports every track it
// closes. The events run on the worker thread; the scan form turns them into queued calls on the
// window thread, so nothing here waits for the window.
#include "platform/TaskProgress.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchWorker.h"

#include <cstdint>
#include <functional>

class TTrackProcessorBatchWaveFormData;
class TTrackSplit;

class TTrackProcessorBatchScanThread {
public:
    using TPriority = TTrackProcessorBatchWorker::TPriority;
    static constexpr int64_t BlockFrames = 4095;

    // The splitter belongs to the thread from Start until Finished; its own track event is put
    // back at the end.
    TTrackProcessorBatchScanThread(TTrackProcessorBatchWaveFormData& aData, TTrackSplit& aSplit);

    // Set before Start; all three run on the worker thread. Progress fires only when the percent
    // changed; OnEnd once, after the last track and progress, when the result is known.
    std::function<void(int aPercent)> OnProgress;
    std::function<void(int32_t aIndex, int64_t aStart, int64_t aStop)> OnTrack;
    std::function<void()> OnEnd;

    void Start(TPriority aPriority);
    void SetPriority(TPriority aPriority) { worker.SetPriority(aPriority); }
    void Terminate() { worker.Terminate(); }
    void WaitFor() { worker.WaitFor(); }
    bool Finished() const { return worker.Finished(); }
    int Progress() const { return worker.Progress(); }
    // Once Finished: Done when every frame went through the splitter and it was finished;
    // Cancelled when terminated first; Failed with the reason when the file could not be read to
    // its end (the splitter then holds only a part and must not pass for a whole scan).
    const TTaskResult& Result() const { return result; }

private:
    void Run();
    TTaskResult Scan();

    TTrackProcessorBatchWaveFormData& data;
    TTrackSplit& split;
    TTaskResult result = TTaskResult::Cancelled();
    TTrackProcessorBatchWorker worker;   // last: joined before the rest goes
};
