#include "filterengines/fftnoise/ArvFilterFFTNoiseEngine.h"

#include "filters/fftnoise/FFTNoiseTestDocument.h"
#include "foundation/CacheIniFile.h"
#include "dsp/ButterworthFilter.h"
#include "support/Noise.h"
#include "support/ScriptedErrors.h"
#include "support/SignalLoader.h"
#include "support/Signals.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

constexpr int FilterFFTNoiseEngineRate = 44100;
constexpr double ToneHz = 1000;
constexpr double ToneAmplitude = 0.5;
constexpr int64_t QuietFrames = 2 * FilterFFTNoiseEngineRate;   // noise alone at the start
constexpr int64_t FilterFFTNoiseEngineFrames = 8 * FilterFFTNoiseEngineRate;

// Broadband noise at the given SNR under a 1 kHz tone that starts after the quiet stretch.
std::vector<float> ToneOverNoise(bool aPink, double aSnrDb, uint32_t aSeed)
{
    const double noiseRms = ToneAmplitude / std::sqrt(2.0) / std::pow(10.0, aSnrDb / 20);
    std::vector<float> x = aPink ? PinkNoise(FilterFFTNoiseEngineFrames, aSeed, noiseRms)
                                 : SeededNoise(FilterFFTNoiseEngineFrames, aSeed, float(noiseRms * std::sqrt(3.0)));
    const std::vector<float> tone = Sine(FilterFFTNoiseEngineFrames, ToneHz, FilterFFTNoiseEngineRate, ToneAmplitude);
    for (int64_t i = QuietFrames; i < FilterFFTNoiseEngineFrames; ++i)
        x[size_t(i)] += tone[size_t(i)];
    return x;
}

// The settings for broadband noise well above the default noise limit: the whole band is
// profiled as it is (no straight-line low end, no protected low band).
TFFTNoiseSettings BroadbandSettings(int aReduction)
{
    TFFTNoiseSettings s;
    s.ReductionFactor = aReduction;
    s.LowpassEnabled = false;
    s.NoiseLimitEnabled = false;
    s.NoChangeLoFrequencyEnabled = false;
    s.InterpolateLoFrequency = false;
    return s;
}

// The tone stretch away from its start, where the tone sets in.
std::vector<float> ToneStretch(const std::vector<float>& aX)
{
    const int64_t from = QuietFrames + FilterFFTNoiseEngineRate / 2;
    return {aX.begin() + from, aX.end() - FilterFFTNoiseEngineRate / 4};
}

// One second of the quiet stretch above 200 Hz. Below that the quietest blocks of pink noise
// are those with the least low-frequency energy, so its lowest octaves are learned too low
// (hiss, which the filter is made for, has no such tilt).
std::vector<float> QuietAbove200Hz(const std::vector<float>& aX)
{
    TButterworthFilter highPass(true, FilterFFTNoiseEngineRate, 200);
    std::vector<float> y;
    for (int64_t i = 0; i < QuietFrames - FilterFFTNoiseEngineRate / 4; ++i) {
        const float v = highPass.Process(aX[size_t(i)]);
        if (i >= QuietFrames - FilterFFTNoiseEngineRate / 4 - FilterFFTNoiseEngineRate)
            y.push_back(v);
    }
    return y;
}

double DropDb(const std::vector<float>& aBefore, const std::vector<float>& aAfter)
{
    return 20 * std::log10(Rms(aBefore) / Rms(aAfter));
}

struct TQualityCase {
    const char* Name;
    bool Pink;
    int Reduction;
    double MinToneSnrGainDb;   // improvement of the tone's SNR where the tone plays
    double MinQuietDropDb;     // fall of the noise floor where the noise is alone
};
class FFTNoiseQuality : public testing::TestWithParam<TQualityCase> {};

}   // namespace

TEST_P(FFTNoiseQuality, LowersTheNoiseAndKeepsTheTone)
{
    const TQualityCase& c = GetParam();
    const std::array<std::vector<float>, 2> input{ToneOverNoise(c.Pink, 20, 1), ToneOverNoise(c.Pink, 20, 2)};
    TFFTNoiseTestDocument doc(input[0], input[1]);
    TFFTNoiseFilterEngine engine;
    engine.SetSampleRate(FilterFFTNoiseEngineRate);
    engine.SetSettings(BroadbandSettings(c.Reduction));
    engine.Profiler().SetSeed(5);
    TStopAtSink sink;
    TFilterRun run(doc.Store(), {0, FilterFFTNoiseEngineFrames - 1}, {}, sink);
    ASSERT_EQ(engine.Run(run), TTaskOutcome::Done);
    for (int ch = 0; ch < 2; ++ch) {
        const std::vector<float> output = doc.Channel(ch);
        const std::vector<float> before = ToneStretch(input[size_t(ch)]), after = ToneStretch(output);
        const double gain = 20 * std::log10(FitSine(after, ToneHz, FilterFFTNoiseEngineRate).Amplitude /
                                            FitSine(before, ToneHz, FilterFFTNoiseEngineRate).Amplitude);
        EXPECT_NEAR(gain, 0.0, 0.3) << "channel " << ch;
        EXPECT_GT(SineSnrDb(after, ToneHz, FilterFFTNoiseEngineRate) -
                      SineSnrDb(before, ToneHz, FilterFFTNoiseEngineRate),
                  c.MinToneSnrGainDb)
            << "channel " << ch;
        EXPECT_GT(DropDb(QuietAbove200Hz(input[size_t(ch)]), QuietAbove200Hz(output)), c.MinQuietDropDb)
            << "channel " << ch;
    }
}
INSTANTIATE_TEST_SUITE_P(Table, FFTNoiseQuality,
                         testing::Values(TQualityCase{"WhiteNoiseFullReduction", false, 100, 12, 30},
                                         TQualityCase{"WhiteNoiseGentleReduction", false, 50, 4, 5},
                                         TQualityCase{"PinkNoiseFullReduction", true, 100, 6, 20}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(FFTNoiseFilterEngine, ExtractionLeavesTheRemovedNoise)
{
    const std::vector<float> x = ToneOverNoise(false, 20, 3);
    TFFTNoiseTestDocument doc(x);
    TFFTNoiseFilterEngine engine;
    engine.SetSampleRate(FilterFFTNoiseEngineRate);
    TFFTNoiseSettings s = BroadbandSettings(100);
    s.ExtractNoise = true;
    engine.SetSettings(s);
    TStopAtSink sink;
    TFilterRun run(doc.Store(), {0, FilterFFTNoiseEngineFrames - 1}, {false, {true, true}}, sink);
    ASSERT_EQ(engine.Run(run), TTaskOutcome::Done);
    // What is left is the noise: no tone, and the level of the noise that was added.
    const std::vector<float> removed = ToneStretch(doc.Channel(0));
    EXPECT_LT(FitSine(removed, ToneHz, FilterFFTNoiseEngineRate).Amplitude, 0.05 * ToneAmplitude);
    const double noiseRms = ToneAmplitude / std::sqrt(2.0) / 10;
    EXPECT_NEAR(20 * std::log10(Rms(removed) / noiseRms), 0.0, 1.0);
    EXPECT_EQ(sink.Texts.back(), TFFTNoiseFilterEngine::TTexts().ProgressExtract);
}

TEST(FFTNoiseFilterEngine, CancelIsNeverDone)
{
    const std::vector<float> x = ToneOverNoise(false, 20, 4);
    const TFFTNoiseFilterEngine::TTexts texts;
    // While the profile is learned, and halfway through the pass.
    for (const std::string& phase : {texts.ProgressVolume, texts.ProgressReduce}) {
        TFFTNoiseTestDocument doc(x);
        TFFTNoiseFilterEngine engine;
        engine.SetSettings(BroadbandSettings(100));
        TStopAtSink sink(FilterFFTNoiseEngineFrames / 2, phase);
        TFilterRun run(doc.Store(), {0, FilterFFTNoiseEngineFrames - 1}, {}, sink);
        EXPECT_EQ(engine.Run(run), TTaskOutcome::Cancelled) << phase;
        EXPECT_EQ(run.Wrote(), phase == texts.ProgressReduce) << phase;
        EXPECT_EQ(doc.Channel(0, FilterFFTNoiseEngineFrames - FilterFFTNoiseEngineRate, FilterFFTNoiseEngineRate),
                  std::vector<float>(x.end() - FilterFFTNoiseEngineRate, x.end()))
            << phase;
    }
}

// The document reads from its file, which cannot be read from a frame on; the user answers the
// storage error with Abort, while the profile is learned or during the pass that follows. The
// run fails with the reason instead of learning or writing silence.
TEST(FFTNoiseFilterEngine, StoreAbortedInTheMiddleFailsTheRun)
{
    const std::vector<float> x = ToneOverNoise(false, 20, 4);
    for (const bool duringPass : {false, true}) {
        SCOPED_TRACE(duringPass ? "during the pass" : "while learning");
        TSignalLoader loader(FilterFFTNoiseEngineFrames, FilterFFTNoiseEngineRate, [&x](int64_t i) {
            return TStereoSample{x[size_t(i)], x[size_t(i)]};
        });
        TWavTmp store;
        ASSERT_TRUE(store.Open("", &loader, false));
        TScriptedErrors errors({TFatalErrorAnswer::Abort});
        TFFTNoiseFilterEngine engine;
        engine.SetSettings(BroadbandSettings(100));
        const TFrameRange whole{0, FilterFFTNoiseEngineFrames - 1};
        if (duringPass) {
            TStopAtSink learning;
            TFilterRun learn(store, whole, {}, learning);
            ASSERT_EQ(engine.ExtractProfile(learn), TTaskOutcome::Done);
            loader.FailFrom = 4 * 65536;   // past the blocks the cache still holds once the pass gets there
        } else {
            loader.FailFrom = 2 * 65536;
        }
        TStopAtSink sink;
        TFilterRun run(store, whole, {}, sink);
        const TTaskResult r = duringPass ? engine.Reduce(run) : engine.Run(run);
        EXPECT_EQ(r, TTaskOutcome::Failed);
        EXPECT_EQ(r.Reason(), WavTmpAbortedReason);
        EXPECT_EQ(run.Wrote(), duringPass);
        EXPECT_EQ(errors.Asked.size(), 1u);
        EXPECT_LT(sink.Furthest, loader.FailFrom + 8192);   // it stopped after the block that failed
    }
}

TEST(FFTNoiseFilterEngine, RangeShorterThanTwoBlocksFailsWithoutWriting)
{
    TFFTNoiseFilterEngine engine;
    engine.SetSampleRate(FilterFFTNoiseEngineRate);
    ASSERT_EQ(engine.MdctSize(), 2048);
    const std::vector<float> x = SeededNoise(3 * 2048, 6, 0.1f);
    TFFTNoiseTestDocument doc(x);
    TStopAtSink sink;
    TFilterRun shortRun(doc.Store(), {100, 100 + 2 * 2048 - 2}, {}, sink);
    EXPECT_EQ(engine.Run(shortRun), TTaskOutcome::Failed);
    EXPECT_FALSE(shortRun.Wrote());
    EXPECT_TRUE(sink.Texts.empty());
    TFilterRun enough(doc.Store(), {100, 100 + 2 * 2048 - 1}, {}, sink);
    EXPECT_EQ(engine.Run(enough), TTaskOutcome::Done);
}

namespace {

// Noise alone, at a level the profile finds Db above the noise limit: the amplitude comes from
// what the profiler learns from a first look at a test level.
std::vector<float> NoiseRelativeToTheLimit(const TFFTNoiseSettings& aSettings, double aDb)
{
    constexpr float TestAmplitude = 0.01f;
    TFFTNoiseTestDocument doc(SeededNoise(FilterFFTNoiseEngineFrames / 2, 11, TestAmplitude));
    TFFTNoiseFilterEngine engine;
    engine.SetSampleRate(FilterFFTNoiseEngineRate);
    engine.SetSettings(aSettings);
    TStopAtSink sink;
    TFilterRun run(doc.Store(), {0, doc.Length() - 1}, {false, {true, true}}, sink);
    EXPECT_EQ(engine.ExtractProfile(run), TTaskOutcome::Done);
    const TFFTNoiseProfiler& p = engine.Profiler();
    const double limit = p.ScaleDown(std::pow(10.0, aSettings.NoiseLimit / 20.0));
    const double amplitude = TestAmplitude * limit / p.ProfileMean(0) * std::pow(10.0, aDb / 20);
    return SeededNoise(FilterFFTNoiseEngineFrames / 2, 12, float(amplitude));
}

// What the filter takes away from noise alone, as an RMS away from the ends of the range.
double RemovedRms(const TFFTNoiseSettings& aSettings, const std::vector<float>& aNoise)
{
    TFFTNoiseTestDocument doc(aNoise);
    TFFTNoiseFilterEngine engine;
    engine.SetSampleRate(FilterFFTNoiseEngineRate);
    engine.SetSettings(aSettings);
    engine.Profiler().SetSeed(5);
    TStopAtSink sink;
    TFilterRun run(doc.Store(), {0, doc.Length() - 1}, {false, {true, true}}, sink);
    EXPECT_EQ(engine.Run(run), TTaskOutcome::Done);
    const std::vector<float> out = doc.Channel(0);
    std::vector<float> removed;
    for (size_t i = FilterFFTNoiseEngineRate / 4; i + FilterFFTNoiseEngineRate / 4 < out.size(); ++i)
        removed.push_back(aNoise[i] - out[i]);
    return Rms(removed);
}

}   // namespace

// The dynamic floor follows the level of the noise only up to the limit, so louder noise never
// gets a smaller subtraction than noise at the limit.
TEST(FFTNoiseFilterEngine, NoiseAboveTheLimitIsRemovedAtLeastAsMuchAsAtTheLimit)
{
    TFFTNoiseSettings s = BroadbandSettings(100);
    s.NoiseLimitEnabled = true;
    s.NoiseLimit = -30;
    s.DynamicFloorEnabled = true;
    s.DynamicFloor = 1;
    const double atLimit = RemovedRms(s, NoiseRelativeToTheLimit(s, 0));
    const double above = RemovedRms(s, NoiseRelativeToTheLimit(s, 10));
    ASSERT_GT(atLimit, 0.0);
    EXPECT_GE(above, atLimit) << "removed at the limit " << atLimit << ", 10 dB above it " << above;
}

TEST(FFTNoiseFilterEngine, AutoSizeFollowsTheRate)
{
    const std::pair<int, int> table[] = {{8000, 1024},  {25000, 1024}, {32000, 2048}, {48000, 2048},
                                         {50001, 4096}, {96000, 4096}, {100001, 8192}};
    TFFTNoiseFilterEngine engine;
    for (const auto& [rate, size] : table) {
        engine.SetSampleRate(rate);
        EXPECT_EQ(engine.MdctSize(), size) << rate;
        EXPECT_EQ(engine.Profiler().GetSize(), size) << rate;
    }
    TFFTNoiseSettings s;
    s.Size = 512;
    engine.SetSettings(s);
    EXPECT_EQ(engine.MdctSize(), 512);
    EXPECT_EQ(engine.MinimumFrames(), 1024);
}

namespace {

class FFTNoiseSettingsFile : public testing::Test {
protected:
    static constexpr const char* Section = "FFTNoiseFilter";
    static constexpr int Version = 610;
    TFFTNoiseSettings Read(const std::vector<std::pair<std::string, std::string>>& aKeys)
    {
        TCacheIniFile ini(dir.File("settings.ini"));
        ini.EraseSection(Section);
        for (const auto& [key, value] : aKeys)
            ini.WriteString(Section, key, value);
        return ReadFFTNoiseSettings(ini, Section, Version);
    }
    TTempDir dir;
};

}   // namespace

TEST_F(FFTNoiseSettingsFile, RoundTripKeepsEveryValue)
{
    TFFTNoiseSettings s;
    s.ReductionFactor = 130;
    s.Size = 4096;
    s.Lowpass = 12;
    s.NoiseLimitEnabled = false;
    s.NoiseMinimum = -120;
    s.Notch = true;
    s.NotchLoFrequency = 57;
    s.NotchHiFrequency = 63;
    s.ProfileLoFrequency = 3000;
    s.ExtractNoise = true;
    s.Query = true;
    TCacheIniFile ini(dir.File("settings.ini"));
    WriteFFTNoiseSettings(ini, Section, s, Version);
    EXPECT_EQ(ini.ReadInteger(Section, "Version", 0), Version);
    EXPECT_EQ(ReadFFTNoiseSettings(ini, Section, Version), s);
}

TEST_F(FFTNoiseSettingsFile, OlderOrMissingVersionStartsWithAutoSizeAndNoLowPass)
{
    const std::vector<std::pair<std::string, std::string>> keys = {{"Size", "4096"}, {"LowpassEnabled", "1"}};
    for (const char* version : {"", "609"}) {
        auto withVersion = keys;
        if (*version)
            withVersion.push_back({"Version", version});
        const TFFTNoiseSettings s = Read(withVersion);
        EXPECT_EQ(s.Size, 0) << version;
        EXPECT_FALSE(s.LowpassEnabled) << version;
    }
    auto current = keys;
    current.push_back({"Version", "610"});
    const TFFTNoiseSettings s = Read(current);
    EXPECT_EQ(s.Size, 4096);
    EXPECT_TRUE(s.LowpassEnabled);
}

TEST_F(FFTNoiseSettingsFile, ValuesAreTakenIntoWhatTheControlsOffer)
{
    struct TCase {
        const char* Key;
        const char* Stored;
        int TFFTNoiseSettings::*Field;
        int Expected;
    };
    const TCase table[] = {
        {"Size", "3000", &TFFTNoiseSettings::Size, 1024},   // not offered: 1024
        {"Size", "100", &TFFTNoiseSettings::Size, 512},
        {"Size", "65536", &TFFTNoiseSettings::Size, 8192},
        {"ReductionFactor", "abc", &TFFTNoiseSettings::ReductionFactor, 100},
        {"ReductionFactor", "400", &TFFTNoiseSettings::ReductionFactor, 150},
        {"NoiseMinimum", "-300", &TFFTNoiseSettings::NoiseMinimum, -150},
        {"ProfileHiFrequency", "4000", &TFFTNoiseSettings::ProfileHiFrequency, 5100},   // above the lower one
        // The window shows these in tenths of a kHz.
        {"ProfileLoFrequency", "5049", &TFFTNoiseSettings::ProfileLoFrequency, 5000},
        {"ProfileHiFrequency", "12351", &TFFTNoiseSettings::ProfileHiFrequency, 12400},
        {"NoChangeLoFrequency", "1234", &TFFTNoiseSettings::NoChangeLoFrequency, 1200},
        {"InterpolationFrequency", "4360", &TFFTNoiseSettings::InterpolationFrequency, 4400},
    };
    for (const TCase& c : table) {
        const TFFTNoiseSettings s = Read({{c.Key, c.Stored}, {"Version", "610"}});
        EXPECT_EQ(s.*c.Field, c.Expected) << c.Key << "=" << c.Stored;
    }
}

TEST(FFTNoisePresets, HoldNoVersionSoTheLowPassStaysOff)
{
    TTempDir dir;
    for (const TFFTNoisePreset& preset : FFTNoisePresets) {
        TCacheIniFile ini(dir.File(preset.Key + ".ini"));
        for (const auto& [key, value] : preset.Values)
            ini.WriteString(preset.Key, key, value);
        EXPECT_FALSE(ini.ValueExists(preset.Key, "Version"));
        const TFFTNoiseSettings s = ReadFFTNoiseSettings(ini, preset.Key, 610);
        EXPECT_FALSE(s.LowpassEnabled) << preset.Key;
        EXPECT_EQ(s.Size, 0) << preset.Key;
    }
    const TFFTNoisePreset& gramophone = FFTNoisePresets[0];
    ASSERT_EQ(gramophone.Key, "PresetGrammophone");
    TCacheIniFile ini(dir.File("g.ini"));
    for (const auto& [key, value] : gramophone.Values)
        ini.WriteString("G", key, value);
    const TFFTNoiseSettings g = ReadFFTNoiseSettings(ini, "G", 610);
    EXPECT_EQ(g.Lowpass, 8);
    EXPECT_EQ(g.NoiseLimit, -10);
    EXPECT_EQ(g.RumblingFrequency, 150);
    EXPECT_TRUE(g.Rumbling);
    EXPECT_EQ(g.ProfileHiFrequency, 6000);
}
