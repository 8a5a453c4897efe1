/*
 * Tests the vibrato and tremolo engine alone, in an offline run, in its settings window and as a
 * live effect. The engine tests set the settings and rate, call Setup, process a known signal and
 * compare it with a formula or with ffmpeg. The window tests share one configuration file, which
 * is where stored settings reach a new form, so they write it before the form or the rack window
 * is built. Depth and period come up in two units: the settings hold tenths of a percent for the
 * vibrato and milliseconds, the controls show percent and hertz.
 */
#include "effects/vibrato/ArvFilterVibratoTremolo.h"

#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"
#include "controls/VclxSpinEdit.h"
#include "controls/VclxSpinEditDouble.h"
#include "effects/rack/ArvMainEffects.h"
#include "filters/catalogue/EffectRegistry.h"
#include "filters/fftnoise/FFTNoiseTestDocument.h"
#include "foundation/ArvCfg.h"
#include "foundation/CacheIniFile.h"
#include "platform/IniFile.h"
#include "support/EditedLive.h"
#include "support/FloatWav.h"
#include "support/Signals.h"
#include "support/TestEnv.h"
#include "support/Tools.h"
#include "support/TxrCoverage.h"

#include <QCheckBox>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <numbers>
#include <vector>

namespace {

// These calls run while the program's static objects are set up, before a test starts; the
// constants only give them a place to run.
const bool vibratoKeys =
    RegisterTxrKeys("arvfiltervibratotremolo.txr",
                    {"Processing", "PresetVibratoSmall", "PresetVibratoMedium", "PresetVibratoBig",
                     "PresetVibratoCrazy", "PresetVibratoTremoloSmall", "PresetVibratoTremoloBig",
                     "PresetVibratoTremoloMedium", "PresetTremoloSmall", "PresetTremoloMedium", "PresetTremoloBig"});
const bool vibratoWindow =
    RegisterTxrWindow("TVibratoTremoloFilterForm", [] { return std::make_unique<TVibratoTremoloFilterForm>(nullptr); });

constexpr int VibratoRate = 44100;
// The default vibrato (2.0 % every 333 ms) at 44.1 kHz.
constexpr int VibratoPeriodFrames = 14685;
// Rate times period in seconds gives 14685.3 frames; a tenth of that times 1 - 1/1.02 is about
// 28.79 frames, the furthest the reading point moves to either side.
constexpr double VibratoA = 44100 * 0.333 * 0.1 * (1 - 1 / 1.02);

// Depth in percent and period in milliseconds: (100, 200) fades to nothing five times a second,
// every 8820 frames at 44.1 kHz. The vibrato has to be switched off by hand because it is on by
// default.
TVibratoTremoloSettings TremoloOnly(int aDepth, int aPeriod)
{
    TVibratoTremoloSettings s;
    s.Vibrato = false;
    s.Tremolo = true;
    s.TremoloDepth = aDepth;
    s.TremoloPeriod = aPeriod;
    return s;
}

// Call it before building a form that should read these values. The ASSERT leaves only this
// helper, so after a failed write the calling test goes on.
void StoreVibratoSettings(const TVibratoTremoloSettings& aSettings)
{
    TCacheIniFile ini(ConfigFileName());
    WriteVibratoTremoloSettings(ini, "VibratoTremoloFilter", aSettings);
    ASSERT_TRUE(ini.UpdateFile());
}

// The frequency of every cycle between upward zero crossings, placed at its middle (in frames).
struct TCycles {
    // Parallel lists: At[k] is the middle of the cycle whose frequency is Hz[k].
    std::vector<double> At, Hz;
};
TCycles CycleFrequencies(const std::vector<float>& aX, size_t aFrom)
{
    TCycles c;
    // Negative until a crossing has been found; the first one only starts a cycle, so n crossings
    // give n - 1 entries.
    double last = -1;
    for (size_t i = aFrom + 1; i < aX.size(); ++i) {
        // Strictly below zero and then at or above it, so a sample of exactly zero is counted once
        // and the divisor below cannot be zero.
        if (aX[i - 1] < 0 && aX[i] >= 0) {
            // The crossing is placed between the frames by a straight line: -0.1 at frame 99 and
            // 0.3 at frame 100 give 99.25. Whole frames would be too coarse, as a 1 kHz cycle is
            // only 44.1 frames long.
            const double t = double(i - 1) + aX[i - 1] / (aX[i - 1] - aX[i]);
            if (last >= 0) {
                c.At.push_back((t + last) / 2);
                c.Hz.push_back(VibratoRate / (t - last));
            }
            last = t;
        }
    }
    return c;
}

// Removes the configuration file before and after each test, so that settings stored by one test
// do not reach the next one.
struct VibratoForm : testing::Test {
    VibratoForm() { std::filesystem::remove(ConfigFileName()); }
    ~VibratoForm() override { std::filesystem::remove(ConfigFileName()); }
};

// The figures of the default vibrato at 44.1 kHz, and settings that switch the delay off.
TEST(VibratoTremolo, SetupGivesTheDelayLineOfTheDepthAndPeriod)
{
    struct TCase {
        bool Vibrato;
        int Depth, Period, Rate;
        double A;
        int Size, Centre, Delay;
    };
    // In the rows that have a delay line, Centre is half of Size and Delay is Centre less three:
    // 66, 33, 30 and 8, 4, 1. A depth of zero needs no line, just as a vibrato that is switched
    // off.
    const TCase cases[] = {
        {true, 20, 333, 44100, VibratoA, 66, 33, 30},
        {true, 0, 333, 44100, 0, 0, 0, 0},
        {false, 20, 333, 44100, 0, 0, 0, 0},
        // A rate below 1 counts as 1: eight entries around a vibrato of a fraction of a frame.
        {true, 200, 50, 0, 1 * 0.05 * 0.1 * (1 - 1 / 1.2), 8, 4, 1},
    };
    for (const TCase& c : cases) {
        TVibratoTremolo engine;
        TVibratoTremoloSettings s;
        s.Vibrato = c.Vibrato;
        s.VibratoDepth = c.Depth;
        s.VibratoPeriod = c.Period;
        engine.SetSettings(s);
        engine.SetSampleRate(c.Rate);
        // Comes after the settings and the rate, since the size of the line follows from both.
        engine.Setup();
        EXPECT_NEAR(engine.VibratoAmplitude(), c.A, 1e-9) << c.Depth << " " << c.Rate;
        EXPECT_EQ(engine.DelayLineSize(), c.Size) << c.Depth << " " << c.Rate;
        EXPECT_EQ(engine.Centre(), c.Centre) << c.Depth << " " << c.Rate;
        EXPECT_EQ(engine.GetSampleDelay(), c.Delay) << c.Depth << " " << c.Rate;
        // A hundred frames outlast the longest line here, 66 entries, and the rows without a line
        // have to process them too.
        std::vector<TStereoSample> steady(100, TStereoSample{0.5f, -0.5f});
        engine.ProcessBlock(steady);
        for (const TStereoSample& f : steady)
            ASSERT_TRUE(std::isfinite(f.Left) && std::isfinite(f.Right));
    }
    // Ties the constant to a written-out number, because the table above compares the engine with
    // the constant itself.
    EXPECT_NEAR(VibratoA, 28.79, 0.005);
}

// Tremolo at 100 % follows (1 + cos)/2 at its period, as ffmpeg's tremolo does one frame later.
TEST(VibratoTremolo, FullTremoloFollowsTheRaisedCosineOfFfmpeg)
{
    ARV_SKIP_UNLESS_TOOLS("ffmpeg");
    // Half a second, two and a half tremolo periods, so the gain reaches its lowest point inside
    // the block.
    constexpr size_t dcFrames = 22050;
    TVibratoTremolo engine;
    engine.SetSettings(TremoloOnly(100, 200));
    engine.SetSampleRate(VibratoRate);
    engine.Setup();
    // A constant input turns the output into the gain curve itself, scaled by 0.5.
    std::vector<float> ours(dcFrames, 0.5f);
    engine.ProcessMonoBlock(ours);

    const TTempDir dir;
    const std::string in = dir.File("dc.wav"), out = dir.File("tremolo.f32");
    ASSERT_TRUE(WriteStereoFloatWav(in, VibratoRate, std::vector<TStereoSample>(dcFrames, TStereoSample{0.5f, 0.5f})));
    // Five hertz and a depth of 1 match the period of 200 ms and the 100 % above.
    const TToolResult r =
        RunTool("ffmpeg", {"-v", "error", "-y", "-i", in, "-af", "tremolo=f=5:d=1", "-f", "f32le", out});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const std::string bytes = ReadFileBytes(out);
    // Must hold before the copy below, which writes this many bytes into a vector of dcFrames
    // frames.
    ASSERT_EQ(bytes.size(), dcFrames * sizeof(TStereoSample));
    std::vector<TStereoSample> theirs(dcFrames);
    std::memcpy(theirs.data(), bytes.data(), bytes.size());

    double worstCurve = 0, worstPeer = 0;
    // Stops one frame early because theirs is read at n + 1.
    for (size_t n = 0; n + 1 < dcFrames; ++n) {
        // The engine's first frame already stands one step into the period, hence n + 1. At n =
        // 4409 the cosine is -1 and the gain zero.
        const double curve = 0.5 * (1 + std::cos(2 * std::numbers::pi * double(n + 1) / 8820)) / 2;
        worstCurve = std::max(worstCurve, std::fabs(ours[n] - curve));
        worstPeer = std::max(worstPeer, double(std::fabs(ours[n] - theirs[n + 1].Left)));
    }
    EXPECT_LT(worstCurve, 1e-6);
    EXPECT_LT(worstPeer, 1e-5);
    EXPECT_NEAR(*std::min_element(ours.begin(), ours.end()), 0.0, 1e-6);
}

// A 1 kHz sine's frequency swings by 2 pi A / period (1.23 % at the default 2.0 %) once every
// vibrato period, the same mono and in both channels of stereo.
TEST(VibratoTremolo, SineFrequencySwingsByTheVibratoMonoAndStereo)
{
    const std::vector<float> x = ::Sine(2 * VibratoRate, 1000, VibratoRate, 0.8);
    // Leaves the settings at their defaults, so this engine has the vibrato of 2.0 % every 333 ms.
    // Mono and stereo get an engine each, as processing moves the phase on.
    const auto fresh = [] {
        TVibratoTremolo engine;
        engine.SetSampleRate(VibratoRate);
        engine.Setup();
        return engine;
    };
    TVibratoTremolo mono = fresh(), stereo = fresh();
    std::vector<float> monoOut = x;
    mono.ProcessMonoBlock(monoOut);
    std::vector<TStereoSample> stereoOut;
    for (const float v : x)
        stereoOut.push_back({v, v});
    stereo.ProcessBlock(stereoOut);
    for (size_t i = 0; i < x.size(); ++i) {
        ASSERT_EQ(stereoOut[i].Left, monoOut[i]) << i;
        ASSERT_EQ(stereoOut[i].Right, monoOut[i]) << i;
    }

    // The first 2205 frames, 50 ms, are left out: the line starts empty, and the jump into the
    // sine would count as a false cycle.
    const TCycles cycles = CycleFrequencies(monoOut, 2205);
    // The reading point moves as A sin(2 pi n / period), whose steepest slope is 2 pi A / period.
    // That slope adds to or takes from the reading speed, so 1000 Hz goes from about 987.7 to
    // 1012.3 Hz.
    const double swing = 2 * std::numbers::pi * VibratoA / VibratoPeriodFrames;
    EXPECT_NEAR(*std::max_element(cycles.Hz.begin(), cycles.Hz.end()), 1000 * (1 + swing), 0.5);
    EXPECT_NEAR(*std::min_element(cycles.Hz.begin(), cycles.Hz.end()), 1000 * (1 - swing), 0.5);
    EXPECT_NEAR(swing, 0.012, 0.0005);
    // Successive peaks stand one vibrato period apart.
    const auto peakIn = [&](double aFrom) {
        double best = 0, at = 0;
        for (size_t k = 0; k < cycles.Hz.size(); ++k)
            if (cycles.At[k] >= aFrom && cycles.At[k] < aFrom + VibratoPeriodFrames && cycles.Hz[k] > best) {
                best = cycles.Hz[k];
                at = cycles.At[k];
            }
        return at;
    };
    const double first = peakIn(2205);
    // The second search starts half a period after the first peak and lasts one period, which puts
    // the next peak in its middle. The 150 frames of tolerance, about one percent of the period,
    // allow for cycles 44 frames apart on a flat top.
    EXPECT_NEAR(peakIn(first + VibratoPeriodFrames / 2.0) - first, VibratoPeriodFrames, 150);
}

// The offline run makes up for the delay: each written frame is the input read at the vibrato's
// offset from the same place, A sin(2 pi phase), with the phase counted from the range's start.
TEST(VibratoTremolo, OfflineRunWritesTheModulatedInputInPlace)
{
    // Both ends belong to the range, which makes 20000 frames with untouched input on either side.
    constexpr int64_t first = 5000, last = 24999;
    // A formula rather than the samples, so that the expected value can be taken between two
    // frames.
    const auto at = [](double t) { return 0.7 * std::sin(2 * std::numbers::pi * 200 * t / VibratoRate); };
    std::vector<float> x(30000);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = float(at(double(i)));
    TFFTNoiseTestDocument doc(x);
    TStopAtSink sink;
    TFilterRun run(doc.Store(), {first, last}, {true, {true, true}}, sink);
    TVibratoTremolo engine;
    engine.SetSampleRate(VibratoRate);
    ASSERT_EQ(engine.Run(run, "Processing", doc.Length()).Outcome(), TTaskOutcome::Done);
    const int delay = engine.GetSampleDelay();
    ASSERT_EQ(delay, 30);
    const std::vector<float> y = doc.Channel(0);
    double worst = 0;
    int64_t worstAt = -1;
    for (int64_t j = 0; j < doc.Length(); ++j) {
        // Frames outside the range have to stay bit for bit as they were.
        if (j < first || j > last) {
            ASSERT_EQ(y[size_t(j)], x[size_t(j)]) << j;
            continue;
        }
        if (j < first + 4)
            continue;   // the spline still reaches into the emptied line
        // The result for frame j leaves the engine delay frames later, and the phase has moved one
        // step before its first use, hence delay + 1. Frame 5000 thus has phase 31 / 14685 and is
        // read about 0.38 frames ahead.
        const double phase = double(j - first + delay + 1) / VibratoPeriodFrames;
        // The reading point may pass the end of the range: frame 24999 has an offset of about 21.7
        // and is expected from place 25020.7, which the document still holds.
        const double expected = at(double(j) + VibratoA * std::sin(2 * std::numbers::pi * phase));
        // Only the worst frame is kept, so a failure reports one place and not thousands.
        if (const double e = std::fabs(y[size_t(j)] - expected); e > worst) {
            worst = e;
            worstAt = j;
        }
    }
    // The six-point spline's natural ends cost a few 1e-4 on this sine; one frame off would
    // cost 0.02.
    EXPECT_LT(worst, 1e-3) << "at " << worstAt;
    EXPECT_EQ(sink.Texts.back(), "Processing");
}

// Settings without vibrato or tremolo leave an offline run sample-exact.
TEST(VibratoTremolo, IdentitySettingsLeaveTheRangeUnchanged)
{
    // The channels carry different tones, so an exchange of the two would show.
    const std::vector<float> left = ::Sine(10000, 331, VibratoRate, 0.6), right = ::Sine(10000, 97, VibratoRate, 0.3);
    // With its depth at zero, a vibrato that is on must do as little as one that is off.
    for (const bool vibratoOn : {false, true}) {
        TVibratoTremoloSettings s;
        s.Vibrato = vibratoOn;
        s.VibratoDepth = 0;
        s.Tremolo = true;
        s.TremoloDepth = 0;
        TFFTNoiseTestDocument doc(left, right);
        TStopAtSink sink;
        TFilterRun run(doc.Store(), {100, 9999}, {true, {true, true}}, sink);
        TVibratoTremolo engine;
        engine.SetSettings(s);
        ASSERT_EQ(engine.Run(run, "Processing", doc.Length()).Outcome(), TTaskOutcome::Done);
        EXPECT_EQ(doc.Channel(0), left);
        EXPECT_EQ(doc.Channel(1), right);
    }
}

// Stored values beyond the controls are held to them.
TEST_F(VibratoForm, StoredValuesAreHeldToTheControls)
{
    {
        // The block ends the writer's life before the file is opened again for reading.
        TCacheIniFile ini(ConfigFileName());
        ini.WriteInteger("VibratoTremoloFilter", "VibratoDepth", 900);
        ini.WriteInteger("VibratoTremoloFilter", "VibratoPeriod", 3);
        ini.WriteInteger("VibratoTremoloFilter", "TremoloDepth", -20);
        ini.WriteInteger("VibratoTremoloFilter", "TremoloPeriod", 99999);
        ASSERT_TRUE(ini.UpdateFile());
    }
    const TVibratoTremoloSettings read = ReadVibratoTremoloSettings(TIniFile(ConfigFileName()), "VibratoTremoloFilter");
    // The limits are 0 to 200 tenths of a percent for the vibrato depth and 50 to 10000 ms for the
    // periods; a negative tremolo depth becomes 0.
    EXPECT_EQ(read.VibratoDepth, 200);
    EXPECT_EQ(read.VibratoPeriod, 50);
    EXPECT_EQ(read.TremoloDepth, 0);
    EXPECT_EQ(read.TremoloPeriod, 10000);
    TVibratoTremoloFilterForm form;
    // The controls show the same values in other units: 200 tenths are 20 %, 50 ms are 1000 / 50 =
    // 20 Hz and 10000 ms are 0.1 Hz.
    EXPECT_DOUBLE_EQ(form.sedVibratoDepth->Value(), 20.0);
    EXPECT_DOUBLE_EQ(form.sedVibratoFrequency->Value(), 20.0);
    EXPECT_DOUBLE_EQ(form.sedTremoloFrequency->Value(), 0.1);
    // Reading the controls back must give the stored settings without a loss from turning periods
    // into frequencies.
    EXPECT_EQ(form.SettingsFromControls(), read);
}

// The recorder slot's order of calls, the window never shown: the settings are in force, and a
// change of a control takes effect at once.
TEST_F(VibratoForm, LiveSlotNeverShownProcesses)
{
    TVibratoTremoloSettings stored = TremoloOnly(100, 200);
    stored.Vibrato = true;
    StoreVibratoSettings(stored);
    const TEffectMakers* maker = RegisteredEffect("fiVibratoTremolo");
    ASSERT_NE(maker, nullptr);
    ASSERT_TRUE(maker->MakeFilter && maker->MakeLiveEditor);
    const TEditedLive parts = EditedLive("fiVibratoTremolo");
    TLiveEngine* live = parts.Engine.get();
    auto* window = dynamic_cast<TVibratoTremoloFilterForm*>(&parts.Editor->Window());
    ASSERT_NE(window, nullptr);
    parts.Editor->LoadProfile("");
    live->SetSampleRate(VibratoRate);
    live->SetStereo(true);
    // Follows the rate and the channel count, so that processing starts afresh with both in force.
    live->ResetRealTime();
    EXPECT_EQ(live->GetSampleDelay(), 30);
    const std::vector<float> x = ::Sine(8820, 1000, VibratoRate, 0.8);
    std::vector<TStereoSample> block;
    // The right channel is the left one negated, which lets one frame show that both get the same
    // delay and gain.
    for (const float v : x)
        block.push_back({v, -v});
    live->ProcessBlock(block);
    float early = 0;
    // Begins after the 30 frames of delay and ends while the tremolo gain is still about 0.99, so
    // peaks close to 0.8 must be found.
    for (size_t i = 100; i < 300; ++i)
        early = std::max(early, std::fabs(block[i].Left));
    EXPECT_GT(early, 0.7f) << "the delayed sine comes through";
    // Half a tremolo period in, the level has dipped to nothing.
    EXPECT_LT(std::fabs(block[4409].Left), 1e-3f);
    EXPECT_EQ(block[1000].Right, -block[1000].Left);
    EXPECT_FALSE(window->isVisible());

    // The delay drops to 0 with the click itself, before another reset of the engine.
    window->cbVibrato->setChecked(false);
    EXPECT_EQ(live->GetSampleDelay(), 0);
    window->sedTremoloDepth->SetValue(0);
    live->ResetRealTime();
    std::vector<TStereoSample> plain;
    for (const float v : x)
        plain.push_back({v, v});
    // With vibrato off and tremolo depth 0 the output must equal this copy exactly.
    const std::vector<TStereoSample> before = plain;
    live->ProcessBlock(plain);
    for (size_t i = 0; i < plain.size(); ++i)
        ASSERT_EQ(plain[i].Left, before[i].Left) << i;
}

// The ten presets, in their order, framed as built-in ones; the crazy one sets its period.
TEST_F(VibratoForm, PresetsAreListedAndLoad)
{
    TVibratoTremoloFilterForm form;
    const std::vector<std::string> names = form.GetProfileNames(true);
    const TTxtRscAdapter texts(nullptr, "arvfiltervibratotremolo.txr");
    std::vector<std::string> presets;
    // The list may hold other profiles too; only the built-in ones are framed by number signs.
    for (const std::string& n : names)
        if (n.starts_with("# "))
            presets.push_back(n);
    // An ASSERT because entries 3 and 9 are used below without a further check.
    ASSERT_EQ(presets.size(), VibratoTremoloPresets.size());
    for (size_t i = 0; i < presets.size(); ++i)
        EXPECT_EQ(presets[i], "# " + texts.GetText(VibratoTremoloPresets[i].Key) + " #");
    form.LoadProfile(presets[3]);
    // The crazy preset: 20 % depth at 10 Hz, a period of 100 ms.
    EXPECT_DOUBLE_EQ(form.sedVibratoDepth->Value(), 20.0);
    EXPECT_DOUBLE_EQ(form.sedVibratoFrequency->Value(), 10.0);
    EXPECT_FALSE(form.cbTremolo->isChecked());
    form.LoadProfile(presets[9]);
    EXPECT_FALSE(form.cbVibrato->isChecked());
    EXPECT_EQ(form.Engine().TremoloFactor(), 0.8);
    // This preset has no vibrato, so no delay line is left over from the preset loaded before it.
    EXPECT_EQ(form.Engine().GetSampleDelay(), 0);
}

// Shown live, the window is its settings panel: OK keeps the settings and asks to be put aside,
// Cancel closes it and tells the owner.
TEST_F(VibratoForm, LiveWindowKeepsHidesAndCloses)
{
    TVibratoTremoloFilterForm form;
    int hidden = 0, closed = 0;
    // The handlers only count. The form therefore stays on screen after OK, and Cancel can be
    // clicked in the same run.
    form.OnLiveHide = [&] { ++hidden; };
    form.OnLiveClose = [&] { ++closed; };
    form.ShowRealTimeAt(30, 40);
    EXPECT_TRUE(form.Live());
    EXPECT_TRUE(form.CfgPanel->isVisible());
    EXPECT_FALSE(form.ProgressBarPanel->isVisible());
    EXPECT_TRUE(form.BtnMinimize->isVisible());
    form.sedVibratoFrequency->SetValue(5.0);
    // Five hertz are 200 ms, which cuts the amplitude from 28.79 to about 17.3 frames and the
    // delay from 30 to 19.
    EXPECT_EQ(form.Engine().GetSampleDelay(), 19) << "a new period sizes the line at once";
    form.BtnCfgOk->click();
    EXPECT_EQ(hidden, 1);
    // OK has stored the period in milliseconds, not the 5.0 Hz of the control; -1 would mean that
    // the key is absent.
    EXPECT_EQ(TIniFile(ConfigFileName()).ReadInteger("VibratoTremoloFilter", "VibratoPeriod", -1), 200);
    form.BtnCfgCancel->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(closed, 1);
}

// Row 5 of the rack places the window itself, hidden, and processes with its delay counted.
TEST_F(VibratoForm, RackRowFiveProcessesHidden)
{
    // Written before the rack's window exists, so that the effect finds these settings when it is
    // made.
    StoreVibratoSettings(TremoloOnly(100, 200));
    TEffectsForm window(nullptr);
    window.show();
    TEffectsRack& rack = window.Rack();
    rack.SetFrequency(VibratoRate);
    rack.SetStereo(false);
    ASSERT_TRUE(window.SetEffectState(5, 1, 0));
    // A state of -3 is refused, and the effect switched on just before still processes below.
    EXPECT_FALSE(window.SetEffectState(5, -3, 0));
    rack.ResetEffects();
    // Tremolo alone works without a delay line, so it adds nothing to the rack's delay.
    EXPECT_EQ(rack.GetSampleDelay(), 0);
    std::vector<float> mono(4410, 0.5f);
    rack.ProcessMonoBlock(mono);
    // Index 2204 is step 2205, a quarter of the 8820 frames, where the gain is one half: 0.5
    // becomes 0.25. Half a period in, at index 4409, it is zero.
    EXPECT_NEAR(mono[2204], 0.25f, 1e-3f);
    EXPECT_NEAR(mono[4409], 0.0f, 1e-6f);
}

}   // namespace
