#pragma once
// Filter engines run as batch jobs run them: each over a whole store of its own, several at once
// on threads of their own, and what they wrote held against another run's.
#include "filterengines/base/FilterEngine.h"
#include "samplestore/WavTmp.h"
#include "support/TaskResultPrinter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

// Lets a run go on to its end.
class TRunToEndSink final : public TProgressSink {
public:
    bool Report(const TTaskProgress&) override { return true; }
};

// Runs Engine over frames 0 .. Frames - 1 of every store at the same time, a thread for each;
// the results in the order of the stores.
inline std::vector<TTaskResult> RunEngineAtOnce(const TFilterEngine& aEngine, const std::vector<TWavTmp*>& aStores,
                                                int64_t aFrames)
{
    std::vector<std::optional<TTaskResult>> results(aStores.size());
    std::vector<std::thread> threads;
    for (size_t k = 0; k < aStores.size(); ++k)
        threads.emplace_back([&, k] {
            TRunToEndSink sink;
            TFilterRun run(*aStores[k], {0, aFrames - 1}, TChannelChoice{}, sink);
            results[k] = aEngine(run);
        });
    for (std::thread& thread : threads)
        thread.join();
    std::vector<TTaskResult> done;
    for (const std::optional<TTaskResult>& result : results)
        done.push_back(*result);
    return done;
}

// Expects frames 0 .. Frames - 1 of every store to be Expected's, bit for bit; the largest
// difference between Expected and Left, Right (what the stores held before), so a test can tell
// that the run changed the sound at all.
inline float ExpectFramesOf(TWavTmp& aExpected, const std::vector<TWavTmp*>& aStores, int64_t aFrames,
                            const std::vector<float>& aLeft, const std::vector<float>& aRight)
{
    float changed = 0;
    for (int64_t i = 0; i < aFrames; ++i) {
        const TStereoSample expected = aExpected.GetFrame(i);
        for (TWavTmp* store : aStores) {
            const TStereoSample got = store->GetFrame(i);
            EXPECT_EQ(got.Left, expected.Left) << i;
            EXPECT_EQ(got.Right, expected.Right) << i;
            if (got.Left != expected.Left || got.Right != expected.Right)
                return changed;
        }
        changed = std::max(
            {changed, std::fabs(expected.Left - aLeft[size_t(i)]), std::fabs(expected.Right - aRight[size_t(i)])});
    }
    return changed;
}
