/*
 * Runs CopyFrames over a range of a source store and splits the stereo frames into two target
 * stores through a callback, while a counting sink receives the progress. The table's cases end as
 * Done, Cancelled or Failed, depending on a sink that says stop, a source that stops reading or a
 * target that cannot be written. Finished copies are then compared with the generator that filled
 * the source.
 */
#include "editor/FrameCopy.h"

#include "samplestore/WavTmp.h"
#include "support/CountingSink.h"
#include "support/ScriptedErrors.h"
#include "support/SignalLoader.h"
#include "support/TaskResultPrinter.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

// The channels repeat after 1000 and 777 frames and differ in sign, so the pair recurs only after
// 777000 frames and a swapped channel or shifted index shows. Frame(1001) is {0.001, -224/777}.
TStereoSample Frame(int64_t aIndex) { return {float(aIndex % 1000) / 1000.0f, -float(aIndex % 777) / 777.0f}; }

struct TCopyCase {
    const char* Name;
    int64_t SourceFrames;
    int64_t ReadFailsFrom;   // -1: the source's file reads to its end
    int64_t Start, Stop;
    int StopAfter;      // reports before the sink says stop; -1: never
    bool TargetFails;   // the right target's temporary file cannot be written
    TTaskOutcome Outcome;
};

class FrameCopyCases : public testing::TestWithParam<TCopyCase> {};

// Split into its two channels as the split command does: cancelling and failing differ, and a
// source whose file cannot be read or a target given up is never reported as done.
TEST_P(FrameCopyCases, EndAsTheirStoresAllow)
{
    const TCopyCase& c = GetParam();
    const TTempDir dir;
    TScriptedErrors errors({TFatalErrorAnswer::Abort});
    TSignalLoader loader(c.SourceFrames, 44100, Frame);
    loader.FailFrom = c.ReadFailsFrom;
    TWavTmp source, left, right;
    ASSERT_TRUE(source.Open(std::string(), &loader, false));
    ASSERT_TRUE(left.Open(std::string(), nullptr, false));
    // The folder "gone" is not created here, yet Open has to succeed, so the failure comes later,
    // during the copy.
    ASSERT_TRUE(right.Open(c.TargetFails ? dir.File("gone/~arv~.tmp") : std::string(), nullptr, c.TargetFails));
    const std::array<TWavTmp*, 2> targets{&left, &right};
    TCountingSink sink(c.StopAfter);

    const TTaskResult result = CopyFrames(
        source, c.Start, c.Stop, targets,
        [&](int64_t aIndex, TStereoSample aFrame) {
            // aIndex counts from the start of the range: with Start at 100, source frame 100 lands
            // at target frame 0.
            left.PutFrame(aIndex, {aFrame.Left, aFrame.Left});
            right.PutFrame(aIndex, {aFrame.Right, aFrame.Right});
        },
        sink);

    EXPECT_EQ(result.Outcome(), c.Outcome) << testing::PrintToString(result);
    if (c.Outcome == TTaskOutcome::Failed) {
        EXPECT_EQ(result.Reason(), WavTmpAbortedReason);
    }
    if (c.Outcome == TTaskOutcome::Done) {
        EXPECT_EQ(sink.LastPercent, 100);
        const int64_t length = c.Stop - c.Start + 1;
        // First, middle and last frame; for a length of 1 the three are frame 0.
        for (const int64_t i : {int64_t(0), length / 2, length - 1}) {
            EXPECT_EQ(left.GetFrame(i).Left, Frame(c.Start + i).Left) << "frame " << i;
            EXPECT_EQ(right.GetFrame(i).Right, Frame(c.Start + i).Right) << "frame " << i;
        }
    }
}

constexpr int64_t Block = FrameCopyBlock;

INSTANTIATE_TEST_SUITE_P(
    Table, FrameCopyCases,
    testing::Values(
        TCopyCase{"RangeAcrossBlocks", 4 * Block, -1, 100, 3 * Block + 17, -1, false, TTaskOutcome::Done},
        TCopyCase{"OneFrame", Block, -1, 5, 5, -1, false, TTaskOutcome::Done},
        TCopyCase{"CancelledAfterTheFirstBlock", 4 * Block, -1, 0, 4 * Block - 1, 1, false, TTaskOutcome::Cancelled},
        TCopyCase{"SourceFileEndsEarly", 4 * Block, Block + 5, 0, 4 * Block - 1, -1, false, TTaskOutcome::Failed},
        TCopyCase{"TargetGivenUp", 8 * Block, -1, 0, 8 * Block - 1, -1, true, TTaskOutcome::Failed}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

}   // namespace
