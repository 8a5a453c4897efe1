/*
 * Runs the channel flip on documents and channel choices that lack a pair to swap, and checks that
 * it fails with a reason and leaves the frames alone.
 */
#include "editor/ChannelFlip.h"

#include "editor/EditorDocs.h"
#include "support/TaskResultPrinter.h"

#include <gtest/gtest.h>

namespace {

// Lets the run go on at each report, so a cancel from the sink can't stand in for the refusal.
class NoStop final : public TProgressSink {
public:
    bool Report(const TTaskProgress&) override { return true; }
};

// A flip needs two channels to swap: a mono document, or one channel of a stereo one, is
// refused with the reason before anything is written.
struct TRefusalCase {
    const char* Name;
    // The first flag is stereo or mono, and the inner pair picks the left and right channels.
    TChannelChoice Channels;
};

class ChannelFlipRefusal : public testing::TestWithParam<TRefusalCase> {};

TEST_P(ChannelFlipRefusal, FailsWithTheReasonAndWritesNothing)
{
    TEditorDocs docs;
    TWav wav;
    const auto frames = TEditorDocs::Pattern(1000);
    // The document gets as many channels as the choice claims, so the mono case runs on a mono
    // document.
    docs.Make(wav, frames, GetParam().Channels.Stereo);
    NoStop sink;
    TFilterRun run(*wav.Store, {0, 999}, GetParam().Channels, sink);
    const TTaskResult r = TChannelFlip().Run(run);
    EXPECT_EQ(r.Outcome(), TTaskOutcome::Failed);
    EXPECT_EQ(r.Reason(), TChannelFlip::RefusedChoice(GetParam().Channels));
    // Two empty strings would pass the comparison above, so the reason must also hold text.
    EXPECT_FALSE(r.Reason().empty());
    EXPECT_FALSE(run.Wrote());
    EXPECT_TRUE(HoldsFrames(wav, frames));
}

INSTANTIATE_TEST_SUITE_P(Table, ChannelFlipRefusal,
                         testing::Values(TRefusalCase{"Mono", {false, {true, true}}},
                                         TRefusalCase{"LeftOnly", {true, {true, false}}},
                                         TRefusalCase{"RightOnly", {true, {false, true}}}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

}   // namespace
