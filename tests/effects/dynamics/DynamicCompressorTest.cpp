/*
 * Drives TDynamicCompressor directly, with no form or document, and checks its delay, static
 * levels, block processing, settings and envelope follower. Most inputs are seeded noise compared
 * exactly with a delayed copy or a second engine; levels are measured on steady tones after the
 * gain has settled. An engine carries its delay lines and follower from one call to the next, so
 * tests that compare runs reset it or make a new one.
 */
#include "effects/dynamics/DynamicCompressor.h"

#include "foundation/CacheIniFile.h"
#include "support/Signals.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

namespace {

TDynamicSettings Curve(int aIndex)
{
    TDynamicSettings s;
    s.Index = aIndex;
    s.Points = DynamicBuiltInCurve(aIndex);
    return s;
}

// The peak in dBFS of the last half second of a 1 kHz tone of Level dBFS through the compressor.
double SteadyPeakDb(TDynamicCompressor& aCompressor, double aLevelDb)
{
    // Without the reset the envelope of the tone measured before would run on into this one. The
    // tone lasts two seconds and only the second of them is measured, after the gain has settled.
    aCompressor.ResetRealTime();
    const std::vector<float> tone = Sine(44100 * 2, 1000, 44100, std::pow(10.0, aLevelDb / 20));
    double peak = 0;
    for (size_t i = 0; i < tone.size(); ++i) {
        TStereoSample f{tone[i], tone[i]};
        aCompressor.ProcessFrame(f);
        if (i >= tone.size() / 2)
            peak = std::max(peak, double(std::fabs(f.Left)));
    }
    return 20 * std::log10(peak);
}

}   // namespace

TEST(DynamicCompressor, TheIdentityCurveDelaysTheInputBitForBit)
{
    TDynamicCompressor compressor;
    compressor.SetSettings(Curve(0));
    EXPECT_EQ(compressor.GetSampleDelay(), 219) << "220 entries at 5 ms: the oldest is 219 frames old";
    const std::vector<float> l = SeededNoise(5000, 1, 0.8f), r = SeededNoise(5000, 2, 0.8f);
    for (size_t i = 0; i < l.size(); ++i) {
        TStereoSample f{l[i], r[i]};
        compressor.ProcessFrame(f);
        // The first 219 outputs come before the first input frame emerges, so they are not
        // compared.
        if (i >= 219) {
            ASSERT_EQ(f.Left, l[i - 219]) << i;
            ASSERT_EQ(f.Right, r[i - 219]) << i;
        }
    }
    TDynamicSettings slower = Curve(0);
    slower.Attack = 10;
    compressor.SetSettings(slower);
    // 10 ms at 44100 Hz are 441 entries, and the oldest is 440 frames old. The engine has already
    // run, so this also shows that new settings change the delay.
    EXPECT_EQ(compressor.GetSampleDelay(), 440);
}

TEST(DynamicCompressor, StaticCurvesHoldTheirLevels)
{
    TDynamicCompressor compressor;
    compressor.SetSettings(Curve(6));   // compress 1:2: 40 dB down comes out 23 dB down
    EXPECT_NEAR(SteadyPeakDb(compressor, -40), -23, 0.5);
    EXPECT_NEAR(SteadyPeakDb(compressor, -20), -13, 0.5);
    compressor.SetSettings(Curve(9));   // everything at -10 dB
    for (const double level : {-60.0, -30.0, -6.0})
        EXPECT_NEAR(SteadyPeakDb(compressor, level), -10, 0.5) << level;
    // The curve works in dB below full scale, as positive numbers: 20 down goes in and 10 down
    // comes out.
    EXPECT_EQ(compressor.CurveOut(20), 10.0f);
    compressor.SetSettings(Curve(0));
    EXPECT_NEAR(AttenuationDb(0), 90.31, 0.01);
    // The identity would give 90.31 if it ran on; past its last point the output is held at 90.
    EXPECT_EQ(compressor.CurveOut(AttenuationDb(0)), 90.0f) << "silence lies beyond the curve's last point";
}

TEST(DynamicCompressor, AMonoBlockCarriesTheLeftResultAndKeepsStereo)
{
    TDynamicCompressor compressor;
    compressor.SetSettings(Curve(7));
    std::vector<float> mono = SeededNoise(3000, 3, 0.5f);
    compressor.ProcessMonoBlock(mono);
    // The block was handled as mono, yet the caller's Stereo setting must be unchanged afterwards.
    EXPECT_TRUE(compressor.Stereo);
    compressor.ResetRealTime();
    compressor.SetSettings(Curve(7));   // fresh delay lines
    compressor.Stereo = false;
    const std::vector<float> in = SeededNoise(3000, 3, 0.5f);
    for (size_t i = 0; i < in.size(); ++i) {
        // The right input is a constant that the left noise never reaches, so equal outputs show
        // that the left result replaced it.
        TStereoSample f{in[i], -1.0f};
        compressor.ProcessFrame(f);
        ASSERT_EQ(f.Left, f.Right);
    }
}

// The block loop works out a run's gains together; wherever the blocks end, in stereo with one
// channel chosen and in mono, the result is the frame-by-frame one, sample for sample.
TEST(DynamicCompressor, BlocksOfAnyLengthGiveTheFramesResult)
{
    const std::vector<float> l = SeededNoise(20000, 4, 0.9f), r = SeededNoise(20000, 5, 0.2f);
    for (const bool stereo : {true, false}) {
        const auto engine = [stereo] {
            auto c = std::make_unique<TDynamicCompressor>();
            c->SetSettings(Curve(6));
            c->Stereo = stereo;
            // In stereo only the right channel is chosen, so the left must come out the same from
            // both paths too.
            c->SetChannels(stereo ? 1 : 0, 1);
            return c;
        };
        const std::unique_ptr<TDynamicCompressor> byFrame = engine();
        std::vector<TStereoSample> expected = StereoFrames(l, r);
        for (TStereoSample& f : expected)
            byFrame->ProcessFrame(f);
        // Single frames, the lengths on both sides of 256, and a long block. None but 1 divides
        // 20000, so the others also end on a shorter block: 256 leaves 32 frames.
        for (const size_t length : {1u, 255u, 256u, 257u, 4096u}) {
            const std::unique_ptr<TDynamicCompressor> c = engine();
            std::vector<TStereoSample> frames = StereoFrames(l, r);
            ProcessInBlocks(frames, length, [&c](std::span<TStereoSample> aBlock) { c->ProcessBlock(aBlock); });
            EXPECT_EQ(DifferingFrames(frames, expected), 0u)
                << "blocks of " << length << (stereo ? " in stereo" : " in mono");
            // Equal output is not enough: the follower must also end at the same level, or the
            // next block would start differently.
            EXPECT_EQ(c->Level(), byFrame->Level());
        }
    }
}

TEST(DynamicCompressor, SettingsAreHeldToTheirRangesAndAUserCurveMustRise)
{
    TTempDir dir;
    const std::string file = dir.File("dyn.ini");
    WriteFileBytes(file, "[DynamicCompressor]\nAttack=0\nSustain=500\nDecay=5\nIndex=1\n"
                         "Inp01=0\nOut01=5\nInp02=20\nOut02=15\nInp03=15\n"
                         "[Broken]\nIndex=12\n");
    TCacheIniFile ini(file);
    // Values out of range go to the nearest limit: Attack 0 becomes 1, Sustain 500 is read as a
    // Hold of 100, and Decay 5 becomes 10. A curve that falls is dropped whole, its two good
    // points included.
    const TDynamicSettings read = ReadDynamicSettings(ini, "DynamicCompressor", Curve(0));
    EXPECT_EQ(read.Attack, 1);
    EXPECT_EQ(read.Hold, 100);
    EXPECT_EQ(read.Decay, 10);
    EXPECT_EQ(read.Index, 1);
    EXPECT_EQ(read.Points, DynamicBuiltInCurve(0)) << "In falls from point 2 to 3: the identity";
    EXPECT_EQ(ReadDynamicSettings(ini, "Broken", Curve(0)).Index, 9);

    TDynamicSettings user = Curve(1);
    // Index 1 takes its points from the file, so one point is moved off the built-in curve to show
    // that the stored values come back.
    user.Points = DynamicBuiltInCurve(6);
    user.Points[3] = {31, 12};
    WriteDynamicSettings(ini, "DynamicCompressor.Mine", user);
    ASSERT_TRUE(ini.UpdateFile());
    // A new ini object reads from the disk, not from the cache that was just written.
    TDynamicSettings back = ReadDynamicSettings(TCacheIniFile(file), "DynamicCompressor.Mine", Curve(0));
    EXPECT_EQ(back.Points[3], (TDynamicPoint{31, 12}));
    EXPECT_EQ(back.Points[4].Out, 23.0f);
}

// After about 13.5 hours of a level that does not rise the hold counter reaches its limit; the
// follower must still let the level fall as it did in the first second.
TEST(DynamicCompressor, AFollowerHeldForHoursStillDecays)
{
    TDynamicCompressor compressor;
    compressor.SetSettings(Curve(0));
    // Two counts below the limit, so the 4410 quieter frames that follow, 100 ms, carry the
    // counter up to it. A plain signed increment would overflow there.
    compressor.SetFollower({0.5f, std::numeric_limits<int32_t>::max() - 2});
    const float held = compressor.Follower().Envelope;
    for (int i = 0; i < 4410; ++i) {
        TStereoSample f{0.01f, 0.01f};
        compressor.ProcessFrame(f);
    }
    const TDynamicCompressor::TFollower after = compressor.Follower();
    EXPECT_LT(after.Envelope, held / 2) << "100 ms after the hold the level has fallen";
    EXPECT_GT(after.HoldCount, 0) << "the count stays held, it does not wrap";
}
