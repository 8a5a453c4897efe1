/*
 * Follows remote command lines through parsing and planning and checks the plan that comes out,
 * with no window involved. PlanLine does both steps: the parser splits the line and converts times
 * to frames, then PlanRemoteCommand checks the arguments against the recording's length and
 * returns a TRemotePlan. A plan holds either a refusal with its code or an action with arguments
 * already brought into range. The tables cover refusals and positions; the later tests look at the
 * fields that belong to single commands.
 */
#include "foundation/ArvRemotePlan.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr int64_t RemotePlanFrames = 1323000;   // 30 s at 44.1 kHz

// The same length goes to the converter and to the planner, so both agree on the last valid frame.
// Pass 0 for an empty recording.
TRemotePlan PlanLine(const std::string& aLine, int64_t aNumSamples = RemotePlanFrames)
{
    TArvRemoteStruct remote;
    const TRemoteTimeConverter toFrames = [aNumSamples](int aMs) {
        // 44.1 frames per millisecond in whole numbers: multiplying first keeps the fraction, so
        // 1500 ms gives 1500 * 441 / 10 = 66150, and 64 bits hold the product. The inner max keeps
        // the upper bound at 0 for an empty recording, since std::clamp needs bounds in order.
        return int(std::clamp<int64_t>(int64_t(aMs) * 441 / 10, 0, std::max<int64_t>(aNumSamples - 1, 0)));
    };
    ParseRemoteCommand(aLine, remote, toFrames);
    return PlanRemoteCommand(remote, aNumSamples);
}

// The refusals of each command, by the line that draws them.
TEST(RemotePlan, RefusalCodes)
{
    // A code has to be read together with its command: 1 comes back for "edit foo", for "show x"
    // and for "effect chorus".
    struct TCase {
        const char* line;
        int64_t code;
    };
    // A selection needs its start before its end: 0:10 and 0:05 become 441000 and 220500 and are
    // refused, and so are two equal positions. A missing argument and an unreadable one get
    // different codes, as in 102 for "fadein" alone and 3 for "fadein x". Filter names that are
    // paths to a library are refused with 124, absolute or relative.
    const TCase cases[] = {
        {"foo", 101},
        {"", 101},
        {"edit select 0:10 0:05", 123},
        {"edit select 0 0", 123},
        {"edit select 5 x", 123},
        {"edit process fadein 50 lin", 4},
        {"edit process fadeout 50 lin", 4},
        {"edit process fadein", 102},
        {"edit process fadein x", 3},
        {"edit process volume", 102},
        {"edit process volume x", 3},
        {"edit foo", 1},
        {"edit process foo", 2},
        {"edit process", 102},
        {"edit process filter", 102},
        {"edit process filter \"/usr/lib/x/evil.so\"", 124},
        {"edit process filter \"plugins/evil.so\"", 124},
        {"show 10", 2},
        {"show x", 1},
        {"show 10 20 640", 4},
        {"show 10 20 x 480", 3},
        {"effect chorus", 1},
    };
    for (const TCase& c : cases) {
        const TRemotePlan plan = PlanLine(c.line);
        EXPECT_EQ(plan.Action, TRemoteAction::Refuse) << c.line;
        EXPECT_EQ(plan.Code, c.code) << c.line;
    }
    // With no frames there is nothing to select, so even "all" is refused.
    EXPECT_EQ(PlanLine("edit select all", 0).Code, RemoteCode::SelectOnEmpty);
}

// What the accepted lines ask the window to do, with their checked arguments.
TEST(RemotePlan, Actions)
{
    struct TCase {
        const char* line;
        TRemoteAction action;
        int64_t position, stop;
        bool needsSelection;
    };
    // Times are limited by the converter: 0:30 is 1323000 frames, one past the end, and becomes
    // 1322999. Plain numbers are frames and bypass it, so the planner has to limit -5 and 99999999
    // itself. A single 0 clears the selection, while two zeros are a refused range.
    const TCase cases[] = {
        {"play 0:30", TRemoteAction::Play, RemotePlanFrames - 1, 0, false},
        {"play 0:10", TRemoteAction::Play, 441000, 0, false},
        {"seek 0:01.5", TRemoteAction::Seek, 66150, 0, false},
        {"seek", TRemoteAction::Seek, RemotePlanFrames - 1, 0, false},   // no position: the last frame
        {"seek -5", TRemoteAction::Seek, 0, 0, false},
        {"edit select 0:01 0:02", TRemoteAction::SelectRange, 44100, 88200, false},
        {"edit select -5 99999999", TRemoteAction::SelectRange, 0, RemotePlanFrames - 1, false},
        // Both beyond the end: the last two frames.
        {"edit select 2000000 3000000", TRemoteAction::SelectRange, RemotePlanFrames - 2, RemotePlanFrames - 1, false},
        {"edit select 0", TRemoteAction::SelectNone, 0, 0, false},
        {"edit select none", TRemoteAction::SelectNone, 0, 0, false},
        {"edit select", TRemoteAction::SelectAll, 0, 0, false},
        {"edit", TRemoteAction::EditorOn, 0, 0, false},
        {"edit 0", TRemoteAction::EditorOff, 0, 0, false},
        {"edit cut", TRemoteAction::Cut, 0, 0, true},
        {"edit paste", TRemoteAction::Paste, 0, 0, false},
        {"edit process silence", TRemoteAction::Silence, 0, 0, true},
        {"edit process filter declick", TRemoteAction::Filter, 0, 0, true},
        {"record", TRemoteAction::Record, 0, 0, false},
        {"close", TRemoteAction::Close, 0, 0, false},
    };
    for (const TCase& c : cases) {
        const TRemotePlan plan = PlanLine(c.line);
        EXPECT_EQ(plan.Action, c.action) << c.line;
        // Actions without a position are expected to leave Position and Stop at 0, so a stray
        // value would show here.
        EXPECT_EQ(plan.Position, c.position) << c.line;
        EXPECT_EQ(plan.Stop, c.stop) << c.line;
        EXPECT_EQ(plan.NeedsSelection, c.needsSelection) << c.line;
    }
}

TEST(RemotePlan, ArgumentsOfFiltersFadesEffectsAndStatus)
{
    TRemotePlan plan = PlanLine("edit process filter declick");
    // The parser upper-cases unquoted words, so the planner meets "DECLICK" and has to translate
    // it to the built-in filter's name. The quoted name below passes through unchanged.
    EXPECT_TRUE(plan.BuiltIn);
    EXPECT_EQ(plan.Text, "fiClickPop");
    plan = PlanLine("edit process filter \"my-filter\"");
    EXPECT_FALSE(plan.BuiltIn);
    EXPECT_EQ(plan.Text, "my-filter");
    // A URI names a registered effect; the catalogue decides whether it is one.
    plan = PlanLine("edit process filter \"http://example.org/fx/amp\"");
    EXPECT_EQ(plan.Action, TRemoteAction::Filter);

    plan = PlanLine("edit process fadeout 50 log");
    EXPECT_EQ(plan.Action, TRemoteAction::FadeOut);
    // The 50 is the fade's percentage, and "log" selects the curve; "lin" in its place was refused
    // with code 4 above.
    EXPECT_EQ(plan.Percent, 50);
    EXPECT_TRUE(plan.Logarithmic);

    plan = PlanLine("effect tremolo");
    EXPECT_EQ(plan.MenuItems, std::vector<std::string>{"MnuToolsVibratoTremolo"});
    EXPECT_TRUE(plan.On);
    // A 0 after the effect's name switches that one off. A 0 in place of the name addresses the
    // whole list of eight menu items.
    EXPECT_FALSE(PlanLine("effect reverb 0").On);
    plan = PlanLine("effect 0");
    EXPECT_TRUE(plan.AllOff);
    EXPECT_EQ(plan.MenuItems.size(), 8u);
    EXPECT_EQ(plan.MenuItems.front(), "MnuToolsEqualizer");
    EXPECT_EQ(plan.MenuItems.back(), "MnuToolsFFTDNR");

    // Two numbers are the position and two more the size; three are refused with code 4 above.
    plan = PlanLine("show 10 20 640 480");
    EXPECT_EQ(plan.ShowKind, TRemoteShow::Geometry);
    EXPECT_TRUE(plan.HasSize);
    EXPECT_EQ(plan.Width, 640);
    EXPECT_EQ(PlanLine("show maximized").ShowKind, TRemoteShow::Maximized);

    EXPECT_EQ(PlanLine("status play totalsamples").Query, TRemoteQuery::TotalSamples);
    // Without a further word the question is whether it is running. Unknown words give Other here
    // instead of a refusal.
    EXPECT_EQ(PlanLine("status record").Query, TRemoteQuery::Running);
    EXPECT_TRUE(PlanLine("status record").Recorder);
    EXPECT_EQ(PlanLine("status play foo").Query, TRemoteQuery::Other);
    EXPECT_EQ(PlanLine("status foo").Query, TRemoteQuery::Other);

    EXPECT_EQ(PlanLine("record buffer").RecordTarget, TRemotePlan::TRecordTarget::Document);
    plan = PlanLine("record file \"Side A.mp3\"");
    EXPECT_EQ(plan.RecordTarget, TRemotePlan::TRecordTarget::File);
    EXPECT_EQ(plan.Text, "Side A.mp3") << "a quoted name keeps its case";
    // Without a file name, or with an unknown target, recording falls back to Last instead of
    // being refused.
    EXPECT_EQ(PlanLine("record file").RecordTarget, TRemotePlan::TRecordTarget::Last);
    EXPECT_EQ(PlanLine("record tape").RecordTarget, TRemotePlan::TRecordTarget::Last);
}

// More than ten tokens: the plan reads the first nine arguments and nothing beyond.
TEST(RemotePlan, FourteenTokensReadOnlyTheFirstTen)
{
    // The first four numbers are the geometry, so Height is 4; the surplus neither shifts them nor
    // causes a refusal.
    const TRemotePlan plan = PlanLine("show 1 2 3 4 5 6 7 8 9 10 11 12 13");
    EXPECT_EQ(plan.ShowKind, TRemoteShow::Geometry);
    EXPECT_EQ(plan.Height, 4);
    EXPECT_EQ(PlanLine("edit process fadein 50 log 1 2 3 4 5 6 7 8 9").Action, TRemoteAction::FadeIn);
}

}   // namespace
