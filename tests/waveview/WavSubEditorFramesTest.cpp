#include "waveview/WavSubEditorFrames.h"

#include "samplestore/WavTmp.h"
#include "support/SignalLoader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

struct GridCase {
    const char* Name;
    int64_t Frame;
    double Rate;
    int Grid;
    int64_t Expected;
};

class GridSnap : public testing::TestWithParam<GridCase> {};

TEST_P(GridSnap, LandsOnTheGridPointAtOrBefore)
{
    const GridCase& c = GetParam();
    EXPECT_EQ(SnapToGrid(c.Frame, c.Rate, c.Grid), c.Expected);
}

// 75 points a second are one CD sector: 588 frames at 44.1 kHz, 640 at 48 kHz.
INSTANTIATE_TEST_SUITE_P(
    Table, GridSnap,
    testing::Values(GridCase{"NoGrid", 12345, 44100, 0, 12345}, GridCase{"NegativeGridIsNone", 12345, 44100, -5, 12345},
                    GridCase{"OnAPoint", 1176, 44100, 75, 1176}, GridCase{"JustBeforeAPoint", 1175, 44100, 75, 588},
                    GridCase{"Rate48k", 1279, 48000, 75, 640},
                    GridCase{"FractionalStep", 1000, 44100, 7, 0},   // 6300 frames a step
                    GridCase{"PastTwoToThe31", int64_t(3) << 31, 44100, 75, (int64_t(3) << 31) / 588 * 588}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

using TSignal = TSignalLoader::TFrameFunction;

// -0.05 .. +0.95 over 20,000 frames, exactly 0 at frame 1000.
float Ramp(int64_t i) { return float(i - 1000) / 20000.0f; }

struct QuietCase {
    const char* Name;
    TSignal Signal;
    bool Stereo;
    int64_t Click;
    int64_t Expected;
};

class QuietSnap : public testing::TestWithParam<QuietCase> {};

// At 44.1 kHz the search may look at 4,410 frames in all.
TEST_P(QuietSnap, FindsTheQuietestFrameBetweenTheNearestSignChanges)
{
    const QuietCase& c = GetParam();
    TSignalLoader loader(20000, 44100, c.Signal);
    TWavTmp store;
    ASSERT_TRUE(store.Open("", &loader, false));
    EXPECT_EQ(SnapToQuietFrame(store, c.Click, {20000, 44100, c.Stereo}), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, QuietSnap,
    testing::Values(QuietCase{"CrossingBehind",
                              [](int64_t i) {
                                  return TStereoSample{Ramp(i), Ramp(i)};
                              },
                              true, 1300, 1000},
                    // The crossing lies 9,000 frames back: the search gives up and keeps a tenth of a second each side.
                    QuietCase{"CrossingOutOfReach",
                              [](int64_t i) {
                                  return TStereoSample{Ramp(i), Ramp(i)};
                              },
                              true, 10000, 10000 - 4410},
                    // Silence has no sign change; of equal frames the first wins.
                    QuietCase{"SilenceTakesTheFirstFrame",
                              [](int64_t) {
                                  return TStereoSample{0, 0};
                              },
                              true, 10000, 10000 - 4410},
                    QuietCase{"NearTheStart",
                              [](int64_t) {
                                  return TStereoSample{0, 0};
                              },
                              true, 100, 0},
                    // The right channel is loud but for one frame at 1200, where both together are quietest.
                    QuietCase{"BothChannelsCount",
                              [](int64_t i) {
                                  return TStereoSample{Ramp(i), i == 1200 ? 0.0f : 0.9f};
                              },
                              true, 1300, 1200},
                    QuietCase{"MonoIgnoresTheRightChannel",
                              [](int64_t i) {
                                  return TStereoSample{Ramp(i), i == 1200 ? 0.0f : 0.9f};
                              },
                              false, 1300, 1000},
                    // Louder than 3 everywhere: no frame beats the starting best, the left bound is taken.
                    QuietCase{"NothingQuieterThanTheStart",
                              [](int64_t i) {
                                  return TStereoSample{i < 5000 ? -3.5f : 3.5f, 0.0f};
                              },
                              false, 5200, 4999}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST(QuietSnapBounds, FramesOutsideTheDocumentStayAsTheyAre)
{
    TSignalLoader loader(100, 44100, [](int64_t) { return TStereoSample{0.5f, 0.5f}; });
    TWavTmp store;
    ASSERT_TRUE(store.Open("", &loader, false));
    EXPECT_EQ(SnapToQuietFrame(store, 100, {100, 44100, true}), 100);
    EXPECT_EQ(SnapToQuietFrame(store, -1, {100, 44100, true}), -1);
    EXPECT_EQ(SnapToQuietFrame(store, 5, {0, 44100, true}), 5);
}

}   // namespace
