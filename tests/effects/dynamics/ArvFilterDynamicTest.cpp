/*
 * Runs the dynamics filter over small in-memory documents and checks what it writes, frame by
 * frame or by steady level. A test saves its settings to the settings file, points the form's Job
 * at a document and a range, and calls Execute; the settings reach the run through that file, so
 * they must be stored first. The reference is a TDynamicCompressor fed the same samples, the live
 * rack, or a level worked out from the curve. The fixture deletes the settings file before and
 * after each test, so that no test sees another's settings.
 */
#include "effects/dynamics/ArvFilterDynamic.h"

#include "effects/dynamics/ArvDynamicProcessor.h"
#include "effects/rack/ArvMainEffects.h"
#include "filters/catalogue/EffectRegistry.h"
#include "filters/fftnoise/FFTNoiseTestDocument.h"
#include "foundation/ArvCfg.h"
#include "foundation/CacheIniFile.h"
#include "support/ModalAnswers.h"
#include "support/Signals.h"
#include "support/TestEnv.h"
#include "support/Tools.h"
#include "support/TxrCoverage.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>

namespace {

// Namespace-scope constants, so both registrations happen during static initialisation, before a
// test body runs; the values serve only to make the calls.
const bool filterDynamicKeys = RegisterTxrKeys("arvfilterdynamic.txr", {"Processing"});
const bool filterDynamicWindow = RegisterTxrWindow(
    "TArvDynamicFilterForm", [] { return std::make_unique<TArvEffectFilterForm>(nullptr, DynamicFilterKind()); });

constexpr int DynamicRackRow = 6;

// Index and Points are set together, because the engine is also given these settings directly,
// without the file reader. Hold and Decay keep their defaults.
TDynamicSettings DynamicCurveSettings(int aIndex, int aAttack = 5)
{
    TDynamicSettings s;
    s.Attack = aAttack;
    s.Index = aIndex;
    s.Points = DynamicBuiltInCurve(aIndex);
    return s;
}

// The left channel of interleaved stereo samples.
std::vector<float> LeftOf(const std::vector<float>& aInterleaved)
{
    std::vector<float> left(aInterleaved.size() / 2);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = aInterleaved[2 * i];
    return left;
}

// The settings the dynamics window keeps, in Section of the settings file.
void StoreDynamicSettings(const TDynamicSettings& aSettings, const std::string& aSection = DynamicSection)
{
    // The ini object is a cache: the run sees the values only once UpdateFile has put them on
    // disk. ASSERT_TRUE returns from this helper alone, so a failed write marks the test as failed
    // but does not end it.
    TCacheIniFile ini(ConfigFileName());
    WriteDynamicSettings(ini, aSection, aSettings);
    ASSERT_TRUE(ini.UpdateFile());
}

// What a run over First .. Last of the channels L and R must write: the compressor's output of
// the range and the look-ahead after it (silence past the end), each frame D frames earlier.
std::vector<TStereoSample> ExpectedDynamicRun(const TDynamicSettings& aSettings, const std::vector<float>& aLeft,
                                              const std::vector<float>& aRight, int64_t aFirst, int64_t aLast,
                                              int aLastChannel = 1)
{
    TDynamicCompressor engine;
    engine.SetSettings(aSettings);
    engine.SetChannels(0, aLastChannel);
    // The delay depends on Attack, so it is asked for after SetSettings. With 5 ms it is 219
    // frames: for the range 3000 .. 5048 the loop feeds 3000 .. 5267, which is 2268 frames, and
    // keeps the last 2049, one for each frame of the range.
    const int64_t d = engine.GetSampleDelay();
    std::vector<TStereoSample> out;
    for (int64_t p = aFirst; p <= aLast + d; ++p) {
        // Only the left length is tested, so aRight must be at least as long.
        const bool inside = p < int64_t(aLeft.size());
        TStereoSample f = inside ? TStereoSample{aLeft[size_t(p)], aRight[size_t(p)]} : TStereoSample{};
        engine.ProcessFrame(f);
        // The frame that comes out at step p belongs to input p - d. The first d outputs come from
        // before the range and are dropped.
        if (p - d >= aFirst)
            out.push_back(f);
    }
    return out;
}

struct DynamicFilter : testing::Test {
    DynamicFilter()
    {
        std::filesystem::remove(ConfigFileName());
        const TEffectMakers* makers = RegisteredEffect("fiDynamic");
        // EXPECT rather than ASSERT, since ASSERT returns from the function and a constructor
        // cannot use it.
        EXPECT_TRUE(makers && makers->MakeFilter && makers->MakeLiveEditor);
        // The form passes from the maker's pointer to the fixture's. The cast is unchecked and
        // relies on "fiDynamic" being registered with a maker of TArvEffectFilterForm.
        form.reset(static_cast<TArvEffectFilterForm*>(makers->MakeFilter(nullptr).release()));
    }
    ~DynamicFilter() override { std::filesystem::remove(ConfigFileName()); }
    // Only fills in the Job; the processing starts with Execute. Both ends of the range are
    // inclusive, so a whole document is 0 .. Length() - 1. The Job keeps a plain pointer to the
    // store, so aDoc has to live until Execute returns.
    void Run(TFFTNoiseTestDocument& aDoc, int64_t aFirst, int64_t aLast)
    {
        form->Job.Store = &aDoc.Store();
        form->Job.DocumentLength = aDoc.Length();
        form->Job.RangeStart = aFirst;
        form->Job.RangeEnd = aLast;
    }
    std::unique_ptr<TArvEffectFilterForm> form;
};

struct DynamicRangeCase {
    const char* Name;
    int Attack;
    int64_t First, Last;   // Last -1: the document's last frame
    bool LeftOnly;
};

class DynamicFilterRange : public DynamicFilter, public testing::WithParamInterface<DynamicRangeCase> {};

// Every frame of the range through its last one is written with what the compressor makes of it
// and its look-ahead, read past the document's end as silence; nothing outside the range, and
// nothing of a channel left out, changes.
TEST_P(DynamicFilterRange, WritesTheRangeAlignedToItsLastFrame)
{
    const DynamicRangeCase& c = GetParam();
    // Music on the left and unrelated noise on the right, so that swapped or mixed channels cannot
    // pass.
    const std::vector<float> l = LeftOf(MusicLikeStereo(12000, 44100)), right = SeededNoise(12000, 11, 0.3f);
    TFFTNoiseTestDocument doc(l, right);
    const int64_t last = c.Last < 0 ? doc.Length() - 1 : c.Last;
    const TDynamicSettings settings = DynamicCurveSettings(7, c.Attack);
    StoreDynamicSettings(settings);
    Run(doc, c.First, last);
    form->SetChannelEnabled(1, !c.LeftOnly);
    EXPECT_TRUE(form->Execute());

    const std::vector<TStereoSample> expected =
        ExpectedDynamicRun(settings, l, right, c.First, last, c.LeftOnly ? 0 : 1);
    // Holds the expected run to the length of the range before the loop below indexes it by i -
    // First.
    ASSERT_EQ(int64_t(expected.size()), last - c.First + 1);
    // Goes over the whole document, not just the range, so a frame written before First or after
    // last fails against its input.
    for (int64_t i = 0; i < doc.Length(); ++i) {
        const TStereoSample f = doc.Store().GetFrame(i);
        const bool inside = i >= c.First && i <= last;
        ASSERT_EQ(f.Left, inside ? expected[size_t(i - c.First)].Left : l[size_t(i)]) << i;
        ASSERT_EQ(f.Right, inside && !c.LeftOnly ? expected[size_t(i - c.First)].Right : right[size_t(i)]) << i;
    }
    // A run that left its last frame alone would differ here, even if the expected values happened
    // to equal the input.
    EXPECT_NE(doc.Store().GetFrame(last).Left, l[size_t(last)]) << "the last frame is processed";
}

// The second case covers the 2049 frames 9951 .. 11999 with a delay of 440, so its look-ahead runs
// from 12000 to 12439, wholly past the end, and must be read as silence.
INSTANTIATE_TEST_SUITE_P(Table, DynamicFilterRange,
                         testing::Values(DynamicRangeCase{"MiddleOf2049", 5, 3000, 3000 + 2048, false},
                                         DynamicRangeCase{"ToTheEndAt10ms", 10, 12000 - 2049, -1, false},
                                         DynamicRangeCase{"LeftOnly", 5, 1000, 9000, true}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

// "None" leaves the sound as it was, sample for sample: the run takes back the look-ahead.
TEST_F(DynamicFilter, TheIdentityCurveLeavesTheRangeBitForBit)
{
    // Each attack gives another look-ahead, 219 frames at 5 ms and 440 at 10 ms. An error of one
    // frame in taking it back would shift the noise and break the exact comparison.
    for (const int attack : {5, 10, 100}) {
        const std::vector<float> left = SeededNoise(20000, 3, 0.9f), right = SeededNoise(20000, 4, 0.9f);
        TFFTNoiseTestDocument doc(left, right);
        StoreDynamicSettings(DynamicCurveSettings(0, attack));
        Run(doc, 0, doc.Length() - 1);
        ASSERT_TRUE(form->Execute());
        EXPECT_EQ(doc.Channel(0), left) << attack;
        EXPECT_EQ(doc.Channel(1), right) << attack;
    }
}

TEST_F(DynamicFilter, AProfileSectionChoosesTheProfileTheRunLoads)
{
    // The plain section holds the identity and the profile's section curve 9, so the level at the
    // end tells which of them the run loaded.
    StoreDynamicSettings(DynamicCurveSettings(0));
    StoreDynamicSettings(DynamicCurveSettings(9), std::string(DynamicSection) + ".Loud");
    const TCacheIniFile ini(ConfigFileName());
    // The profile is what follows the effect's own section name and a dot. The bare section, or
    // another effect's section with the same ending, gives the empty profile; the last call
    // selects Loud again for the run.
    form->LoadSettings(ini, "DynamicCompressor.Loud");
    EXPECT_EQ(form->EffectProfile(), "Loud");
    form->LoadSettings(ini, "DynamicCompressor");
    EXPECT_EQ(form->EffectProfile(), "");
    form->LoadSettings(ini, "LimiterFilter.Loud");
    EXPECT_EQ(form->EffectProfile(), "");
    form->LoadSettings(ini, "DynamicCompressor.Loud");

    const std::vector<float> quiet = Sine(20000, 1000, 44100, 0.01);
    TFFTNoiseTestDocument doc(quiet);
    Run(doc, 0, doc.Length() - 1);
    ASSERT_TRUE(form->Execute());
    const std::vector<float> out = doc.Channel(0);
    // Amplitude 0.01 is -40 dB, which the identity would leave as it is. The first 10000 frames
    // are skipped while the gain settles, and the last 1000 to stay clear of the end.
    const float peak = *std::max_element(out.begin() + 10000, out.end() - 1000);
    EXPECT_NEAR(20 * std::log10(peak), -10, 0.5) << "the automatic -10 dB of the profile, not the identity";
}

TEST_F(DynamicFilter, CancelKeepsTheWrittenFramesAndSaysCancelled)
{
    const std::vector<float> x = Sine(60000, 1000, 44100, 0.01);
    TFFTNoiseTestDocument doc(x);
    StoreDynamicSettings(DynamicCurveSettings(9));
    Run(doc, 0, doc.Length() - 1);
    int reports = 0;
    form->Job.OnProgress = [&](TFilterForm& aForm, int) {
        if (++reports == 3)
            aForm.AbortProcessing();
    };
    // Each reading is 600 later than the one before, so the time the run sees passing does not
    // depend on the speed of the machine.
    form->SetClock([t = uint32_t(0)]() mutable { return t += 600; });
    EXPECT_FALSE(form->Execute());
    EXPECT_EQ(form->RunResult(), TTaskOutcome::Cancelled);
    EXPECT_TRUE(form->Modified());
    const std::vector<float> out = doc.Channel(0);
    // The input never exceeds 0.01, so a value above 0.05 can only be a processed frame that was
    // kept after the abort.
    EXPECT_GT(std::fabs(out[1000]), 0.05f) << "the first frames were raised and stay so";
    EXPECT_EQ(out.back(), x.back()) << "the run stopped before the end";
}

// Configure shows the dynamics window modally; what it saves is what the next run uses.
TEST_F(DynamicFilter, ConfigureShowsTheDynamicsWindowAndTheRunUsesItsSettings)
{
    StoreDynamicSettings(DynamicCurveSettings(0));
    // The answer has to be in place before Configure, which blocks in the modal window until it is
    // closed. The stored identity makes sure that the -10 dB below comes from the choice made
    // here.
    AnswerNextModal([](QWidget* aWindow) {
        auto* window = qobject_cast<TDynamicProcessorForm*>(aWindow);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_FALSE(window->BtnMinimize->isVisible());
        window->coBoxMode->setCurrentIndex(9);
        window->BtnCfgOk->click();
    });
    EXPECT_TRUE(form->Configure());
    const std::vector<float> quiet = Sine(20000, 1000, 44100, 0.01);
    TFFTNoiseTestDocument doc(quiet);
    Run(doc, 0, doc.Length() - 1);
    ASSERT_TRUE(form->Execute());
    const std::vector<float> out = doc.Channel(0);
    EXPECT_NEAR(20 * std::log10(*std::max_element(out.begin() + 10000, out.end() - 1000)), -10, 0.5);
}

// What the rack plays, with no window of the effect made, equals what the filter writes, once the
// rack's reported latency is taken off, for blocks of any length.
TEST_F(DynamicFilter, OfflineOutputEqualsTheRacksLiveOutput)
{
    const TDynamicSettings settings = DynamicCurveSettings(6);
    StoreDynamicSettings(settings);
    const std::vector<float> l = LeftOf(SpeechLikeStereo(30000, 44100)), right = SeededNoise(30000, 8, 0.5f);
    TFFTNoiseTestDocument doc(l, right);
    Run(doc, 0, doc.Length() - 1);
    ASSERT_TRUE(form->Execute());

    TEffectsForm rack(nullptr);
    rack.Rack().SetFrequency(44100);
    rack.Rack().SetStereo(true);
    ASSERT_TRUE(rack.SetEffectState(DynamicRackRow, 1, 0));
    EXPECT_EQ(rack.EffectWindow(DynamicRackRow), nullptr) << "the effect runs with no window made";
    rack.Rack().ResetEffects();
    const int32_t d = rack.Rack().GetSampleDelay();
    EXPECT_EQ(d, 219);
    // The d extra frames are silence that pushes the last d frames of the input out of the delay.
    std::vector<TStereoSample> played(l.size() + size_t(d));
    for (size_t i = 0; i < l.size(); ++i)
        played[i] = {l[i], right[i]};
    std::mt19937 random(5);
    for (size_t at = 0; at < played.size();) {
        // Lengths of 1 to 1500 frames, cut to what is left. The fixed seed repeats the same split
        // on every run.
        const size_t n = std::min<size_t>(1 + random() % 1500, played.size() - at);
        rack.Rack().ProcessBlock(std::span(played).subspan(at, n));
        at += n;
    }
    // Input frame i is played at i + d: with a delay of 219, frame 0 is found at 219 and compared
    // with the frame the filter wrote at 0.
    for (int64_t i = 0; i < doc.Length(); ++i) {
        const TStereoSample f = doc.Store().GetFrame(i);
        ASSERT_EQ(played[size_t(i + d)].Left, f.Left) << i;
        ASSERT_EQ(played[size_t(i + d)].Right, f.Right) << i;
    }
}

struct DynamicToneCase {
    const char* Name;
    int Index;
    double InputDb, OutputDb;
};

class DynamicSoxTone : public DynamicFilter, public testing::WithParamInterface<DynamicToneCase> {};

// A steady 1 kHz tone made by sox comes out at the level the curve gives for its level.
TEST_P(DynamicSoxTone, SettlesOnTheStaticCurve)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const DynamicToneCase& c = GetParam();
    TTempDir dir;
    const std::string raw = dir.File("tone.f32");
    char gain[32];
    // The gain effect with -n first normalises the peak to full scale and then applies this value,
    // so InputDb is the tone's peak level.
    std::snprintf(gain, sizeof gain, "%g", c.InputDb);
    ASSERT_EQ(RunTool("sox", {"-n", "-r", "44100", "-c", "2", "-t", "f32", raw, "synth", "1", "sine", "1000", "gain",
                              "-n", gain})
                  .ExitCode,
              0);
    // The f32 type has no header: the file is interleaved 32-bit floats, which can be copied
    // straight into the vector.
    const std::string bytes = ReadFileBytes(raw);
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    std::vector<float> l(samples.size() / 2), r(samples.size() / 2);
    for (size_t i = 0; i < l.size(); ++i) {
        l[i] = samples[2 * i];
        r[i] = samples[2 * i + 1];
    }
    ASSERT_EQ(l.size(), 44100u);
    // The peak of the second half without its last 1000 samples, 22050 .. 43099 for this tone. The
    // length check above matters, as the unsigned subtraction would wrap for fewer than 1000
    // samples.
    const auto peakDb = [](const std::vector<float>& aX) {
        float peak = 0;
        for (size_t i = aX.size() / 2; i < aX.size() - 1000; ++i)
            peak = std::max(peak, std::fabs(aX[i]));
        return 20 * std::log10(double(peak));
    };
    // Checks the source first, so that a wrong tone is not taken for an error of the compressor.
    ASSERT_NEAR(peakDb(l), c.InputDb, 0.05) << "sox's tone";
    TFFTNoiseTestDocument doc(l, r);
    StoreDynamicSettings(DynamicCurveSettings(c.Index));
    Run(doc, 0, doc.Length() - 1);
    ASSERT_TRUE(form->Execute());
    EXPECT_NEAR(peakDb(doc.Channel(0)), c.OutputDb, 0.5);
    EXPECT_NEAR(peakDb(doc.Channel(1)), c.OutputDb, 0.5);
}

// Curve 6 halves the level in dB and lowers it by 3: -40 gives -20 - 3 = -23. Curve 9 gives -10
// for each input level.
INSTANTIATE_TEST_SUITE_P(
    Table, DynamicSoxTone,
    testing::Values(DynamicToneCase{"Compress12At0", 6, 0, -3}, DynamicToneCase{"Compress12At20", 6, -20, -13},
                    DynamicToneCase{"Compress12At40", 6, -40, -23}, DynamicToneCase{"Compress12At60", 6, -60, -33},
                    DynamicToneCase{"Auto10At0", 9, 0, -10}, DynamicToneCase{"Auto10At30", 9, -30, -10},
                    DynamicToneCase{"Auto10At60", 9, -60, -10}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

}   // namespace
