/*
 * Reads a recording block by block on a worker thread and feeds the frames to a splitter that the
 * caller owns. Run redirects the splitter's track event to OnTrack, lets Scan do the reading, then
 * stores the result and calls OnEnd. The callbacks run on the worker thread and must be set before
 * Start.
 */
#include "trackprocessor/batch/ArvTrackProcessorBatchScanThread.h"

#include "samplestore/WavLoad.h"
#include "trackprocessor/TrackSplit.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormData.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <span>
#include <string>
#include <thread>
#include <vector>

TTrackProcessorBatchScanThread::TTrackProcessorBatchScanThread(TTrackProcessorBatchWaveFormData& aData,
                                                               TTrackSplit& aSplit)
    : data(aData), split(aSplit)
{
}

void TTrackProcessorBatchScanThread::Start(TPriority aPriority)
{
    worker.Start(aPriority, [this] { Run(); });
}

void TTrackProcessorBatchScanThread::Run()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The form's own link would call into the window from this thread, so it is set aside and put
    // back before OnEnd. Later scans over the stored levels need it again.
    TTrackSplit::TTrackFoundEvent formLink = std::move(split.OnTrackFound);
    split.OnTrackFound = [this](TTrackSplit&, int32_t aIndex, int64_t aStart, int64_t aStop) {
        if (OnTrack)
            OnTrack(aIndex, aStart, aStop);
    };
    result = Scan();
    split.OnTrackFound = std::move(formLink);
    if (OnEnd)
        OnEnd();
}

TTaskResult TTrackProcessorBatchScanThread::Scan()
{
    int64_t frames = 0;
    {
        const auto lock = data.LockLoader();
        if (!data.Loader)
            return TTaskResult::Failed("no file is open");
        frames = data.Loader->NumSamples();
    }
    std::vector<TStereoSample> buffer(static_cast<size_t>(BlockFrames));
    int64_t position = 0;
    int percent = 0;
    worker.SetProgress(0);
    while (!worker.Terminated()) {
        worker.Yield();
        int64_t read = 0;
        std::string why;
        {
            // The lock is held for one block only, so others can use the loader in between and may
            // move its position; that is why it is checked and set back before reading.
            const auto lock = data.LockLoader();
            if (data.Loader->GetPosition() != position)
                data.Loader->SetPosition(position);
            read = data.Loader->ReadSamples(buffer.data(), BlockFrames);
            if (read <= 0)
                why = data.Loader->ErrorText();
        }
        if (read <= 0) {
            // Running dry before the stated length is a failure, while an empty file (0 of 0
            // frames) ends as done. Finish is called only on a full read, not after a cancel or
            // failure.
            if (position < frames)
                return TTaskResult::Failed((why.empty() ? std::string("nothing more could be read") : why) +
                                           " (at frame " + std::to_string(position) + " of " + std::to_string(frames) +
                                           ")");
            split.Finish();
            return TTaskResult::Done();
        }
        split.AddFrames(std::span(buffer.data(), size_t(read)));
        position += read;
        // After 1000 of 3000 frames this gives 33. Only a changed value is reported, which keeps
        // the window's event queue short.
        const int now = frames > 0 ? std::clamp(int(std::lrint(double(position) / double(frames) * 100)), 0, 100) : 100;
        if (now != percent) {
            percent = now;
            worker.SetProgress(percent);
            if (OnProgress)
                OnProgress(percent);
        }
    }
    return TTaskResult::Cancelled();
}
