#include "trackprocessor/AppendSourceFrames.h"

#include "samplestore/WavTmp.h"
#include "support/CountingSink.h"
#include "support/ScriptedErrors.h"
#include "support/SignalLoader.h"
#include "support/TaskResultPrinter.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TStereoSample Frame(int64_t aIndex) { return {float(aIndex % 1000) / 1000.0f, -float(aIndex % 777) / 777.0f}; }

struct TAppendCase {
    const char* Name;
    int64_t Frames;
    int64_t ReadFailsFrom;   // -1: the file reads to its end
    int StopAfter;           // reports before the sink says stop; -1: never
    bool StoreFails;         // the store's temporary file cannot be written
    TTaskOutcome Outcome;
    const char* Reason;   // a part of the reason of a failure
};

class AppendSourceFramesCases : public testing::TestWithParam<TAppendCase> {};

// The frames land after what the store held; cancelling and failing differ, and a file that
// ends early or a store given up is never reported as done.
TEST_P(AppendSourceFramesCases, EndAsTheirFileAndStoreAllow)
{
    const TAppendCase& c = GetParam();
    const TTempDir dir;
    TScriptedErrors errors({TFatalErrorAnswer::Abort});
    TWavTmp store;
    ASSERT_TRUE(store.Open(c.StoreFails ? dir.File("gone/~arv~.tmp") : std::string(), nullptr, c.StoreFails));
    constexpr int64_t At = 1000;
    TSignalLoader loader(c.Frames, 44100, Frame);
    loader.FailFrom = c.ReadFailsFrom;
    TCountingSink sink(c.StopAfter);

    const TTaskResult result = AppendSourceFrames(loader, c.Frames, store, At, sink, "Loading");

    EXPECT_EQ(result.Outcome(), c.Outcome) << testing::PrintToString(result);
    EXPECT_NE(result.Reason().find(c.Reason), std::string::npos) << result.Reason();
    if (c.Outcome == TTaskOutcome::Done && c.Frames > 0) {
        EXPECT_EQ(sink.LastPercent, 100);
        for (const int64_t i : {int64_t(0), c.Frames / 2, c.Frames - 1}) {
            const TStereoSample got = store.GetFrame(At + i);
            EXPECT_EQ(got.Left, Frame(i).Left) << "frame " << i;
            EXPECT_EQ(got.Right, Frame(i).Right) << "frame " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, AppendSourceFramesCases,
    testing::Values(
        TAppendCase{"WholeFile", 3 * AppendBlockFrames + 17, -1, -1, false, TTaskOutcome::Done, ""},
        TAppendCase{"EmptyFile", 0, -1, -1, false, TTaskOutcome::Done, ""},
        TAppendCase{"FileEndsEarly", 3 * AppendBlockFrames, AppendBlockFrames + 5, -1, false, TTaskOutcome::Failed,
                    "ended after 65536 of its 196608 frames"},
        TAppendCase{"CancelledAfterTheFirstBlock", 3 * AppendBlockFrames, -1, 1, false, TTaskOutcome::Cancelled, ""},
        TAppendCase{"StoreGivenUp", 8 * AppendBlockFrames, -1, -1, true, TTaskOutcome::Failed, WavTmpAbortedReason}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

}   // namespace
