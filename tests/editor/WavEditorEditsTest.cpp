/*
 * Checks the arithmetic behind the editor's fades, silence, volume fields and filter blending
 * without opening a window. Fade gains and edge sizes are table-driven: each row becomes its own
 * named test. The blending tests work on a temporary frame store of their own, where the order is
 * fixed: save the edges, overwrite the range, then blend the saved frames back.
 */
#include "editor/WavEditorEdits.h"

#include "samplestore/WavTmp.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Start and Stop are both inside the range. Name becomes part of the test's name, so gtest needs
// it unique and free of spaces.
struct GainCase {
    const char* Name;
    int64_t Pos, Start, Stop;
    bool Log, Rising;
    double Expected;
};

class FadeGainAt : public testing::TestWithParam<GainCase> {};

TEST_P(FadeGainAt, FollowsTheCurve)
{
    const GainCase& c = GetParam();
    EXPECT_NEAR(FadeGain(c.Pos, c.Start, c.Stop, c.Log, c.Rising), c.Expected, 1e-12);
}

// The log curve fits (10^x - 1) / 9: halfway, x = 0.5 gives about 0.24, and x = 1 gives 1. With
// Start equal to Stop the position within the range would be 0 / 0, so the end value is expected.
INSTANTIATE_TEST_SUITE_P(Table, FadeGainAt,
                         testing::Values(GainCase{"BeforeTheRange", 9, 10, 20, false, true, 0},
                                         GainCase{"AfterTheRange", 21, 10, 20, false, false, 1},
                                         GainCase{"LinearHalfway", 15, 10, 20, false, true, 0.5},
                                         GainCase{"FallingHalfway", 15, 10, 20, false, false, 0.5},
                                         GainCase{"LogHalfway", 15, 10, 20, true, true, (3.1622776601683795 - 1) / 9},
                                         GainCase{"LogEnd", 20, 10, 20, true, true, 1},
                                         GainCase{"OneFrameRisingIsAtItsEnd", 10, 10, 10, false, true, 1},
                                         GainCase{"OneFrameFallingIsAtItsEnd", 10, 10, 10, false, false, 0}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST(SilenceFrame, NoiseStaysBelowMinus80Db)
{
    // -80 dB is an amplitude of 10^(-80/20) = 0.0001. The noise differs between calls, hence many
    // draws.
    for (int i = 0; i < 1000; ++i) {
        const TStereoSample stereo = SilenceFrame(true, true), mono = SilenceFrame(true, false);
        ASSERT_GE(stereo.Left, 0.0f);
        ASSERT_LE(stereo.Left, 0.0001f);
        ASSERT_LE(stereo.Right, 0.0001f);
        ASSERT_EQ(mono.Left, mono.Right);
    }
    const TStereoSample zero = SilenceFrame(false, true);
    EXPECT_EQ(zero.Left, 0.0f);
    EXPECT_EQ(zero.Right, 0.0f);
}

TEST(FadeVolume, ShownValuesComeBackAsTheirAmplitude)
{
    // Mode 0 shows percent and must return exactly; mode 1 shows decibels and may be off by a
    // thousandth plus one, so 33 at 32767. Zero has no logarithm, so the floor stands for it.
    for (int volume : {0, 1, 100, 16384, 32767}) {
        EXPECT_EQ(ShownToVolume(VolumeToShown(volume, 0), 0), volume) << volume;
        EXPECT_NEAR(ShownToVolume(VolumeToShown(volume, 1), 1), volume, volume / 1000 + 1) << volume;
    }
    EXPECT_EQ(VolumeToShown(0, 1), VolumeDbFloor);
    EXPECT_EQ(ShownToVolume(VolumeDbFloor, 1), 0);
    EXPECT_DOUBLE_EQ(VolumeToShown(32767, 0), 100);
}

// Which frames the edges of a filtered range keep, for a document of 1,000 frames.
struct EdgeCase {
    const char* Name;
    int64_t Start, Stop, Blend;
    size_t Head, Tail;
};

class FilterEdges : public testing::TestWithParam<EdgeCase> {};

TEST_P(FilterEdges, KeepWhatCanBeBlended)
{
    const EdgeCase& c = GetParam();
    TWavTmp store;
    ASSERT_TRUE(store.Open("", static_cast<TWavLoad*>(nullptr), false));
    const TFilterEdges edges = SaveFilterEdges(store, c.Start, c.Stop, 1000, c.Blend);
    EXPECT_EQ(edges.Head.size(), c.Head);
    EXPECT_EQ(edges.Tail.size(), c.Tail);
}

// The range 100..199 holds 100 frames, so a blend of 500 is cut to 50 a side. Two frames leave one
// a side, which blends nothing.
INSTANTIATE_TEST_SUITE_P(Table, FilterEdges,
                         testing::Values(EdgeCase{"Inside", 100, 499, 50, 50, 50},
                                         EdgeCase{"AtTheDocumentStart", 0, 499, 50, 0, 50},
                                         EdgeCase{"AtTheDocumentEnd", 100, 999, 50, 50, 0},
                                         EdgeCase{"LimitedToHalfTheRange", 100, 199, 500, 50, 50},
                                         EdgeCase{"OneFrameBlendsNothing", 100, 499, 1, 0, 0},
                                         EdgeCase{"TwoFrameRangeBlendsNothing", 100, 101, 50, 0, 0}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST(FilterEdges, BlendOnlyTheSelectedChannel)
{
    TWavTmp store;
    ASSERT_TRUE(store.Open("", static_cast<TWavLoad*>(nullptr), false));
    for (int64_t i = 0; i < 100; ++i)
        store.PutFrame(i, {1.0f, 1.0f});
    // Eleven frames make ten steps: frame 15 is 5/10 of the way from original 1 to filtered 0.
    const TFilterEdges edges = SaveFilterEdges(store, 10, 89, 100, 11);
    for (int64_t i = 10; i <= 89; ++i)
        store.PutFrame(i, {0.0f, 0.0f});   // the "filter"
    BlendFilterEdges(store, edges, {true, false});
    EXPECT_EQ(store.GetFrame(10).Left, 1.0f);   // the edge itself is as it was
    EXPECT_NEAR(store.GetFrame(15).Left, 0.5f, 1e-6);
    EXPECT_EQ(store.GetFrame(20).Left, 0.0f);   // fully filtered after the head
    EXPECT_NEAR(store.GetFrame(84).Left, 0.5f, 1e-6);
    EXPECT_EQ(store.GetFrame(89).Left, 1.0f);
    for (int64_t i = 10; i <= 89; ++i)
        ASSERT_EQ(store.GetFrame(i).Right, 0.0f) << i;
}

}   // namespace
