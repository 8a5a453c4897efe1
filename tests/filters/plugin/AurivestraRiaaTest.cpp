// The product's inverse RIAA and equalisation plug-in, loaded from the program's plug-in folder
// as the program loads it, measured against the published curves and against sox.
#include "filterengines/plugin/ArvFilterPluginEngine.h"

#include "filters/fftnoise/FFTNoiseTestDocument.h"
#include "foundation/ArvCfg.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>
#include <numeric>

namespace {

constexpr double Pi = std::numbers::pi;
constexpr int64_t ImpulseLength = 1 << 16;
constexpr float ImpulseHeight = 0.01f;

std::string RiaaPath() { return GetProgramPluginFolder() + "aurivestra_riaa/aurivestra_riaa.so"; }

struct TRiaa {
    TRiaa()
    {
        std::string why;
        EXPECT_TRUE(Engine.Load(TLoadedPlugins::Instance(), RiaaPath(), GetConfigFolder() + "riaa/riaa.ini", why))
            << why;
    }
    // Sets the parameters as the editor's pre-processing does before a step.
    void Step(int32_t aCurve, int32_t aLevelDb, bool aInverseRiaa, bool aRumble) const
    {
        Engine.SetParameter(-1, 0);
        Engine.SetParameter(11, aCurve);
        Engine.SetParameter(12, aLevelDb);
        Engine.SetParameter(13, aInverseRiaa ? 1 : 0);
        Engine.SetParameter(14, aRumble ? 1 : 0);
    }
    // The plug-in's answer to X in a mono document of Rate.
    std::vector<float> Through(const std::vector<float>& aX, int32_t aRate) const
    {
        TFFTNoiseTestDocument doc(aX);
        TStopAtSink sink;
        TFilterRun run(doc.Store(), {0, doc.Length() - 1}, {false, {true, true}}, sink);
        EXPECT_EQ(Engine.Run(run, aRate, false, doc.Length()), TTaskOutcome::Done);
        return doc.Channel(0);
    }
    TFilterPluginEngine Engine;
};

std::vector<float> Impulse()
{
    std::vector<float> x(ImpulseLength, 0.0f);
    x[0] = ImpulseHeight;
    return x;
}

// The gain in dB of an impulse response at Frequency (its transform at that one frequency).
double GainDb(const std::vector<float>& aResponse, double aFrequency, double aRate)
{
    std::complex<double> sum = 0;
    const std::complex<double> step = std::polar(1.0, -2 * Pi * aFrequency / aRate);
    std::complex<double> w = 1;
    for (const float v : aResponse) {
        sum += double(v) * w;
        w *= step;
    }
    return 20 * std::log10(std::abs(sum) / ImpulseHeight);
}

// 10 Hz to 20 kHz, ten points an octave.
std::vector<double> Frequencies()
{
    std::vector<double> f;
    for (double x = 10; x <= 20001; x *= std::pow(2.0, 0.1))
        f.push_back(std::min(x, 20000.0));
    return f;
}

// The published playback curve of time constants T1 (bass shelf), T2 (turnover) and T3 (treble
// roll-off, 0 for none), in dB at Frequency, 0 dB at 1 kHz.
double CurveDb(double aT1, double aT2, double aT3, double aFrequency)
{
    const auto h = [&](double f) {
        const std::complex<double> s(0, 2 * Pi * f);
        return std::abs((1.0 + s * aT2) / ((1.0 + s * aT1) * (1.0 + s * aT3)));
    };
    return 20 * std::log10(h(aFrequency) / h(1000));
}

double RiaaDb(double aFrequency) { return CurveDb(3180e-6, 318e-6, 75e-6, aFrequency); }

// 4th-order Butterworth high-pass at 15 Hz.
double RumbleDb(double aFrequency) { return -10 * std::log10(1 + std::pow(15 / aFrequency, 8)); }

struct ResponseCase {
    const char* Name;
    int32_t Rate;
    int32_t Curve;
    int32_t LevelDb;
    bool InverseRiaa;
    bool Rumble;
    double T1, T2, T3;   // the curve's time constants
};

class RiaaResponse : public testing::TestWithParam<ResponseCase> {};

// The inverse RIAA step gives the curve's playback equalisation; the equalisation step moves a
// transfer played with RIAA to the curve (its curve over RIAA's); the level shifts the whole
// response and the rumble filter takes out what lies below the music. Within 0.5 dB from 10 Hz
// to 20 kHz, or to just below half the rate.
TEST_P(RiaaResponse, FollowsThePublishedCurve)
{
    const ResponseCase& c = GetParam();
    const TRiaa riaa;
    riaa.Step(c.Curve, c.LevelDb, c.InverseRiaa, c.Rumble);
    const std::vector<float> h = riaa.Through(Impulse(), c.Rate);
    for (const double f : Frequencies()) {
        if (f > 0.45 * c.Rate)
            break;
        double expected = c.LevelDb + CurveDb(c.T1, c.T2, c.T3, f);
        if (!c.InverseRiaa)
            expected -= RiaaDb(f);
        if (c.Rumble)
            expected += RumbleDb(f);
        EXPECT_NEAR(GainDb(h, f, c.Rate), expected, 0.5) << f << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Curves, RiaaResponse,
    testing::Values(ResponseCase{"Riaa44100", 44100, 0, 0, true, false, 3180e-6, 318e-6, 75e-6},
                    ResponseCase{"Riaa48000", 48000, 0, 0, true, false, 3180e-6, 318e-6, 75e-6},
                    ResponseCase{"Riaa96000AtLevelMinus15", 96000, 0, -15, true, false, 3180e-6, 318e-6, 75e-6},
                    ResponseCase{"Riaa22050", 22050, 0, 0, true, false, 3180e-6, 318e-6, 75e-6},
                    ResponseCase{"ShelfAt100HzFromRaw", 44100, 1, 0, true, false, 1590e-6, 318e-6, 100e-6},
                    ResponseCase{"RiaaOverRiaaIsFlat", 44100, 0, -6, false, false, 3180e-6, 318e-6, 75e-6},
                    ResponseCase{"FlatTrebleOverRiaa", 48000, 7, 0, false, false, 3180e-6, 318e-6, 0},
                    ResponseCase{"RolloffOf100usOverRiaa", 44100, 2, 0, false, false, 3180e-6, 318e-6, 100e-6},
                    ResponseCase{"RumbleFilter", 44100, 0, 0, false, true, 3180e-6, 318e-6, 75e-6}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

std::string FloatBytes(const std::vector<float>& aX)
{
    std::string bytes(aX.size() * sizeof(float), '\0');
    std::memcpy(bytes.data(), aX.data(), bytes.size());
    return bytes;
}

// Against sox's RIAA playback equalisation on the same impulse. Sox puts its 0 dB a little off
// the published curve (about 0.2 dB low at 1 kHz at 44.1 kHz), so the two are compared with
// their mean level difference taken out.
TEST(RiaaAgainstSox, MatchesSoxRiaaWithinHalfADecibel)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const TRiaa riaa;
    const TTempDir dir;
    for (const int32_t rate : {44100, 48000, 96000}) {
        SCOPED_TRACE(rate);
        riaa.Step(0, 0, true, false);
        const std::vector<float> ours = riaa.Through(Impulse(), rate);
        WriteFileBytes(dir.File("impulse.f32"), FloatBytes(Impulse()));
        const TToolResult r = RunTool("sox", {"-t", "f32", "-r", std::to_string(rate), "-c", "1",
                                              dir.File("impulse.f32"), "-t", "f32", dir.File("sox.f32"), "riaa"});
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        const std::string bytes = ReadFileBytes(dir.File("sox.f32"));
        std::vector<float> theirs(bytes.size() / sizeof(float));
        std::memcpy(theirs.data(), bytes.data(), theirs.size() * sizeof(float));
        std::vector<double> diff;
        for (const double f : Frequencies())
            if (f >= 20)
                diff.push_back(GainDb(ours, f, rate) - GainDb(theirs, f, rate));
        const double mean = std::accumulate(diff.begin(), diff.end(), 0.0) / double(diff.size());
        EXPECT_NEAR(mean, 0, 0.5);
        for (const double d : diff)
            EXPECT_NEAR(d - mean, 0, 0.5);
    }
}

// What the editor's pre-processing reads: the version, and each curve's name and description
// character by character after choosing it.
TEST(RiaaParameters, VersionAndCurveTexts)
{
    const TRiaa riaa;
    EXPECT_EQ(riaa.Engine.VersionText(), "6.40");
    EXPECT_EQ(riaa.Engine.Samples(), TFilterPluginSamples::Float);
    const int32_t count = riaa.Engine.GetParameter(10);
    ASSERT_GE(count, 2);
    const auto text = [&](int32_t aFirst) {
        std::string s;
        for (int32_t i = aFirst; i < aFirst + 100; ++i) {
            const int32_t c = riaa.Engine.GetParameter(i);
            if (c == 0)
                break;
            s += char(c);
        }
        return s;
    };
    for (int32_t i = 0; i < count; ++i) {
        riaa.Engine.SetParameter(91, i);
        EXPECT_FALSE(text(100).empty()) << i;
        EXPECT_FALSE(text(200).empty()) << i;
    }
    riaa.Engine.SetParameter(91, 0);
    EXPECT_EQ(text(100), "RIAA");
    riaa.Engine.SetParameter(91, count);
    EXPECT_EQ(text(100), "");
}

}   // namespace
