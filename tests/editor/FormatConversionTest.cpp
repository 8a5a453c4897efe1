// The editor's conversions without a window: rates and channels beside sox, the vinyl and speed
// conversions, held pitch and transposition with both transposers, cancels and empty documents,
// and the arithmetic of the speed page's controls.
#include "effects/transposer/DocumentResample.h"
#include "editor/EditorDocs.h"
#include "editor/FormatConversion.h"
#include "effects/transposer/WavTransposeBase.h"
#include "support/FloatWav.h"
#include "support/Signals.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <tuple>

namespace {

constexpr int FcRate = 44100;

// A sink that lets the run go on until its Stop-th report.
class TFcSink final : public TProgressSink {
public:
    int StopAt = -1;
    int Reports = 0;
    bool Report(const TTaskProgress&) override { return Reports++ != StopAt; }
};

// Left and right of a stereo tone pair, at half scale each.
std::vector<TStereoSample> FcTones(int64_t aFrames, double aLeftHz, double aRightHz)
{
    const std::vector<float> left = Sine(aFrames, aLeftHz, FcRate, 0.5), right = Sine(aFrames, aRightHz, FcRate, 0.5);
    std::vector<TStereoSample> frames(static_cast<size_t>(aFrames));
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = {left[i], right[i]};
    return frames;
}

std::vector<float> FcChannel(TWav& aWav, int aChannel, int64_t aFirst = 0, int64_t aCount = -1)
{
    if (aCount < 0)
        aCount = aWav.NumSamples - aFirst;
    std::vector<float> out(static_cast<size_t>(aCount));
    for (int64_t i = 0; i < aCount; ++i) {
        const TStereoSample f = aWav.Store->GetFrame(aFirst + i);
        out[size_t(i)] = aChannel == 0 ? f.Left : f.Right;
    }
    return out;
}

// The phase a sine fit at Guess drifts by between two stretches of Length samples Gap apart,
// as a frequency: unambiguous within Rate / (2 Gap) of Guess.
double FcPhaseDrift(std::span<const float> aX, double aGuess, double aRate, size_t aLength, size_t aGap)
{
    const double first = FitSine(aX.first(aLength), aGuess, aRate).Phase;
    const double second = FitSine(aX.subspan(aGap, aLength), aGuess, aRate).Phase;
    return aGuess +
           std::remainder(second - first, 2 * std::numbers::pi) * aRate / (2 * std::numbers::pi * double(aGap));
}

// The frequency of the tone within 6 Hz of Guess in X: the strongest sine fit on a quarter-hertz
// grid, refined by the phase drift over half of X.
double FcToneFrequency(std::span<const float> aX, double aGuess, double aRate)
{
    double best = aGuess, strongest = -1;
    for (double f = aGuess - 6; f <= aGuess + 6; f += 0.25)
        if (const double a = FitSine(aX, f, aRate).Amplitude; a > strongest) {
            strongest = a;
            best = f;
        }
    return FcPhaseDrift(aX, best, aRate, aX.size() / 4, aX.size() / 2);
}

double FcCents(double aHz, double aReference) { return 1200 * std::log2(aHz / aReference); }

double FcLevelDb(std::span<const float> aX, double aHz, double aRate)
{
    return 20 * std::log10(FitSine(aX, aHz, aRate).Amplitude);
}

std::vector<float> FcFromInt16(const std::vector<int16_t>& aSamples, int aChannels, int aChannel)
{
    std::vector<float> out;
    for (size_t i = size_t(aChannel); i < aSamples.size(); i += size_t(aChannels))
        out.push_back(float(aSamples[i]) / 32768.0f);
    return out;
}

class FormatConversion : public testing::Test {
protected:
    TEditorDocs docs;
    TWav wav;
    TFcSink sink;
};

TEST_F(FormatConversion, StereoToHalfRateMonoAveragesAndMatchesSox)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const int64_t n = 2 * FcRate + 11;
    const std::vector<TStereoSample> tones = FcTones(n, 440, 1000);
    docs.Make(wav, tones);
    const std::string in = docs.Dir.File("in.wav"), ref = docs.Dir.File("ref.wav");
    ASSERT_TRUE(WriteStereoFloatWav(in, FcRate, tones));
    ASSERT_EQ(RunTool("sox", {in, "-r", "22050", "-c", "1", "-b", "16", ref, "rate", "-v"}).ExitCode, 0);
    const std::vector<float> soxMono = FcFromInt16(SoxSamples16(ref, false), 1, 0);
    ASSERT_FALSE(soxMono.empty());

    bool changed = false;
    const TFormatChoice choice{FcRate, 22050, 16, 16, true, false, false};
    ASSERT_EQ(ConvertDocumentFormat(wav, choice, docs.Buffers, sink, "convert", changed), TTaskOutcome::Done);
    EXPECT_TRUE(changed);
    EXPECT_EQ(wav.NumSamples, std::llround(n / 2.0));
    EXPECT_EQ(wav.Frequency, 22050);
    EXPECT_FALSE(wav.Stereo);
    const std::vector<float> left = FcChannel(wav, 0), right = FcChannel(wav, 1);
    EXPECT_EQ(left, right);
    // Both channels went into the one: each tone at about half its level. The shared resampler's
    // anti-alias filter has a passband ripple of up to 1 dB, which bounds the level tolerance.
    EXPECT_NEAR(FcLevelDb(left, 440, 22050), 20 * std::log10(0.25), 1.0);
    EXPECT_NEAR(FcToneFrequency(left, 1000, 22050), FcToneFrequency(soxMono, 1000, 22050), 0.1);
    EXPECT_NEAR(FcLevelDb(left, 1000, 22050), FcLevelDb(soxMono, 1000, 22050), 1.0);
    // The difference to sox, once the filter's delay is taken out.
    const size_t common = std::min(left.size(), soxMono.size()) - 64;
    double snr = -1e9;
    for (size_t lag = 0; lag < 64; ++lag)
        snr = std::max(snr, SnrDb(std::span(soxMono).first(common), std::span(left).subspan(lag, common)));
    RecordProperty("SnrAgainstSoxRateV", std::to_string(snr));
    std::printf("SNR of the conversion against sox rate -v: %.1f dB\n", snr);
}

TEST_F(FormatConversion, ChannelChangesAtTheSameRateAverageOrCopy)
{
    const std::vector<TStereoSample> frames = TEditorDocs::Pattern(70000);
    docs.Make(wav, frames);
    bool changed = false;
    ASSERT_EQ(ConvertDocumentFormat(wav, {FcRate, FcRate, 16, 16, true, false, false}, docs.Buffers, sink, "", changed),
              TTaskOutcome::Done);
    ASSERT_EQ(wav.NumSamples, int64_t(frames.size()));
    for (int64_t i = 0; i < wav.NumSamples; i += 997) {
        const TStereoSample f = wav.Store->GetFrame(i);
        const float mean = (frames[size_t(i)].Left + frames[size_t(i)].Right) * 0.5f;
        ASSERT_EQ(f.Left, mean) << i;
        ASSERT_EQ(f.Right, mean) << i;
    }
    ASSERT_EQ(ConvertDocumentFormat(wav, {FcRate, FcRate, 16, 16, false, true, false}, docs.Buffers, sink, "", changed),
              TTaskOutcome::Done);
    EXPECT_TRUE(wav.Stereo);
    EXPECT_EQ(FcChannel(wav, 0), FcChannel(wav, 1));
}

TEST_F(FormatConversion, ResolutionAndFloatFlagChangeOnlyTheFormat)
{
    const std::vector<TStereoSample> frames = TEditorDocs::Pattern(5000);
    docs.Make(wav, frames);
    bool changed = false;
    ASSERT_EQ(ConvertDocumentFormat(wav, {FcRate, FcRate, 16, 32, true, true, true}, docs.Buffers, sink, "", changed),
              TTaskOutcome::Done);
    EXPECT_TRUE(changed);
    EXPECT_EQ(wav.BitsPerSample, 32);
    EXPECT_TRUE(wav.Float);
    EXPECT_EQ(wav.FileFormat, 3);
    EXPECT_TRUE(HoldsFrames(wav, frames));
    ASSERT_EQ(ConvertDocumentFormat(wav, {FcRate, FcRate, 32, 32, true, true, false}, docs.Buffers, sink, "", changed),
              TTaskOutcome::Done);
    EXPECT_FALSE(wav.Float);
    EXPECT_EQ(wav.FileFormat, 1);
}

TEST_F(FormatConversion, ACancelOrAnEmptyDocumentLeavesEverythingAsItWas)
{
    const std::vector<TStereoSample> frames = TEditorDocs::Pattern(200000);
    docs.Make(wav, frames);
    TWavTmp* const store = wav.Store.get();
    sink.StopAt = 2;
    bool changed = true;
    EXPECT_EQ(ConvertDocumentFormat(wav, {FcRate, 22050, 16, 24, true, false, true}, docs.Buffers, sink, "", changed),
              TTaskOutcome::Cancelled);
    EXPECT_FALSE(changed);
    EXPECT_EQ(wav.Store.get(), store);
    EXPECT_EQ(wav.Frequency, FcRate);
    EXPECT_EQ(wav.BitsPerSample, 16);
    EXPECT_TRUE(wav.Stereo);
    EXPECT_FALSE(wav.Float);
    EXPECT_TRUE(HoldsFrames(wav, frames));

    TWav empty;
    docs.Make(empty, {});
    sink.StopAt = -1;
    EXPECT_EQ(
        ConvertDocumentFormat(empty, {FcRate, 22050, 16, 16, true, false, false}, docs.Buffers, sink, "", changed),
        TTaskOutcome::Done);
    EXPECT_FALSE(changed);
    EXPECT_EQ(ConvertVinylDocument(empty, 1, 2, docs.Buffers, sink, ""), TTaskOutcome::Done);
    EXPECT_EQ(ConvertSpeedDocument(empty, 88200, nullptr, docs.Buffers, sink, ""), TTaskOutcome::Done);
    EXPECT_EQ(empty.NumSamples, 0);
    EXPECT_EQ(empty.Frequency, FcRate);
}

TEST_F(FormatConversion, AStoreThatCannotBeOpenedFailsWithItsReasonAndChangesNothing)
{
    const std::vector<TStereoSample> frames = TEditorDocs::Pattern(3000);
    docs.Make(wav, frames);
    // The temporary folder is a file: no store can be opened in it.
    const std::string notAFolder = docs.Dir.File("plain-file");
    WriteFileBytes(notAFolder, "x");
    const TSampleBufferSettings broken{1, 0, false, notAFolder};
    bool changed = true;
    const TTaskResult result =
        ConvertDocumentFormat(wav, {FcRate, 22050, 16, 16, true, false, false}, broken, sink, "", changed);
    EXPECT_EQ(result, TTaskOutcome::Failed);
    EXPECT_NE(result.Reason().find("store"), std::string::npos) << result.Reason();
    EXPECT_FALSE(changed);
    EXPECT_EQ(wav.Frequency, FcRate);
    EXPECT_TRUE(wav.Stereo);
    EXPECT_TRUE(HoldsFrames(wav, frames));
}

TEST_F(FormatConversion, FramesPastTheEndReadAsSilence)
{
    // The store holds loud frames beyond the document's end, as it does after a cut.
    docs.Make(wav, std::vector<TStereoSample>(30000, TStereoSample{0.25f, 0.25f}));
    for (int64_t i = 20000; i < 30000; ++i)
        wav.Store->PutFrame(i, {0.9f, -0.9f});
    wav.NumSamples = 20000;
    ASSERT_EQ(ConvertSpeedDocument(wav, 88200, nullptr, docs.Buffers, sink, ""), TTaskOutcome::Done);
    ASSERT_EQ(wav.NumSamples, 40000);
    for (int64_t i = 39000; i < 40000; ++i) {
        const TStereoSample f = wav.Store->GetFrame(i);
        ASSERT_LT(std::abs(f.Left), 0.3f) << i;
        ASSERT_LT(std::abs(f.Right), 0.3f) << i;
    }
}

TEST_F(FormatConversion, VinylSpeedLengthAndPitchAsSoxSpeed)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const int64_t n = 2 * FcRate;
    const std::vector<TStereoSample> tones = FcTones(n, 1000, 1000);
    docs.Make(wav, tones);
    const std::string in = docs.Dir.File("in.wav"), ref = docs.Dir.File("ref.wav");
    ASSERT_TRUE(WriteStereoFloatWav(in, FcRate, tones));
    ASSERT_EQ(RunTool("sox", {in, "-b", "16", ref, "speed", std::to_string(33333.0 / 45000.0)}).ExitCode, 0);
    const std::vector<float> soxLeft = FcFromInt16(SoxSamples16(ref, false), 2, 0);
    ASSERT_FALSE(soxLeft.empty());

    ASSERT_EQ(ConvertVinylDocument(wav, 1, 2, docs.Buffers, sink, ""), TTaskOutcome::Done);
    EXPECT_EQ(wav.NumSamples, std::llround(double(n) * 45000 / 33333));
    EXPECT_EQ(wav.Frequency, FcRate);
    const double expectedHz = 1000.0 * 33333 / 45000;
    const std::vector<float> left = FcChannel(wav, 0);
    EXPECT_NEAR(FcToneFrequency(left, expectedHz, FcRate), FcToneFrequency(soxLeft, expectedHz, FcRate), 0.1);
    EXPECT_NEAR(double(soxLeft.size()), double(wav.NumSamples), 0.001 * double(wav.NumSamples));
}

// The speed conversion with the pitch held, by either transposer. The own transposer's three
// heads lie 2,940 samples apart at ratio 2: a tone near 1 kHz with whole periods in that spacing
// (67 of 15 Hz) comes through whole, where 1,000 Hz itself would cancel.
constexpr double FcHeldHz = 1005;

class FormatConversionHeld : public FormatConversion, public testing::WithParamInterface<int> {};

TEST_P(FormatConversionHeld, DoubleSourceRateDoublesTheLengthAndKeepsThePitch)
{
    const int64_t n = FcRate;
    docs.Make(wav, FcTones(n, FcHeldHz, FcHeldHz));
    std::unique_ptr<TWavTransposerBaseStereo> transposer = CreateStereoTransposer(GetParam());
    transposer->SetQuality(TWavTransposerQuality::wtqGood);
    transposer->SetStereo(true);
    transposer->SetFrequency(FcRate);
    transposer->SetRatio(2.0);
    if (const std::string why = (transposer->Reset(), transposer->Failure()); !why.empty())
        GTEST_SKIP() << why;
    ASSERT_EQ(ConvertSpeedDocument(wav, 2 * FcRate, transposer.get(), docs.Buffers, sink, ""), TTaskOutcome::Done);
    EXPECT_EQ(wav.NumSamples, 2 * n);
    EXPECT_EQ(wav.Frequency, FcRate);
    // The second half, past the transposers' start.
    const std::vector<float> middle = FcChannel(wav, 0, n, n);
    const double heard = FcToneFrequency(middle, FcHeldHz, FcRate);
    EXPECT_NEAR(FcCents(heard, FcHeldHz), 0, 5);
    // A clean tone over a tenth of a second, not one beside noise.
    EXPECT_GT(SineSnrDb(std::span(middle).first(FcRate / 10), heard, FcRate), 10);
}

TEST_P(FormatConversionHeld, AnOctaveUpDoublesTheToneAtTheSameLengthLikeRubberband)
{
    ARV_SKIP_UNLESS_TOOLS("rubberband");
    const int64_t n = 2 * FcRate;
    const std::vector<TStereoSample> tones = FcTones(n, FcHeldHz, FcHeldHz);
    docs.Make(wav, tones);
    std::unique_ptr<TWavTransposerBaseStereo> transposer = CreateStereoTransposer(GetParam());
    transposer->SetQuality(TWavTransposerQuality::wtqGood);
    transposer->SetStereo(true);
    transposer->SetFrequency(FcRate);
    transposer->SetRatio(PitchRatio(12, 0));
    if (const std::string why = (transposer->Reset(), transposer->Failure()); !why.empty())
        GTEST_SKIP() << why;
    const std::string in = docs.Dir.File("in.wav"), ref = docs.Dir.File("ref.wav");
    ASSERT_TRUE(WriteStereoFloatWav(in, FcRate, tones));
    ASSERT_EQ(RunTool("rubberband", {"-p", "12", in, ref}).ExitCode, 0);
    const std::vector<float> rbLeft = FcFromInt16(SoxSamples16(ref, false), 2, 0);
    ASSERT_GT(rbLeft.size(), size_t(FcRate));

    TFilterRun run(*wav.Store, {0, n - 1}, {true, {true, true}}, sink);
    ASSERT_EQ(TPitchShift(*transposer).Run(run), TTaskOutcome::Done);
    EXPECT_EQ(wav.NumSamples, n);
    const std::vector<float> ours = FcChannel(wav, 0, n / 4, n / 2);
    const std::vector<float> theirs(rbLeft.begin() + n / 4, rbLeft.begin() + n / 4 + n / 2);
    // The same tone an octave up, where rubberband puts it, and as loud; the own transposer's
    // three windows add up to 1.5.
    const double octave = 2 * FcHeldHz;
    const double ourHz = FcToneFrequency(ours, octave, FcRate), theirHz = FcToneFrequency(theirs, octave, FcRate);
    EXPECT_NEAR(ourHz, theirHz, 2.0);
    const auto window = [](const std::vector<float>& aX) { return std::span(aX).first(FcRate / 10); };
    EXPECT_GT(SineSnrDb(window(ours), ourHz, FcRate), 10);
    const double gain = GetParam() == 0 ? 20 * std::log10(1.5) : 0;
    EXPECT_NEAR(FcLevelDb(window(ours), ourHz, FcRate) - gain, FcLevelDb(window(theirs), theirHz, FcRate), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Transposers, FormatConversionHeld, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int>& aInfo) { return aInfo.param == 1 ? "Kit" : "Own"; });

TEST(FormatConversionControls, SpeedBarSpinBoxVinylAndQualityArithmetic)
{
    // Track bar positions, the speed they mean and the source rate shown for 44,100 Hz.
    for (auto [position, percent, source] : {std::tuple{40, 70.0, 63000}, std::tuple{150, 150.0, 29400},
                                             std::tuple{0, 50.0, 88200}, std::tuple{100, 100.0, 44100}}) {
        EXPECT_DOUBLE_EQ(TrackPositionPercent(position), percent) << position;
        EXPECT_EQ(SourceRateForPercent(FcRate, percent), source) << position;
        EXPECT_EQ(SpeedTrackPosition(SpeedPercent(FcRate, source)), position) << position;
    }
    EXPECT_EQ(SpeedTrackPosition(20), 0);   // below 50 % the bar stays at its end
    EXPECT_EQ(SpeedTrackPosition(400), 200);
    for (auto [setting, index] : {std::pair{16, 0}, std::pair{33, 1}, std::pair{45, 2}, std::pair{78, 3},
                                  std::pair{0, 3}, std::pair{34, 3}, std::pair{-45, 3}})
        EXPECT_EQ(VinylSettingToIndex(setting, 3), index) << setting;
    EXPECT_EQ(VinylRate(1), 33333);
    EXPECT_EQ(VinylRate(7), 78000);
    for (auto [value, index] : {std::pair{0, 0}, std::pair{3, 3}, std::pair{4, 0}, std::pair{-1, 0}})
        EXPECT_EQ(TransposerQualityIndex(value), index) << value;
    EXPECT_EQ(RateOfItem("22050 Hz", 1), 22050);
    EXPECT_EQ(RateOfItem("22.050 hz", 1), 22050);
    EXPECT_EQ(RateOfItem("fast", 1), 1);
    EXPECT_EQ(RateOfItem("", 7), 7);
    EXPECT_DOUBLE_EQ(PitchRatio(12, 0), 2.0);
    EXPECT_EQ(ResampledLength(100001, 44100, 22050), 50001);
}

}   // namespace
