#include "trackprocessor/TrackScan.h"

#include "samplestore/WavTmp.h"
#include "trackprocessor/TrackSplit.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int64_t ReportEveryFrames = 1024;

}   // namespace

TTaskResult ScanTracks(TWavTmp& aStore, int64_t aLength, TTrackSplit& aSplit, TProgressSink& aSink)
{
    // The splitter filters a run of frames far faster than one frame at a time.
    std::array<TStereoSample, size_t(ReportEveryFrames)> run;
    for (int64_t i = 0; i < aLength; i += ReportEveryFrames) {
        if (aStore.Aborted())
            return TTaskResult::Failed(WavTmpAbortedReason);
        // Between the ends: the scan shows as running from its first frame to its last.
        const int percent = std::clamp(int(std::lround(double(i) / double(aLength) * 100)), 1, 99);
        if (!aSink.Report({{}, i, percent}))
            return TTaskResult::Cancelled();
        const auto n = size_t(std::min(ReportEveryFrames, aLength - i));
        for (size_t k = 0; k < n; ++k)
            run[k] = aStore.GetFrame(i + int64_t(k));
        aSplit.AddFrames(std::span(run).first(n));
    }
    if (aStore.Aborted())
        return TTaskResult::Failed(WavTmpAbortedReason);
    aSplit.Finish();
    return TTaskResult::Done();
}
