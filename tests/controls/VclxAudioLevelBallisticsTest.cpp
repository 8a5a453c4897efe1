/*
 * Checks the arithmetic of a level meter without drawing anything. The PosCase table runs the free
 * function AudioLevelDBToPos, and the other tests drive a TVclxAudioLevelBallistics through
 * SetLevel, handing it the time in milliseconds. Nothing waits for a real clock: the difference
 * between the times passed decides how far level and peak move, so the spacing of the calls
 * matters.
 */
#include "controls/VclxAudioLevelBallistics.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <limits>

namespace {
struct PosCase {
    const char* Name;
    bool Quantise;
    double DB;
    int Length, LedSize, Expect;
};
void PrintTo(const PosCase& c, std::ostream* os) { *os << c.Name; }
// The suite shares its name with the function under test and hides it in this namespace, hence the
// :: in the call below.
class AudioLevelDBToPos : public testing::TestWithParam<PosCase> {};

TEST_P(AudioLevelDBToPos, MapsDBOntoTheBar)
{
    const PosCase& c = GetParam();
    EXPECT_EQ(::AudioLevelDBToPos(c.Quantise, c.DB, 40, c.Length, c.LedSize), c.Expect);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AudioLevelDBToPos,
    testing::Values(PosCase{"FullScaleFillsTheBar", false, 0, 200, 2, 200},
                    PosCase{"BottomOfTheRangeIsEmpty", false, -40, 200, 2, 0},
                    PosCase{"HalfTheRange", false, -20, 200, 2, 100},
                    PosCase{"QuantisedToWholeLeds", true, -20, 200, 2, 101},          // 200 - round(100 / 3) * 3
                    PosCase{"QuantisedBottomLightsNothing", true, -40, 200, 2, -1},   // 200 - 67 * 3
                    PosCase{"NoLedsMeansNoQuantising", true, -10, 200, 0, 150},
                    PosCase{"HalfRoundsToEvenDown", false, -2, 10, 2, 10},   // b = 0.5
                    PosCase{"HalfRoundsToEvenUp", false, -6, 10, 2, 8}),     // b = 1.5
    [](const auto& info) { return std::string(info.param.Name); });

TEST(AudioLevelBallistics, LevelsAreClampedIntoTheRange)
{
    TVclxAudioLevelBallistics b;
    EXPECT_FLOAT_EQ(b.MinLinear(), 0.01f);
    // 20 * log10(0.01) = -40, the bottom of the default range.
    b.SetLevel(0.01f, 1);
    EXPECT_FLOAT_EQ(b.CurrentDB(), -40.0f);
    b.SetLevel(-1.0f, 2);   // the sign is ignored
    EXPECT_FLOAT_EQ(b.CurrentDB(), 0.0f);
    // Back to the bottom first, or the 0 dB reached above would already satisfy the next check.
    b.Reset();
    b.SetLevel(2.0f, 1);   // counts as 1.0
    EXPECT_FLOAT_EQ(b.CurrentDB(), 0.0f);
    b.Reset();
    b.SetLevel(std::numeric_limits<float>::quiet_NaN(), 1);
    EXPECT_FLOAT_EQ(b.CurrentDB(), -40.0f);   // silence, not a stuck NaN
    b.SetLevel(1.0f, 2);
    EXPECT_FLOAT_EQ(b.CurrentDB(), 0.0f);
}

TEST(AudioLevelBallistics, DBRangeIsLimited)
{
    TVclxAudioLevelBallistics b;
    b.SetDBRange(2);
    EXPECT_EQ(b.DBRange(), 5);
    b.SetDBRange(5000);
    EXPECT_EQ(b.DBRange(), 1000);
    EXPECT_FLOAT_EQ(b.CurrentDB(), -1000.0f);
}

TEST(AudioLevelBallistics, WithoutAttackARiseShowsAtOnceAndDecayFallsTheRangeInItsTime)
{
    TVclxAudioLevelBallistics b;
    b.SetLevel(0.0f, 1);
    EXPECT_TRUE(b.SetLevel(1.0f, 2));
    EXPECT_FLOAT_EQ(b.CurrentDB(), 0.0f);
    // Fifty steps of 10 ms cover 500 ms. The default Decay takes 1000 ms for the 40 dB range, so a
    // step removes 0.4 dB; rounding adds up over the steps, hence EXPECT_NEAR.
    for (int k = 1; k <= 50; ++k)
        b.SetLevel(0.0f, 2 + 10 * k);
    EXPECT_NEAR(b.CurrentDB(), -20.0f, 1e-3);
    for (int k = 51; k <= 100; ++k)
        b.SetLevel(0.0f, 2 + 10 * k);
    EXPECT_NEAR(b.CurrentDB(), -40.0f, 1e-3);
    // Another 998 ms would take off almost 40 dB more, so only a limit at the bottom gives -40.
    b.SetLevel(0.0f, 2000);
    EXPECT_FLOAT_EQ(b.CurrentDB(), -40.0f);   // never below the range
}

TEST(AudioLevelBallistics, AttackRisesByItsStep)
{
    TVclxAudioLevelBallistics b;
    b.Attack = 100;   // 40 dB in 100 ms
    b.SetLevel(0.0f, 1);
    // 50 ms of the 100 ms Attack cover half of the 40 dB.
    b.SetLevel(1.0f, 51);
    EXPECT_FLOAT_EQ(b.CurrentDB(), -20.0f);
    b.SetLevel(1.0f, 101);
    EXPECT_FLOAT_EQ(b.CurrentDB(), 0.0f);
}

TEST(AudioLevelBallistics, APeakIsHeldThenFallsTheRangeInPeakDecay)
{
    TVclxAudioLevelBallistics b;
    b.SetLevel(1.0f, 1000);
    // The peak set at 1000 is held until 4000, then falls 40 dB in 8000 ms: -20 dB at 8000, -40 dB
    // at 12000.
    for (int t = 1010; t <= 4000; t += 10)
        b.SetLevel(0.0f, t);
    EXPECT_FLOAT_EQ(b.PeakDB(), 0.0f);
    EXPECT_TRUE(b.HasPeak());
    for (int t = 4010; t <= 8000; t += 10)
        b.SetLevel(0.0f, t);
    EXPECT_NEAR(b.PeakDB(), -20.0f, 1e-3);
    for (int t = 8010; t <= 12000; t += 10)
        b.SetLevel(0.0f, t);
    EXPECT_NEAR(b.PeakDB(), -40.0f, 1e-3);
    // One more step takes the peak past the bottom whatever rounding has added up, and there it
    // counts as gone.
    b.SetLevel(0.0f, 12010);
    EXPECT_FALSE(b.HasPeak());
}

TEST(AudioLevelBallistics, ZeroTimeConstantsFallAtOnceWithoutDividingByZero)
{
    TVclxAudioLevelBallistics b;
    b.Decay = 0;
    b.PeakDecay = 0;
    b.PeakHold = 0;
    b.SetLevel(1.0f, 1);
    b.SetLevel(0.0f, 2);
    EXPECT_FLOAT_EQ(b.CurrentDB(), -40.0f);
    EXPECT_FLOAT_EQ(b.PeakDB(), -40.0f);
    b.PeakDecay = -5;
    b.SetLevel(1.0f, 3);
    b.SetLevel(0.0f, 4);
    EXPECT_TRUE(std::isfinite(b.PeakDB()));
    EXPECT_FLOAT_EQ(b.PeakDB(), -40.0f);
}

TEST(AudioLevelBallistics, UpdatesCloserThan20MsRepaintOnlyOnARise)
{
    TVclxAudioLevelBallistics b;
    EXPECT_TRUE(b.SetLevel(0.5f, 100));
    b.MarkPainted(100);
    EXPECT_FALSE(b.SetLevel(0.4f, 110));   // falling, 10 ms later
    EXPECT_TRUE(b.SetLevel(0.9f, 115));    // rising
    b.MarkPainted(115);
    EXPECT_FALSE(b.SetLevel(0.9f, 125));   // level held, 10 ms later
    EXPECT_TRUE(b.SetLevel(0.9f, 135));    // 20 ms after the last paint
    // Time 90 lies 25 ms before the last paint, and the level is not rising either.
    EXPECT_FALSE(b.SetLevel(0.1f, 90));    // a clock going back never repaints
}
}   // namespace
