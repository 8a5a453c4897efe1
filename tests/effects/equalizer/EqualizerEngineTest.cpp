/*
 * Runs the equalizer engine on test signals and compares the output with its reported delay and
 * its own curve. Through pushes a stereo signal through in blocks; ProbeDb uses it to measure the
 * gain of a sine, and CurveDb reads the gain the curve promises there. Through does not reset the
 * engine, so comparisons that need a clean start call ResetRealTime first.
 */
#include "effects/equalizer/EqualizerEngine.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int EngineRate = 44100;

TEqualizerCfg Gentle(int aMode, int aBits)
{
    TEqualizerCfg cfg;
    cfg.Mode = aMode;
    cfg.Bits = aBits;
    cfg.Range = 20;
    cfg.NumSlider = 5;
    cfg.Sliders = {{{0, -6}, {1000, 6}, {4000, -3}, {10000, 4}, {22050, 0}}};
    return cfg;
}

// aRight must be at least as long as aLeft. Blocks of 700 frames do not line up with the
// power-of-two sizes, so block edges fall at varying places.
std::vector<TStereoSample> Through(TEqualizerEngine& aEngine, const std::vector<float>& aLeft,
                                   const std::vector<float>& aRight)
{
    std::vector<TStereoSample> frames;
    for (size_t i = 0; i < aLeft.size(); ++i)
        frames.push_back({aLeft[i], aRight[i]});
    for (size_t at = 0; at < frames.size(); at += 700)
        aEngine.ProcessBlock(std::span(frames).subspan(at, std::min<size_t>(700, frames.size() - at)));
    return frames;
}

// The steady gain in dB of a sine at Hz on the left channel.
double ProbeDb(TEqualizerEngine& aEngine, double aHz)
{
    // The reset drops the previous probe's sound. Delay plus 8192 samples are then skipped so that
    // the fit sees a steady sine: with a delay of 4095, samples 12287 to 20478.
    aEngine.ResetRealTime();
    const int settle = aEngine.GetSampleDelay() + 8192;
    const std::vector<float> in = Sine(settle + 8192, aHz, EngineRate, 0.25);
    const std::vector<TStereoSample> out = Through(aEngine, in, in);
    std::vector<float> tail;
    for (size_t i = size_t(settle); i < out.size(); ++i)
        tail.push_back(out[i].Left);
    return 20 * std::log10(FitSine(tail, aHz, EngineRate).Amplitude / 0.25);
}

// The curve's value in dB at the frequency, between its two bins.
double CurveDb(const TEqualizerEngine& aEngine, double aHz)
{
    // Interpolates linear gains and converts to dB last. Among 2048 values 300 Hz falls at 27.86,
    // so bin 28 weighs 0.86. The frequency must stay below the last bin, as curve[low + 1] is
    // read.
    const std::span<const float> curve = aEngine.Curve();
    const double at = curve.size() * aHz / (EngineRate / 2.0);
    const size_t low = size_t(at);
    const double t = at - double(low);
    return 20 * std::log10(curve[low] * (1 - t) + curve[low + 1] * t);
}

// The delays expected below are 2 * 2048 - 1 = 4095 in Mode 1, and half the size less one in Mode
// 0: 512 / 2 - 1 = 255.
struct ModeCase {
    const char* Name;
    int Mode, Bits;
    int WantDelay;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.Name; }

class EqualizerEngineModes : public testing::TestWithParam<ModeCase> {};

// An impulse comes out exactly the reported delay later, and sine probes away from the corners
// take the curve's gain.
TEST_P(EqualizerEngineModes, ReportsItsRealDelayAndFollowsTheCurve)
{
    const ModeCase& c = GetParam();
    TEqualizerEngine engine;
    TEqualizerCfg flat = Gentle(c.Mode, c.Bits);
    for (TEqualizerPoint& p : flat.Sliders)
        p.Gain = 0;
    engine.SetCfg(flat);
    ASSERT_EQ(engine.GetSampleDelay(), c.WantDelay);
    // For a delay of 4095 this is 16381 samples, ample for a peak expected at 100 + 4095 = 4195.
    std::vector<float> impulse(size_t(3 * c.WantDelay + 4096), 0.0f);
    impulse[100] = 1.0f;
    const std::vector<TStereoSample> out = Through(engine, impulse, impulse);
    size_t peak = 0;
    for (size_t i = 0; i < out.size(); ++i)
        if (std::fabs(out[i].Left) > std::fabs(out[peak].Left))
            peak = i;
    EXPECT_EQ(int64_t(peak) - 100, c.WantDelay);
    EXPECT_NEAR(out[peak].Left, 1.0f, 0.02f);

    engine.SetCfg(Gentle(c.Mode, c.Bits));
    for (const double hz : {300.0, 700.0, 1500.0, 2500.0, 6000.0, 12000.0, 16000.0})
        EXPECT_NEAR(ProbeDb(engine, hz), CurveDb(engine, hz), 0.5) << hz << " Hz";
}

INSTANTIATE_TEST_SUITE_P(Table, EqualizerEngineModes,
                         testing::Values(ModeCase{"Transform2048", 1, 11, 4095}, ModeCase{"Convolution512", 0, 9, 255},
                                         ModeCase{"Convolution4096", 0, 12, 2047}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(EqualizerEngine, MonoCarriesTheLeftResultAndChannelsCanBeLeftOut)
{
    TEqualizerEngine engine;
    engine.SetCfg(Gentle(1, 10));
    engine.SetStereo(false);
    const std::vector<float> l = SeededNoise(8192, 1, 0.3f), r = SeededNoise(8192, 2, 0.3f);
    for (const TStereoSample& f : Through(engine, l, r))
        ASSERT_EQ(f.Left, f.Right);
    std::vector<float> mono = l;
    engine.ResetRealTime();
    engine.ProcessMonoBlock(mono);
    // The comma operator resets the engine before Through runs; otherwise the tail of the mono run
    // would sit in this result.
    const std::vector<TStereoSample> again = (engine.ResetRealTime(), Through(engine, l, r));
    for (size_t i = 0; i < mono.size(); ++i)
        ASSERT_EQ(mono[i], again[i].Left);

    // Only the right channel of a stereo selection: the left comes through unchanged, delayed.
    engine.SetStereo(true);
    engine.SetChannels(1, 1);
    const std::vector<TStereoSample> out = Through(engine, l, r);
    const size_t delay = size_t(engine.GetSampleDelay());
    // Output i carries input i - delay, so earlier outputs have no frame of this run to be
    // compared with.
    for (size_t i = delay; i < out.size(); ++i)
        ASSERT_NEAR(out[i].Left, l[i - delay], 1e-3);
}

}   // namespace
