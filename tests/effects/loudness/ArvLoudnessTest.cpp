/*
 * Checks the loudness scaler against levels, factors and samples worked out by hand. Most tests
 * run it in two passes: the first measures the input, then the stereo levels are linked and the
 * factors computed, and the second multiplies the samples by those factors. The tables hold
 * settings, input and expected result, so one test body serves many cases. Later tests cover the
 * records per track, the settings kept in an ini file, and the block calls, which must match the
 * single-frame calls exactly. Synthetic sines with known window peaks make the expected values
 * exact enough for tight tolerances.
 */
#include "effects/loudness/ArvLoudness.h"

#include "platform/IniFile.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <vector>

namespace {

using TFrames = std::vector<TStereoSample>;

// The two passes as the editor and the track processor drive them.
TFrames AnalyzeAndScale(TArvLoudness& aLoudness, const TFrames& aIn)
{
    // Starts the track's measurement afresh, so that nothing measured earlier on the same object
    // counts in this run.
    aLoudness.ResetTrack();
    for (const TStereoSample f : aIn)
        aLoudness.AnalyzeFrame(f);
    // Linking comes between analysis and factors: it needs both measured levels, and the factors
    // are derived from what it leaves. Computed first, they would miss the stereo link.
    aLoudness.LinkStereoPeaks();
    aLoudness.ComputeScaleFactors();
    TFrames out;
    // The second pass reads the untouched input again and collects its results apart, so a check
    // can compare each output frame with the frame it came from.
    for (const TStereoSample f : aIn)
        out.push_back(aLoudness.ScaleFrame(f));
    return out;
}

// A sine of 1102.5 Hz at 44.1 kHz: every 40th sample is a crest, so each 10 ms window holds its
// amplitude exactly. The amplitudes change window by window (441 frames each) in turn.
std::vector<float> Sine(int64_t aFrames, std::vector<float> aAmplitudes, double aFrequency = 1102.5)
{
    std::vector<float> x(size_t(aFrames), 0.0f);
    // The integer division n / 441 numbers the window and the remainder picks its amplitude. With
    // {0.2, 0.4}, frames 0 to 440 get 0.2, frames 441 to 881 get 0.4, and frame 882 starts again
    // with 0.2.
    for (int64_t n = 0; n < aFrames; ++n)
        x[size_t(n)] = aAmplitudes[size_t(n / 441) % aAmplitudes.size()] *
                       float(std::sin(2 * std::numbers::pi * aFrequency * double(n) / 44100));
    return x;
}

// Pairs two channels into frames. The length comes from aLeft, so aRight must hold at least as
// many samples.
TFrames Frames(const std::vector<float>& aLeft, const std::vector<float>& aRight)
{
    TFrames f;
    for (size_t i = 0; i < aLeft.size(); ++i)
        f.push_back({aLeft[i], aRight[i]});
    return f;
}

// The highest absolute sample of one side, chosen by a pointer to member. Negative crests count
// like positive ones, and no frames at all give 0.
float PeakOf(const TFrames& aFrames, float TStereoSample::*aSide)
{
    float p = 0;
    for (const TStereoSample& f : aFrames)
        p = std::max(p, std::fabs(f.*aSide));
    return p;
}

// One row of the table. Setup changes the settings before the first pass, and Check sees the
// object after both passes together with the input and the scaled output. Name becomes part of the
// test's name, so it must be unique in the table and hold just letters, digits or underscores.
struct EdgeCase {
    const char* Name;
    bool Stereo;
    std::function<void(TArvLoudness&)> Setup;
    TFrames In;
    std::function<void(const TArvLoudness&, const TFrames& aIn, const TFrames& aOut)> Check;
};

class LoudnessEdges : public testing::TestWithParam<EdgeCase> {};

TEST_P(LoudnessEdges, Hold)
{
    const EdgeCase& c = GetParam();
    TArvLoudness loudness;
    // The channel count is set before Setup, so a row's own settings land on an object already in
    // mono or stereo.
    loudness.SetStereo(c.Stereo);
    c.Setup(loudness);
    const TFrames out = AnalyzeAndScale(loudness, c.In);
    c.Check(loudness, c.In, out);
}

// 4410 frames are ten windows of 441, just enough for one mean over ten window peaks.
const std::vector<float> Loud = Sine(4410, {0.8f});
const std::vector<float> Soft = Sine(4410, {0.4f});
// Quiet but for one high crest: the mean level is far below the peak.
const std::vector<float> QuietWithCrest = [] {
    // Twenty windows, with the crest in window 5000 / 441 = 11. It therefore weighs on a mean over
    // ten windows, but is far from the first frames, which the checks use as an undisturbed sample
    // of the rest.
    std::vector<float> x = Sine(8820, {0.1f});
    x[5000] = 0.9f;
    return x;
}();

INSTANTIATE_TEST_SUITE_P(
    Table, LoudnessEdges,
    testing::Values(EdgeCase{"SilenceGetsFactorZeroAndStaysSilent", true, [](TArvLoudness&) {}, TFrames(2000, {0, 0}),
                             [](const TArvLoudness& l, const TFrames&, const TFrames& aOut) {
                                 // A level of 0 gives the factor 0; dividing the target by it
                                 // would give infinity, and infinity times a zero sample is NaN.
                                 EXPECT_EQ(l.Measurement(0).Factor, 0.0f);
                                 EXPECT_EQ(l.Measurement(1).Factor, 0.0f);
                                 // Both peaks are at least 0, so their sum is 0 only when each
                                 // side is silent.
                                 EXPECT_EQ(PeakOf(aOut, &TStereoSample::Left) + PeakOf(aOut, &TStereoSample::Right),
                                           0.0f);
                             }},
                    EdgeCase{"ClippingProtectionEndsAtFullScale", false,
                             [](TArvLoudness& l) {
                                 l.SetPeakMode(TArvLoudnessPeakMode::pmAvg);
                                 l.SetClippingProtection(true);
                             },
                             Frames(QuietWithCrest, QuietWithCrest),
                             [](const TArvLoudness&, const TFrames& aIn, const TFrames& aOut) {
                                 // The mean level 0.18 alone would ask for 0.95 / 0.18 = 5.28 and
                                 // push the crest of 0.9 to 4.75. Protection lowers the factor to
                                 // 1 / 0.9 = 1.11, which puts the crest at 1.0.
                                 EXPECT_NEAR(PeakOf(aOut, &TStereoSample::Left), 1.0f, 1e-6f);
                                 // Lowered as a whole, not cut at the crest: the rest keeps its shape.
                                 EXPECT_NEAR(aOut[10].Left, aIn[10].Left / 0.9f, 1e-6f);
                             }},
                    EdgeCase{"WithoutProtectionTheCrestClips", false,
                             [](TArvLoudness& l) { l.SetPeakMode(TArvLoudnessPeakMode::pmAvg); },
                             Frames(QuietWithCrest, QuietWithCrest),
                             [](const TArvLoudness& l, const TFrames& aIn, const TFrames& aOut) {
                                 // Ten windows of 0.1 but one of 0.9 average 0.18.
                                 const float factor = 0.95f / 0.18f;
                                 // The level is the mean of the ten windows around the crest, (9 ×
                                 // 0.1 + 0.9) / 10 = 0.18. A mean over all twenty windows would be
                                 // 0.14 and the factor 6.79 instead of 5.28.
                                 EXPECT_NEAR(l.Measurement(0).Factor, factor, 1e-3f);
                                 // 0.9 × 5.28 = 4.75 is cut to exactly full scale, while frame 10,
                                 // a crest of 0.1, is scaled in full to 0.53.
                                 EXPECT_EQ(aOut[5000].Left, 1.0f);
                                 EXPECT_NEAR(aOut[10].Left, aIn[10].Left * factor, 1e-4f);
                             }},
                    EdgeCase{"AvgShorterThanTenMillisecondsMeasuresNothing", false,
                             [](TArvLoudness& l) { l.SetPeakMode(TArvLoudnessPeakMode::pmAvg); },
                             Frames(Sine(440, {0.5f}), Sine(440, {0.5f})),
                             [](const TArvLoudness& l, const TFrames&, const TFrames& aOut) {
                                 // 440 frames are one short of a window, so no window peak is ever
                                 // completed and the mean level stays 0. The sample peak needs no
                                 // window and is still found.
                                 EXPECT_EQ(l.Measurement(0).Level, 0.0f);
                                 EXPECT_NEAR(l.Measurement(0).Peak, 0.5f, 1e-6f);
                                 // The factor follows the level and not the peak, so a level of 0
                                 // silences the output although the input reaches 0.5.
                                 EXPECT_EQ(PeakOf(aOut, &TStereoSample::Left), 0.0f);
                             }},
                    EdgeCase{"SyncBringsBothToTheMeanWhateverTheVolume", true,
                             [](TArvLoudness& l) {
                                 l.SetScaleMode(TArvLoudnessScaleMode::smSync);
                                 // A volume far from the expected result: if sync mode used it,
                                 // both peaks would come out at 0.1.
                                 l.SetVolume(0.1f);
                             },
                             Frames(Loud, Soft),
                             [](const TArvLoudness&, const TFrames&, const TFrames& aOut) {
                                 // The common target is the mean of the two levels, (0.8 + 0.4) /
                                 // 2 = 0.6, so the left side is lowered by 0.75 and the right side
                                 // raised by 1.5.
                                 EXPECT_NEAR(PeakOf(aOut, &TStereoSample::Left), 0.6f, 1e-5f);
                                 EXPECT_NEAR(PeakOf(aOut, &TStereoSample::Right), 0.6f, 1e-5f);
                             }},
                    EdgeCase{"MaintainStereoRatioGivesOneFactor", true,
                             [](TArvLoudness& l) { l.SetMaintainStereoRatio(true); }, Frames(Loud, Soft),
                             [](const TArvLoudness& l, const TFrames&, const TFrames& aOut) {
                                 // The louder side sets the factor for both, 0.95 / 0.8 = 1.1875.
                                 // The volume is not set here, so 0.95 is what a new object starts
                                 // with.
                                 EXPECT_NEAR(l.Measurement(0).Factor, 0.95f / 0.8f, 1e-5f);
                                 EXPECT_EQ(l.Measurement(1).Factor, l.Measurement(0).Factor);
                                 // 0.4 × 1.1875 = 0.475, still half of the left side's 0.95. With
                                 // a factor of its own the right side would reach 0.95 too and the
                                 // ratio would be lost.
                                 EXPECT_NEAR(PeakOf(aOut, &TStereoSample::Right), 0.475f, 1e-5f);
                             }},
                    EdgeCase{"MaintainStereoRatioDoesNothingInSync", true,
                             [](TArvLoudness& l) {
                                 l.SetMaintainStereoRatio(true);
                                 l.SetScaleMode(TArvLoudnessScaleMode::smSync);
                             },
                             Frames(Loud, Soft),
                             [](const TArvLoudness& l, const TFrames&, const TFrames&) {
                                 // Each side keeps its own factor, 0.75 and 1.5. A shared one
                                 // could not bring both sides to the same level, which is what
                                 // sync is for.
                                 EXPECT_NEAR(l.Measurement(0).Factor, 0.6f / 0.8f, 1e-5f);
                                 EXPECT_NEAR(l.Measurement(1).Factor, 0.6f / 0.4f, 1e-5f);
                             }},
                    EdgeCase{"HumanModeOnMonoChangesNothing", false, [](TArvLoudness& l) { l.SetHumanMode(true); },
                             Frames(Sine(4410, {0.5f}, 100), Sine(4410, {0.5f}, 100)),
                             [](const TArvLoudness& l, const TFrames& aIn, const TFrames&) {
                                 // 100 Hz lies well under the 500 Hz high-pass, so weighting would
                                 // pull the level down to about 0.14. The expected value is read
                                 // from the input because at this frequency the crest falls
                                 // between two samples, a little below 0.5.
                                 EXPECT_EQ(l.Measurement(0).Level, PeakOf(aIn, &TStereoSample::Left));
                             }},
                    EdgeCase{"DisabledChannelKeepsItsSamplesWithinFullScale", true,
                             [](TArvLoudness& l) { l.SetChannelEnabled(1, false); },
                             TFrames{{0.5f, 0.3f}, {-0.25f, 1.5f}, {0.1f, -2.0f}},
                             [](const TArvLoudness& l, const TFrames&, const TFrames& aOut) {
                                 EXPECT_EQ(l.Measurement(1).Level, 0.0f);   // not measured either
                                 // The enabled side is scaled by its own peak alone, 0.95 / 0.5 =
                                 // 1.9; the right side's -2.0 has no say in it. The disabled side
                                 // gets no factor, but is still limited to the range -1 to 1.
                                 EXPECT_NEAR(aOut[0].Left, 0.95f, 1e-6f);
                                 EXPECT_EQ(aOut[0].Right, 0.3f);
                                 EXPECT_EQ(aOut[1].Right, 1.0f);
                                 EXPECT_EQ(aOut[2].Right, -1.0f);
                             }},
                    EdgeCase{"SyncOnMonoScalesToTheVolume", false,
                             [](TArvLoudness& l) { l.SetScaleMode(TArvLoudnessScaleMode::smSync); }, Frames(Soft, Soft),
                             [](const TArvLoudness&, const TFrames&, const TFrames& aOut) {
                                 // Mono has no second level to take a mean with, so sync falls
                                 // back to the volume: 0.4 is raised to 0.95.
                                 EXPECT_NEAR(PeakOf(aOut, &TStereoSample::Left), 0.95f, 1e-5f);
                                 EXPECT_EQ(aOut[123].Right, aOut[123].Left);
                             }}),
    [](const auto& info) { return std::string(info.param.Name); });

// A sine whose amplitude steps window by window between 0.2 and 0.4: the highest sample is 0.4,
// the mean of ten window peaks 0.3. Each mode brings its own level to the target of 0.6.
struct TargetCase {
    const char* Name;
    TArvLoudnessPeakMode Mode;
    // The level the mode should measure; the expected gain is 0.6 divided by it.
    float ExpectLevel;
};
class LoudnessTarget : public testing::TestWithParam<TargetCase> {};

TEST_P(LoudnessTarget, ScalesTheSineToTheTarget)
{
    const TargetCase& c = GetParam();
    // 100 windows that alternate between the two amplitudes, so ten windows in a row hold five of
    // each, wherever they start, and their mean is 0.3.
    const std::vector<float> x = Sine(44100, {0.2f, 0.4f});
    TArvLoudness loudness;
    loudness.SetPeakMode(c.Mode);
    loudness.SetVolume(0.6f);
    const TFrames out = AnalyzeAndScale(loudness, Frames(x, x));
    EXPECT_NEAR(loudness.Measurement(0).Level, c.ExpectLevel, 1e-5f);
    const float gain = 0.6f / c.ExpectLevel;
    // By peak the gain is 0.6 / 0.4 = 1.5 and the highest sample lands on 0.6. By mean it is 0.6 /
    // 0.3 = 2 and the highest sample lands on 0.8, above the target but below full scale, so
    // nothing is clipped.
    EXPECT_NEAR(PeakOf(out, &TStereoSample::Left), 0.4f * gain, 1e-4f);
    for (size_t n : {7u, 500u, 30000u})
        EXPECT_NEAR(out[n].Left, x[n] * gain, 1e-5f) << n;
}

INSTANTIATE_TEST_SUITE_P(Table, LoudnessTarget,
                         testing::Values(TargetCase{"Peak", TArvLoudnessPeakMode::pmMax, 0.4f},
                                         TargetCase{"Average", TArvLoudnessPeakMode::pmAvg, 0.3f}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The weighting is a low-pass at 3000 Hz after a high-pass at 500 Hz, the high-pass being the
// input minus a Butterworth low-pass; the steady gain of each follows its analogue prototype.
double WeightingGain(double aFrequency)
{
    // Second-order Butterworth response at aRatio times the cutoff, with the cutoff scaled to 1.
    // At the cutoff itself it is 1 / (√2 i), a gain of 0.707 or -3 dB.
    const auto lowPass = [](double aRatio) {
        return 1.0 / std::complex<double>(1 - aRatio * aRatio, std::sqrt(2.0) * aRatio);
    };
    // The subtraction must be done on complex values, since the low-pass also turns the phase. At
    // 500 Hz the high-pass gain is |1 + 0.707i| = 1.22, where subtracting the gains would give
    // 0.29.
    return std::abs(1.0 - lowPass(aFrequency / 500)) * std::abs(lowPass(aFrequency / 3000));
}

TEST(Loudness, HumanModeWeightsByTheHearingBand)
{
    TArvLoudness loudness;
    loudness.SetStereo(true);
    loudness.SetHumanMode(true);
    loudness.SetPeakMode(TArvLoudnessPeakMode::pmAvg);   // past the filters' first ringing
    // Stereo lets one run measure two frequencies, one on each side. The scaled frames are not
    // needed, only the measurements left in the object.
    AnalyzeAndScale(loudness, Frames(Sine(44100, {0.5f}, 100), Sine(44100, {0.5f}, 1500)));
    // The gain at 100 Hz is about 0.285, so the level is near 0.143; at 1500 Hz it is about 1.066,
    // so the level is near 0.533, a little above the input.
    EXPECT_NEAR(loudness.Measurement(0).Level, 0.5 * WeightingGain(100), 0.01);
    EXPECT_NEAR(loudness.Measurement(1).Level, 0.5 * WeightingGain(1500), 0.01);
    EXPECT_NEAR(loudness.Measurement(0).Peak, 0.5f, 1e-3f);   // the peak stays unweighted
}

TEST(Loudness, SetLevelsReplacesTheAnalysis)
{
    TArvLoudness loudness;
    loudness.SetStereo(true);
    loudness.SetMaintainStereoRatio(true);
    // Takes the place of the first pass, but linking and computing the factors must still follow.
    // The louder 0.5 gives both sides 0.95 / 0.5 = 1.9, so the right side becomes 0.25 × 1.9 =
    // 0.475.
    loudness.SetLevels(0.5f, 0.25f);
    loudness.LinkStereoPeaks();
    loudness.ComputeScaleFactors();
    const TStereoSample out = loudness.ScaleFrame({0.5f, 0.25f});
    EXPECT_NEAR(out.Left, 0.95f, 1e-6f);
    EXPECT_NEAR(out.Right, 0.475f, 1e-6f);
}

// Each track has its own record; a new rate or channel count forgets them all, the same rate
// does not.
TEST(Loudness, RecordsPerTrackAndClearedByANewFormat)
{
    TArvLoudness loudness;
    // A count below one is raised to one, so there is a record to select at any time.
    loudness.SetTrackCount(0);
    EXPECT_EQ(loudness.TrackCount(), 1);
    loudness.SetTrackCount(3);
    // With three tracks, index 7 is held to the last one, 2; the frame analysed next goes into
    // that record.
    loudness.SelectTrack(7);
    EXPECT_EQ(loudness.TrackIndex(), 2);
    loudness.AnalyzeFrame({0.5f, 0});
    loudness.SelectTrack(0);
    loudness.AnalyzeFrame({0.25f, 0});
    // Back to track 2: its peak must still be 0.5 and not the 0.25 measured for track 0 in
    // between.
    loudness.SetTrackIndex(2);
    EXPECT_EQ(loudness.Measurement(0).Peak, 0.5f);
    // 44100 is the rate a new object already has, so setting it again must leave the records
    // alone.
    loudness.SetFrequency(44100);
    EXPECT_EQ(loudness.Measurement(0).Peak, 0.5f);
    loudness.SetFrequency(48000);
    EXPECT_EQ(loudness.Measurement(0).Peak, 0.0f);
    // Track 0 was not selected when the rate changed, yet its record is empty as well. The factor
    // of an empty record is 1, which leaves samples at their level until factors are computed.
    loudness.SetTrackIndex(0);
    EXPECT_EQ(loudness.Measurement(0).Peak, 0.0f);
    EXPECT_EQ(loudness.Measurement(0).Factor, 1.0f);
}

// The editor's keys under its own section, and what a hand-edited file may hold.
TEST(LoudnessSettings, RoundTripUnderRenamedKeys)
{
    TTempDir dir;
    const std::string file = dir.File("settings.ini");
    TArvLoudness loudness;
    loudness.SectionName = "Editor";
    // The index picks the setting and the string is its key in the file. Index 3 is left out, so
    // the clipping setting must turn up under its built-in name below.
    loudness.SetKeyName(0, "AutoScaleVolume");
    loudness.SetKeyName(1, "AutoScaleVolumeMode");
    loudness.SetKeyName(2, "AutoScaleVolumeHuman");
    loudness.SetKeyName(4, "AutoScaleVolumeMaintainStereoRatio");
    loudness.SetVolume(0.5f);
    loudness.SetPeakMode(TArvLoudnessPeakMode::pmAvg);
    loudness.SetHumanMode(true);
    loudness.SetMaintainStereoRatio(true);
    // Asserted, because without the file the reads below would just return their fallback values.
    ASSERT_TRUE(loudness.SaveSettingsToFile(file));

    const TIniFile ini(file);
    EXPECT_EQ(ini.ReadString("Editor", "AutoScaleVolume", ""), "16384");   // 0.5 × 32767, rounded to even
    EXPECT_EQ(ini.ReadInteger("Editor", "AutoScaleVolumeMode", -1), 1);
    // Each fallback is the opposite of the expected value, so a key that was never written fails
    // the check instead of passing by its default.
    EXPECT_TRUE(ini.ReadBool("Editor", "AutoScaleVolumeHuman", false));
    // Protection is off in a new object, but a file without the key loads as on. The off state
    // therefore has to be written out, or it would be lost on the next load.
    EXPECT_FALSE(ini.ReadBool("Editor", "ClippingProtection", true));
    EXPECT_TRUE(ini.ReadBool("Editor", "AutoScaleVolumeMaintainStereoRatio", false));

    TArvLoudness back;
    back.SectionName = "Editor";
    // The file does not tell which key names were used, so the reading object must be given the
    // same section and keys before it loads.
    for (int i = 0; i < TArvLoudness::KeyCount; ++i)
        back.SetKeyName(i, loudness.KeyName(i));
    back.LoadSettings(ini);
    // The volume is stored in whole steps of 1 / 32767, so 0.5 comes back as 16384 / 32767 =
    // 0.500015.
    EXPECT_FLOAT_EQ(back.Volume(), 16384.0f / 32767);
    EXPECT_EQ(back.PeakMode(), TArvLoudnessPeakMode::pmAvg);
    EXPECT_TRUE(back.HumanMode());
    EXPECT_FALSE(back.ClippingProtection());
    EXPECT_TRUE(back.MaintainStereoRatio());
}

struct StoredCase {
    const char* Name;
    const char* Text;   // the section as found in the file
    float Volume;
    TArvLoudnessPeakMode Mode;
    bool ClippingProtection;
};
class LoudnessStored : public testing::TestWithParam<StoredCase> {};

TEST_P(LoudnessStored, ReadsAsSettingsThatMakeSense)
{
    const StoredCase& c = GetParam();
    TTempDir dir;
    const std::string file = dir.File("settings.ini");
    WriteFileBytes(file, c.Text);
    // Section and keys keep their built-in names here, the ones the table's texts are written
    // with.
    TArvLoudness loudness;
    loudness.LoadSettings(TIniFile(file));
    EXPECT_FLOAT_EQ(loudness.Volume(), c.Volume);
    EXPECT_EQ(loudness.PeakMode(), c.Mode);
    EXPECT_EQ(loudness.ClippingProtection(), c.ClippingProtection);
}

// An absent volume loads as 31129 / 32767, about 0.95. 40000 is above 32767 and is held to 1.0, -5
// is held to 0, and the unknown mode 7 falls back to the peak mode.
INSTANTIATE_TEST_SUITE_P(Table, LoudnessStored,
                         testing::Values(StoredCase{"Missing", "", 31129.0f / 32767, TArvLoudnessPeakMode::pmMax, true},
                                         StoredCase{"AboveFullScale", "[Loudness]\nVolume=40000\nPeakMode=1\n", 1.0f,
                                                    TArvLoudnessPeakMode::pmAvg, true},
                                         StoredCase{"NegativeAndUnknownMode",
                                                    "[Loudness]\nVolume=-5\nPeakMode=7\nClippingProtection=0\n", 0.0f,
                                                    TArvLoudnessPeakMode::pmMax, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The folders are not created on the way; the failure comes back as false, so the caller can tell
// the user.
TEST(LoudnessSettings, UnwritableFileIsReported)
{
    TTempDir dir;
    EXPECT_FALSE(TArvLoudness().SaveSettingsToFile(dir.File("missing/folder/settings.ini")));
}

// The run-at-once forms give exactly what frame after frame gives, cut into runs of any length,
// with a disabled channel, a NaN and samples beyond full scale among them.
struct LoudnessRunCase {
    const char* Name;
    bool Stereo;
    TArvLoudnessPeakMode PeakMode;
    bool Human;
    bool RightEnabled;
};

class LoudnessRuns : public testing::TestWithParam<LoudnessRunCase> {};

TEST_P(LoudnessRuns, EqualFrameByFrame)
{
    const LoudnessRunCase& c = GetParam();
    // 9001 frames are twenty windows and 181 frames over, so the run ends inside a window.
    // Frequencies and amplitude patterns differ between the sides, so swapped channels would show.
    TFrames in = Frames(Sine(9001, {0.3f, 0.7f, 0.1f}, 700), Sine(9001, {0.6f, 0.2f}, 2100));
    // NaN is unequal to itself, so the exact comparisons below also demand that it is turned into
    // a number on the way and does not reach a peak or level.
    in[17].Left = NAN;
    in[4001].Right = 1.7f;
    in[8999].Left = -2.5f;
    // Builds a new object with the same settings for each way of running, so neither starts with
    // state left by the other.
    const auto configured = [&] {
        TArvLoudness l;
        l.SetStereo(c.Stereo);
        l.SetPeakMode(c.PeakMode);
        l.SetHumanMode(c.Human);
        l.SetChannelEnabled(1, c.RightEnabled);
        l.SetVolume(0.9f);
        return l;
    };
    TArvLoudness frameByFrame = configured();
    const TFrames expected = AnalyzeAndScale(frameByFrame, in);

    TArvLoudness runs = configured();
    runs.ResetTrack();
    // Runs of 3, 4097, 1 and 4900 frames. The inner cuts fall inside windows, so the window in
    // progress must be carried from one call to the next.
    const size_t cuts[] = {0, 3, 4100, 4101, 9001};
    for (size_t i = 0; i + 1 < std::size(cuts); ++i)
        runs.AnalyzeFrames(std::span(in).subspan(cuts[i], cuts[i + 1] - cuts[i]));
    runs.LinkStereoPeaks();
    runs.ComputeScaleFactors();
    for (int ch = 0; ch < 2; ++ch) {
        // Compared exactly and not within a tolerance: both forms must do the same arithmetic in
        // the same order.
        EXPECT_EQ(runs.Measurement(ch).Peak, frameByFrame.Measurement(ch).Peak) << ch;
        EXPECT_EQ(runs.Measurement(ch).Level, frameByFrame.Measurement(ch).Level) << ch;
    }
    // ScaleFrames works in place, so it gets a copy. The cut at 5000 is not one of the analysis
    // cuts; the two passes need not be divided alike.
    TFrames out = in;
    runs.ScaleFrames(std::span(out).first(5000));
    runs.ScaleFrames(std::span(out).subspan(5000));
    for (size_t i = 0; i < in.size(); ++i) {
        ASSERT_EQ(out[i].Left, expected[i].Left) << i;
        ASSERT_EQ(out[i].Right, expected[i].Right) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LoudnessRuns,
                         testing::Values(LoudnessRunCase{"StereoPeak", true, TArvLoudnessPeakMode::pmMax, false, true},
                                         LoudnessRunCase{"MonoPeak", false, TArvLoudnessPeakMode::pmMax, false, true},
                                         LoudnessRunCase{"RightDisabled", true, TArvLoudnessPeakMode::pmMax, false,
                                                         false},
                                         LoudnessRunCase{"StereoMean", true, TArvLoudnessPeakMode::pmAvg, false, true},
                                         LoudnessRunCase{"HumanPeak", true, TArvLoudnessPeakMode::pmMax, true, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

}   // namespace
