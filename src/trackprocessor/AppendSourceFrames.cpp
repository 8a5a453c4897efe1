/*
 * Copies a known number of frames block by block, checking after each block for a short file, a
 * store failure and a cancel, so none of them is noticed later than one block on.
 */
#include "trackprocessor/AppendSourceFrames.h"

#include "samplestore/WavLoad.h"
#include "samplestore/WavTmp.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

TTaskResult AppendSourceFrames(TWavLoad& aLoader, int64_t aFrames, TWavTmp& aStore, int64_t aAt, TProgressSink& aSink,
                               std::string_view aText)
{
    // At least one frame, so the buffer is never empty; with 0 frames the loop is skipped and the
    // result is Done.
    std::vector<TStereoSample> block(static_cast<size_t>(std::min(AppendBlockFrames, std::max<int64_t>(aFrames, 1))));
    for (int64_t done = 0; done < aFrames;) {
        const int64_t read = aLoader.ReadSamples(block.data(), std::min(int64_t(block.size()), aFrames - done));
        if (read <= 0)
            return TTaskResult::Failed("the file ended after " + std::to_string(done) + " of its " +
                                       std::to_string(aFrames) + " frames");
        for (int64_t f = 0; f < read; ++f)
            aStore.PutFrame(aAt + done + f, block[size_t(f)]);
        done += read;
        if (aStore.Aborted())
            return TTaskResult::Failed(WavTmpAbortedReason);
        // For 150000 frames the first full block of 65536 gives 43.7, told as 44.
        const int percent = int(std::lround(double(done) / double(aFrames) * 100));
        if (!aSink.Report({aText, done, percent}))
            return TTaskResult::Cancelled();
    }
    return TTaskResult::Done();
}
