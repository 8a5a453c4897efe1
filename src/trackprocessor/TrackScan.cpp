#include "trackprocessor/TrackScan.h"

#include "samplestore/WavTmp.h"
#include "trackprocessor/TrackSplit.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int64_t ReportEveryFrames = 1024;

}   // namespace

TTaskResult ScanTracks(TWavTmp& aStore, int64_t aLength, TTrackSplit& aSplit, TProgressSink& aSink)
{
    for (int64_t i = 0; i < aLength; ++i) {
        if (i % ReportEveryFrames == 0) {
            if (aStore.Aborted())
                return TTaskResult::Failed(WavTmpAbortedReason);
            // Between the ends: the scan shows as running from its first frame to its last.
            const int percent = std::clamp(int(std::lround(double(i) / double(aLength) * 100)), 1, 99);
            if (!aSink.Report({{}, i, percent}))
                return TTaskResult::Cancelled();
        }
        aSplit.AddFrame(aStore.GetFrame(i));
    }
    if (aStore.Aborted())
        return TTaskResult::Failed(WavTmpAbortedReason);
    aSplit.Finish();
    return TTaskResult::Done();
}
