/*
 * Measures the ten-band engine and its spline directly, with no window involved. Settings become a
 * response table in 10 Hz steps, the table becomes one gain per transform bin for the current
 * rate, and blocks are then filtered in place with a delay of two engine blocks. The tests check
 * each stage by itself and then the sound: sines are fitted for their gain, noise is compared with
 * its delayed input. The spline is held against an independent solver written here, and the
 * settings against a file with values out of range.
 */
#include "effects/equalizer10/Equalizer10Engine.h"

#include "foundation/CacheIniFile.h"
#include "support/Signals.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// 2 x 4096 = 8192 frames. Output frame i answers input frame i - Delay.
constexpr int Delay = 2 * TEqualizer10Engine::BlockSize;

// The left channel sets the length, so the right one must be at least as long.
std::vector<TStereoSample> StereoFrames(const std::vector<float>& aLeft, const std::vector<float>& aRight)
{
    std::vector<TStereoSample> frames;
    for (size_t i = 0; i < aLeft.size(); ++i)
        frames.push_back({aLeft[i], aRight[i]});
    return frames;
}

// A sine through the engine in stereo blocks of 1000 frames; its gain in dB once the delay and
// a block of start-up have passed.
double GainDb(TEqualizer10Engine& aEngine, double aFrequency, double aRate)
{
    // Four blocks follow the delay. The first is skipped as start-up, which leaves 12288 frames
    // for the fit.
    const int n = Delay + 4 * TEqualizer10Engine::BlockSize;
    const std::vector<float> in = Sine(n, aFrequency, aRate, 0.25);
    std::vector<TStereoSample> frames = StereoFrames(in, in);
    for (size_t at = 0; at < frames.size(); at += 1000)
        aEngine.ProcessBlock(std::span(frames).subspan(at, std::min<size_t>(1000, frames.size() - at)));
    std::vector<float> out;
    for (size_t i = Delay + TEqualizer10Engine::BlockSize; i < frames.size(); ++i)
        out.push_back(frames[i].Left);
    // The amplitude of 0.25 leaves headroom: raised by 12 dB, about 3.98 times, it peaks near
    // 0.995.
    return 20.0 * std::log10(FitSine(out, aFrequency, aRate).Amplitude / 0.25);
}

// A natural cubic spline solved the textbook way: the tridiagonal system for the second
// derivatives with zero ends, then the cubic of the interval.
double NaturalSpline(const std::vector<double>& x, const std::vector<double>& y, double at)
{
    const size_t n = x.size();
    // The first and last rows keep a diagonal of 1 and zeros elsewhere, which forces the second
    // derivative to zero at both ends.
    std::vector<double> sub(n, 0), diag(n, 1), sup(n, 0), rhs(n, 0);
    for (size_t i = 1; i + 1 < n; ++i) {
        // Each inner row makes the slopes of two neighbouring cubics meet at their knot. With
        // knots 1 apart the row reads 1/6, 2/3, 1/6.
        sub[i] = (x[i] - x[i - 1]) / 6;
        diag[i] = (x[i + 1] - x[i - 1]) / 3;
        sup[i] = (x[i + 1] - x[i]) / 6;
        rhs[i] = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
    }
    for (size_t i = 1; i < n; ++i) {   // elimination downwards
        const double m = sub[i] / diag[i - 1];
        diag[i] -= m * sup[i - 1];
        rhs[i] -= m * rhs[i - 1];
    }
    std::vector<double> m(n, 0);
    // The decrement inside the condition lets an unsigned index run from n - 1 down to 0 without
    // wrapping.
    for (size_t i = n; i-- > 0;)
        m[i] = (rhs[i] - (i + 1 < n ? sup[i] * m[i + 1] : 0)) / diag[i];
    size_t k = 0;
    // k stops at n - 2, so a point on the last knot is evaluated in the last interval and k + 1
    // stays inside the vectors.
    while (k + 2 < n && x[k + 1] <= at)
        ++k;
    const double h = x[k + 1] - x[k], a = (x[k + 1] - at) / h, b = (at - x[k]) / h;
    // a and b are the weights of the two knots and sum to 1. On a knot one is 1 and the other 0,
    // the cubic terms vanish and y itself remains.
    return a * y[k] + b * y[k + 1] + ((a * a * a - a) * m[k] + (b * b * b - b) * m[k + 1]) * h * h / 6;
}

}   // namespace

TEST(TEqualizer10Engine, FlatSettingsDelayTheInputByTwoBlocks)
{
    TEqualizer10Engine engine;
    for (const float g : engine.BinGains())
        ASSERT_NEAR(g, 1.0f, 1e-6f);
    EXPECT_EQ(engine.GetSampleDelay(), 8192);
    const std::vector<float> l = SeededNoise(Delay + 3 * 4096, 1, 0.5f), r = SeededNoise(Delay + 3 * 4096, 2, 0.5f);
    std::vector<TStereoSample> frames = StereoFrames(l, r);
    EXPECT_FALSE(engine.ProcessBlock(frames));
    double worst = 0;
    for (size_t i = Delay; i < frames.size(); ++i)
        worst = std::max({worst, std::fabs(double(frames[i].Left - l[i - Delay])),
                          std::fabs(double(frames[i].Right - r[i - Delay]))});
    // The transform's window departs from a perfect power sum by 1.5 / (2N): 0.5 x 1.8e-4 here.
    EXPECT_LT(worst, 1e-4);
    for (size_t i = 0; i < 4096; ++i)
        ASSERT_EQ(frames[i].Left, 0.0f) << "silence while the first block fills";
}

TEST(TEqualizer10Engine, ABandRaisedByTwelveDecibelsMeasuresSoAtItsFrequency)
{
    TEqualizer10Engine engine;
    TEqualizer10Settings settings;
    settings.Sliders[5] = 120;   // 1000 Hz
    engine.SetSettings(settings);
    EXPECT_DOUBLE_EQ(engine.BandGain(5), 12.0);
    // Band numbers outside 0 to 9 read as 0 dB.
    EXPECT_DOUBLE_EQ(engine.BandGain(-1), 0.0);
    EXPECT_DOUBLE_EQ(engine.BandGain(10), 0.0);
    // The table steps by 10 Hz, so index 100 is 1000 Hz, 80 is 800 Hz and 300 is 3000 Hz.
    EXPECT_NEAR(20 * std::log10(engine.Response()[100]), 12.0, 1e-4) << "1000 Hz in the table";
    EXPECT_NEAR(GainDb(engine, 1000, 44100), 12.0, 0.2);
    // The curve falls off smoothly: lower between the bands, about flat far away.
    const double at800 = 20 * std::log10(engine.Response()[80]);
    const double at3000 = 20 * std::log10(engine.Response()[300]);
    EXPECT_LT(at800, 12.0);
    EXPECT_LT(std::fabs(at3000), 1.0);
    // Empties the stream but keeps the settings, so the 100 Hz sine meets the same curve without
    // the tail of the 1 kHz one.
    engine.ResetRealTime();
    EXPECT_NEAR(GainDb(engine, 100, 44100), 20 * std::log10(engine.Response()[10]), 0.3);
}

TEST(TEqualizer10Engine, AnotherRateRemapsTheBinsAtOnce)
{
    TEqualizer10Engine engine;
    TEqualizer10Settings settings;
    settings.Sliders[5] = 120;
    settings.Volume = -60;
    engine.SetSettings(settings);
    // Half the rate spans 2048 bins. 1000 Hz falls on bin 93 at 44100 and on bin 85 at 48000; the
    // rate is read at each call, so the same expression follows the change.
    const auto binAt = [&](double aHz) { return size_t(std::lround(aHz / (engine.SampleRate() / 2.0) * 2048)); };
    // A volume of -60 is -6 dB, a factor of about 0.501 on every bin. With the band at +12 dB the
    // sine below should measure 6 dB.
    const float volume = float(std::pow(10.0, -6.0 / 20));
    EXPECT_NEAR(engine.BinGains()[binAt(1000)], engine.Response()[100] * volume, 0.02);
    engine.SetSampleRate(48000);
    EXPECT_NEAR(engine.BinGains()[binAt(1000)], engine.Response()[100] * volume, 0.02);
    EXPECT_NEAR(GainDb(engine, 1000, 48000), 6.0, 0.2);
    engine.SetSampleRate(192000);   // beyond the table: its last step holds
    for (const float g : engine.BinGains())
        ASSERT_TRUE(std::isfinite(g));
    EXPECT_FLOAT_EQ(engine.BinGains().back(), engine.Response().back() * volume);
}

TEST(TEqualizer10Engine, AMonoStreamCarriesTheLeftResultOnBothSides)
{
    TEqualizer10Engine engine;
    engine.SetStereo(false);
    // The channels carry different noise, so any of the right one leaking into the result would
    // break the comparison with l.
    const std::vector<float> l = SeededNoise(Delay + 4096, 3, 0.5f), r = SeededNoise(Delay + 4096, 4, 0.5f);
    std::vector<TStereoSample> frames = StereoFrames(l, r);
    engine.ProcessBlock(frames);
    for (size_t i = Delay; i < frames.size(); ++i) {
        ASSERT_EQ(frames[i].Left, frames[i].Right);
        ASSERT_NEAR(frames[i].Left, l[i - Delay], 1e-3);
    }
    // Without the reset the mono run would begin with the stereo run's tail, and its samples would
    // not line up with frames.
    engine.ResetRealTime();
    std::vector<float> mono = l;
    engine.ProcessMonoBlock(mono);
    for (size_t i = Delay; i < mono.size(); ++i)
        ASSERT_EQ(mono[i], frames[i].Left) << "the mono path gives the same samples";
}

TEST(TEqualizer10Spline, AgreesWithATextbookNaturalSpline)
{
    const std::vector<double> x{-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const std::vector<double> y{3, 6, 3, 0, -3, -5, -6, -3, 2, 6, 9, 10.5};
    const TEqualizer10Spline spline(x, y);
    // Steps of 0.37 land between the knots after the first point; the loop below covers the knots
    // themselves.
    for (double at = -1; at <= 10; at += 0.37)
        EXPECT_NEAR(spline.Evaluate(at), NaturalSpline(x, y, at), 1e-9) << at;
    for (size_t i = 0; i < x.size(); ++i)
        EXPECT_NEAR(spline.Evaluate(x[i]), y[i], 1e-12);
    // Two points are too few for a curve: the result at 0.5 is 0.0, not the 1.5 of a straight line
    // between them.
    EXPECT_EQ(TEqualizer10Spline(std::vector<double>{0, 1}, std::vector<double>{1, 2}).Evaluate(0.5), 0.0);
}

TEST(TEqualizer10Engine, SettingsAreReadWithinTheSlidersRange)
{
    TTempDir dir;
    const std::string file = dir.File("eq.ini");
    // 500 and -130 are held to 120 and -120, the unreadable x7 gives 0, and so do the sliders
    // absent from the file.
    WriteFileBytes(file, "[Equalizer10]\nSlider0=50\nSlider1=500\nSlider2=x7\nSlider3=-130\nVolume=-20\n");
    TCacheIniFile ini(file);
    const TEqualizer10Settings read = ReadEqualizer10Settings(ini, "Equalizer10");
    EXPECT_EQ(read.Sliders, (std::array<int, 10>{50, 120, 0, -120, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(read.Volume, -20);
    const TEqualizer10Settings preset = Equalizer10BuiltInPresets()[1].Settings;
    WriteEqualizer10Settings(ini, "Equalizer10.Mine", preset);
    ASSERT_TRUE(ini.UpdateFile());
    // A second ini object reads the file afresh, so this checks what UpdateFile wrote and not the
    // first object's cache.
    EXPECT_EQ(ReadEqualizer10Settings(TCacheIniFile(file), "Equalizer10.Mine"), preset);
    EXPECT_EQ(Equalizer10BuiltInPresets().size(), 8u);
}
