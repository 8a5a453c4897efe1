/*
 * Walks a range of a store in blocks, handing over single frames and looking for storage errors
 * and a stop after each block.
 */
#include "editor/FrameCopy.h"

#include "samplestore/WavTmp.h"

#include <algorithm>
#include <cmath>

TTaskResult CopyFrames(TWavTmp& aSource, int64_t aStart, int64_t aStop, std::span<TWavTmp* const> aTargets,
                       const TFramePut& aPut, TProgressSink& aSink)
{
    const int64_t length = aStop - aStart + 1;
    const auto aborted = [&] {
        return aSource.Aborted() ||
               std::any_of(aTargets.begin(), aTargets.end(), [](const TWavTmp* aStore) { return aStore->Aborted(); });
    };
    for (int64_t done = 0; done < length;) {
        const int64_t end = std::min(done + FrameCopyBlock, length);
        for (; done < end; ++done)
            aPut(done, aSource.GetFrame(aStart + done));
        // A store that gave up reads silence and drops what it is given: the copy would look whole.
        if (aborted())
            return TTaskResult::Failed(WavTmpAbortedReason);
        // Reported after the abort check, so a storage error wins over a stop. For 100000 frames
        // the reports are 66 % at 65536 and 100 % at the end.
        if (!aSink.Report({{}, done, int(std::lround(double(done) / double(length) * 100.0))}))
            return TTaskResult::Cancelled();
    }
    return TTaskResult::Done();
}
