// The record pre-processing over documents in memory: the inverse RIAA step beside sox, the speed
// table, the scale to a peak, the plug-in's version and texts, and a store put back after a
// cancel or a failing later step.
#include "editor/ArvEditorPreProcess.h"
#include "editor/ArvEditorPreProcessConfig.h"

#include "editor/EditorDocs.h"
#include "filters/plugin/ArvFilterPlugin.h"
#include "platform/IniFile.h"
#include "samplestore/WavTmp.h"
#include "support/TestEnv.h"
#include "support/TxrCoverage.h"
#include "support/Tools.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <fstream>
#include <numbers>
#include <numeric>

namespace {

const bool preProcessWindow = RegisterTxrWindow(
    "TWavEditorPreProcessConfigForm", [] { return std::make_unique<TWavEditorPreProcessConfigForm>(nullptr); });

constexpr int64_t PreImpulseLength = 1 << 16;
constexpr float PreImpulseHeight = 0.01f;

// A document of Frames at 44.1 kHz and the pre-processing on it.
struct TPreProcessDoc {
    explicit TPreProcessDoc(const std::vector<TStereoSample>& aFrames, bool aStereo = true)
    {
        docs.Make(Wav, aFrames, aStereo);
        PreProcess.Document = &Wav;
    }
    TEditorDocs docs;
    TWav Wav;
    TWavEditorPreProcess PreProcess;
};

std::vector<TStereoSample> Tone(int64_t aFrames, double aPeak)
{
    std::vector<TStereoSample> frames(static_cast<size_t>(aFrames));
    for (int64_t i = 0; i < aFrames; ++i) {
        const float v = float(aPeak * std::sin(2 * std::numbers::pi * 1000 * double(i) / 44100));
        frames[size_t(i)] = {v, v / 2};
    }
    return frames;
}

double GainAt(const std::vector<float>& aResponse, double aFrequency)
{
    std::complex<double> sum = 0, w = 1;
    const std::complex<double> step = std::polar(1.0, -2 * std::numbers::pi * aFrequency / 44100);
    for (const float v : aResponse) {
        sum += double(v) * w;
        w *= step;
    }
    return 20 * std::log10(std::abs(sum) / PreImpulseHeight);
}

// A sink that stops the run at its Nth report.
struct TStopAtReport final : TProgressSink {
    int StopAt = -1;
    int Reports = 0;
    bool Report(const TTaskProgress&) override { return Reports++ != StopAt; }
};

// A plug-in window that answers what the test wants without a library behind it.
class TFakeRiaa final : public TPluginFilterForm {
public:
    int32_t TextChar = 'a';
    int32_t GetParameter(int32_t) override { return TextChar; }
};

}   // namespace

// Sox's RIAA playback curve on the same impulse, 20 Hz..20 kHz, with the mean level difference
// (the step's level and sox's own 0 dB point) taken out.
TEST(EditorPreProcess, InverseRiaaFollowsSoxWithinHalfADecibel)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    std::vector<TStereoSample> impulse(PreImpulseLength, TStereoSample{0, 0});
    impulse[0] = {PreImpulseHeight, PreImpulseHeight};
    TPreProcessDoc doc(impulse);
    doc.PreProcess.Settings.iRIAAvolume = 0;
    ASSERT_EQ(doc.PreProcess.RunInverseRiaa(), TTaskOutcome::Done);
    std::vector<float> ours(PreImpulseLength);
    for (int64_t i = 0; i < PreImpulseLength; ++i)
        ours[size_t(i)] = doc.Wav.Store->GetFrame(i).Right;

    const TTempDir dir;
    std::vector<float> x(PreImpulseLength, 0.0f);
    x[0] = PreImpulseHeight;
    WriteFileBytes(dir.File("impulse.f32"), std::string(reinterpret_cast<const char*>(x.data()), x.size() * 4));
    const TToolResult r = RunTool("sox", {"-t", "f32", "-r", "44100", "-c", "1", dir.File("impulse.f32"), "-t", "f32",
                                          dir.File("sox.f32"), "riaa"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const std::string bytes = ReadFileBytes(dir.File("sox.f32"));
    std::vector<float> theirs(bytes.size() / sizeof(float));
    std::memcpy(theirs.data(), bytes.data(), theirs.size() * sizeof(float));
    std::vector<double> diff;
    for (double f = 20; f <= 20000; f *= std::pow(2.0, 0.25))
        diff.push_back(GainAt(ours, f) - GainAt(theirs, f));
    const double mean = std::accumulate(diff.begin(), diff.end(), 0.0) / double(diff.size());
    for (const double d : diff)
        EXPECT_NEAR(d - mean, 0, 0.5);
}

// The speed pair 78 -> 45 reads the document as 25,442 Hz; the percentage 50.00 % doubles it.
TEST(EditorPreProcess, ResamplingLengthensByTheSpeedFactor)
{
    struct Case {
        int Index, PercentX100, InputRate;
        int64_t Length;
    };
    for (const Case c : {Case{12, 10000, 25442, 173333}, Case{0, 5000, 22050, 200000}, Case{9, 10000, 76440, 57692}}) {
        SCOPED_TRACE(c.Index);
        TPreProcessDoc doc(Tone(100000, 0.5));
        doc.PreProcess.Settings.ResampleIndex = c.Index;
        doc.PreProcess.Settings.ResamplePercentX100 = c.PercentX100;
        EXPECT_EQ(ResampleInputRate(44100, doc.PreProcess.Settings), c.InputRate);
        ASSERT_EQ(doc.PreProcess.RunResample(), TTaskOutcome::Done);
        EXPECT_NEAR(double(doc.Wav.NumSamples), double(c.Length), 3);
        EXPECT_EQ(doc.Wav.Frequency, 44100);
        EXPECT_EQ(doc.Wav.Store->Peaks(), 0) << "the new store keeps the old one's peaks mode";
    }
}

// The largest value either way sets the gain: a peak of -0.6 ends at -0.9; a silent document stays
// silent; a mono document keeps both channels equal.
TEST(EditorPreProcess, TheScaleTakesTheLargestMagnitude)
{
    std::vector<TStereoSample> frames(1000, TStereoSample{0.1f, 0.2f});
    frames[500] = {-0.6f, 0.3f};
    TPreProcessDoc doc(frames);
    doc.PreProcess.Settings.AutoScale = true;
    ASSERT_EQ(doc.PreProcess.Run(), TTaskOutcome::Done);
    EXPECT_NEAR(doc.Wav.Store->GetFrame(500).Left, -0.9f, 1e-6);
    EXPECT_NEAR(doc.Wav.Store->GetFrame(0).Right, 0.3f, 1e-6);

    TPreProcessDoc silent(std::vector<TStereoSample>(1000, TStereoSample{0, 0}));
    silent.PreProcess.Settings.AutoScale = true;
    ASSERT_EQ(silent.PreProcess.Run(), TTaskOutcome::Done);
    EXPECT_EQ(silent.Wav.Store->GetFrame(10).Left, 0.0f);

    TPreProcessDoc mono(std::vector<TStereoSample>(1000, TStereoSample{0.45f, 0.45f}), false);
    mono.PreProcess.Settings.AutoScale = true;
    ASSERT_EQ(mono.PreProcess.Run(), TTaskOutcome::Done);
    EXPECT_NEAR(mono.Wav.Store->GetFrame(3).Left, 0.9f, 1e-6);
    EXPECT_EQ(mono.Wav.Store->GetFrame(3).Right, mono.Wav.Store->GetFrame(3).Left);
}

TEST(EditorPreProcess, PluginVersionsCompareAsNumbers)
{
    for (const char* usable : {"6.40", "7.00", "10.00", "6.4"})
        EXPECT_TRUE(RiaaVersionUsable(usable)) << usable;
    for (const char* old : {"6.39", "5.99", "", "six"})
        EXPECT_FALSE(RiaaVersionUsable(old)) << old;
    EXPECT_EQ(RiaaVersionText("6.40", "RIAA"), "6.40");
    EXPECT_EQ(RiaaVersionText("10.00", "RIAA"), "10.00");
    EXPECT_EQ(RiaaVersionText("1.00", "RIAA 6.41"), "6.41");
}

TEST(EditorPreProcess, PluginTextsEndAfter255Characters)
{
    TFakeRiaa endless;
    EXPECT_EQ(ReadPluginText(endless, 100), std::string(255, 'a'));
    endless.TextChar = 0;
    EXPECT_EQ(ReadPluginText(endless, 100), "");
}

// A cancel during the resampling, and a plug-in step failing after it, leave the document on its
// own store with its own length.
TEST(EditorPreProcess, AStoppedRunPutsTheStoreBack)
{
    const std::vector<TStereoSample> frames = Tone(100000, 0.5);
    {
        TPreProcessDoc doc(frames);
        TWavTmp* const store = doc.Wav.Store.get();
        TStopAtReport stop;
        stop.StopAt = 3;
        doc.PreProcess.Progress = &stop;
        doc.PreProcess.Settings.ResampleIndex = 12;
        EXPECT_EQ(doc.PreProcess.RunResample(), TTaskOutcome::Cancelled);
        EXPECT_EQ(doc.Wav.Store.get(), store);
        EXPECT_EQ(doc.Wav.NumSamples, 100000);
    }
    TPreProcessDoc doc(frames);
    TWavTmp* const store = doc.Wav.Store.get();
    doc.Wav.Store->SetPeaks(2);
    doc.PreProcess.MakePlugin = [](std::string& aWhy) {
        aWhy = "no plug-in file is called \"aurivestra_riaa.so\"";
        return nullptr;
    };
    doc.PreProcess.Settings.Resample = true;
    doc.PreProcess.Settings.ResampleIndex = 12;
    doc.PreProcess.Settings.Equalization = true;
    const TTaskResult result = doc.PreProcess.Run();
    ASSERT_EQ(result, TTaskOutcome::Failed);
    EXPECT_NE(result.Reason().find("aurivestra_riaa"), std::string::npos) << result.Reason();
    EXPECT_EQ(doc.Wav.Store.get(), store);
    EXPECT_EQ(doc.Wav.NumSamples, 100000);
    EXPECT_EQ(store->Peaks(), 2);
    EXPECT_TRUE(HoldsFrames(doc.Wav, frames));
}

// Values outside the controls' ranges are held to them; 0 % would divide by zero.
TEST(EditorPreProcess, SettingsAreHeldToTheirControls)
{
    const TTempDir dir;
    const std::string file = dir.File("settings.ini");
    std::ofstream(file) << "[EditorPreProcess]\nResampleIndex=40\nResamplePercentX100=0\nAutoScalePercent=400\n"
                           "iRIAAvolume=-99\nEqualizationVolume=7\nResample=1\n";
    TWavEditorPreProcess pre;
    pre.ReadSettings(TIniFile(file), PreProcessSection);
    EXPECT_EQ(pre.Settings.ResampleIndex, 12);
    EXPECT_EQ(pre.Settings.ResamplePercentX100, 2000);
    EXPECT_EQ(pre.Settings.AutoScalePercent, 100);
    EXPECT_EQ(pre.Settings.iRIAAvolume, -30);
    EXPECT_EQ(pre.Settings.EqualizationVolume, 0);
    EXPECT_TRUE(pre.Settings.Resample);
    TPreProcessSettings zero;
    zero.ResamplePercentX100 = 0;
    EXPECT_EQ(ResampleInputRate(44100, zero), 8820);
}

// The settings window lists the plug-in's curves with their descriptions, and keeps OK off with
// the reason when the plug-in cannot be used.
TEST(EditorPreProcessConfig, ListsTheCurvesAndExplainsAMissingPlugin)
{
    TWavEditorPreProcess pre;
    TWavEditorPreProcessConfigForm form(nullptr);
    form.MakePlugin = pre.MakePlugin;
    form.Settings.Equalization = true;
    form.Settings.EqualizationType = 2;
    form.LoadControls();
    ASSERT_EQ(form.GetEqualizationCount(), 10);
    EXPECT_FALSE(form.GetEqualizationName(0).isEmpty());
    EXPECT_FALSE(form.GetEqualizationId(0).isEmpty());
    form.show();
    EXPECT_EQ(form.cbxEqualization->currentIndex(), 2);
    form.cbxEqualization->setCurrentIndex(3);
    EXPECT_EQ(form.Settings.EqualizationType, 3);
    EXPECT_TRUE(form.BtnOk->isEnabled());
    form.SetValid(false);
    form.SetPluginNotInstalledText("missing\n\nplug-in");
    EXPECT_FALSE(form.BtnOk->isEnabled());
    EXPECT_TRUE(form.PluginNotInstalledLabel->isVisible());
    EXPECT_EQ(form.PluginNotInstalledLabel->text(), "missing\nplug-in");
}
