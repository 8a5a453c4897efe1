#include "filterengines/plugin/ArvFilterPluginEngine.h"

#include "filters/fftnoise/FFTNoiseTestDocument.h"
#include "filters/plugin/TestFilterPlugins.h"
#include "support/Signals.h"
#include "support/TaskResultPrinter.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr int FilterPluginEngineRate = 44100;

// An engine bound to test plug-in Name from the user's plug-in folder.
struct TBound {
    explicit TBound(const std::string& aName)
    {
        std::string why;
        EXPECT_TRUE(Engine.Load(TLoadedPlugins::Instance(), InstallTestPlugin(aName), ConfigFile, why)) << why;
    }
    TFilterPluginEngine Engine;
    std::string ConfigFile = GetConfigFolder() + "plugins/test.ini";
};

// Runs Engine over Range of Doc, stereo unless told otherwise.
TTaskResult RunOver(const TFilterPluginEngine& aEngine, TFFTNoiseTestDocument& aDoc, TFrameRange aRange,
                    bool aStereo = true, TProgressSink* aSink = nullptr)
{
    TStopAtSink quiet;
    TFilterRun run(aDoc.Store(), aRange, {aStereo, {true, true}}, aSink ? *aSink : quiet);
    return aEngine.Run(run, FilterPluginEngineRate, aStereo, aDoc.Length());
}

struct GainCase {
    const char* Name;
    const char* Plugin;
    TFilterPluginSamples Samples;
    double Tolerance;   // of one sample, at full scale 1
};

class PluginGain : public testing::TestWithParam<GainCase> {};

// The samples reach the plug-in in its format and come back: half gain halves every sample of
// both channels, to the resolution of the format; samples outside the range stay.
TEST_P(PluginGain, HalvesTheRangeInItsSampleFormat)
{
    const GainCase& c = GetParam();
    TBound bound(c.Plugin);
    ASSERT_EQ(bound.Engine.Samples(), c.Samples);
    bound.Engine.SetParameter(2, 500);
    const std::vector<float> left = SeededNoise(3000, 1, 0.9f), right = SeededNoise(3000, 2, 0.9f);
    TFFTNoiseTestDocument doc(left, right);
    ASSERT_EQ(RunOver(bound.Engine, doc, {100, 2899}), TTaskOutcome::Done);
    const std::vector<float> l = doc.Channel(0), r = doc.Channel(1);
    for (size_t i = 0; i < left.size(); ++i) {
        const double g = i >= 100 && i <= 2899 ? 0.5 : 1.0;
        ASSERT_NEAR(l[i], left[i] * g, c.Tolerance) << i;
        ASSERT_NEAR(r[i], right[i] * g, c.Tolerance) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, PluginGain,
                         testing::Values(GainCase{"Int16", "testgain16", TFilterPluginSamples::Int16, 1.0 / 32768},
                                         GainCase{"Int32", "testgain32", TFilterPluginSamples::Int32, 1e-7},
                                         GainCase{"Float", "testgainfloat", TFilterPluginSamples::Float, 0}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

// A delay of 100 frames over 5000: blocks of 1024 up to the range's end, then the 100 frames
// that follow it, and the output moved back by the delay is the input again, to the last frame
// of the range, whether real frames or silence follow it.
TEST(PluginDelay, CompensationGivesTheInputBackExactly)
{
    TBound bound("testdelay");
    ASSERT_EQ(bound.Engine.SampleDelay(), 100);
    for (const int64_t start : {500, 3000}) {
        SCOPED_TRACE(start);
        const std::vector<float> left = SeededNoise(8000, 3), right = SeededNoise(8000, 4);
        TFFTNoiseTestDocument doc(left, right);
        ASSERT_EQ(RunOver(bound.Engine, doc, {start, start + 4999}), TTaskOutcome::Done);
        EXPECT_EQ(doc.Channel(0), left);
        EXPECT_EQ(doc.Channel(1), right);
        std::vector<int32_t> blocks;
        for (int32_t i = 1; i <= bound.Engine.GetParameter(1000); ++i)
            blocks.push_back(bound.Engine.GetParameter(1000 + i));
        EXPECT_EQ(blocks, (std::vector<int32_t>{1024, 1024, 1024, 1024, 904, 100}));
    }
}

// A cancel during processing stops the run as cancelled; the frames written so far stay.
TEST(PluginRun, CancelKeepsWhatWasWritten)
{
    TBound bound("testgainfloat");
    bound.Engine.SetParameter(2, 0);
    const std::vector<float> x(10000, 0.5f);
    TFFTNoiseTestDocument doc(x);
    TStopAtSink stop(4096);
    EXPECT_EQ(RunOver(bound.Engine, doc, {0, 9999}, true, &stop), TTaskOutcome::Cancelled);
    const std::vector<float> y = doc.Channel(0);
    EXPECT_EQ(y[0], 0.0f);
    EXPECT_EQ(y[4095], 0.0f);
    EXPECT_EQ(y[9999], 0.5f);
}

// The normaliser can only scale right after its analysis: every pass it asks for runs before
// the first block is processed, and its largest value ends at half scale.
TEST(PluginScan, PassesRunBeforeProcessing)
{
    TBound bound("testnormalise");
    bound.Engine.SetParameter(3, 0);
    for (const int passes : {1, 3}) {
        bound.Engine.SetParameter(2, passes);
        TFFTNoiseTestDocument doc(Sine(4000, 440, FilterPluginEngineRate, 0.25));
        ASSERT_EQ(RunOver(bound.Engine, doc, {0, 3999}, false), TTaskOutcome::Done);
        EXPECT_EQ(bound.Engine.GetParameter(10), passes);
        const std::vector<float> y = doc.Channel(0);
        EXPECT_NEAR(*std::max_element(y.begin(), y.end()), 0.5, 1.0 / 32768);
    }
}

// A plug-in that refuses the end of its analysis, or the start of processing, fails the run
// with a reason and leaves the document as it was.
TEST(PluginScan, RefusalsFailTheRunWithoutProcessing)
{
    TBound bound("testnormalise");
    bound.Engine.SetParameter(2, 5);
    struct Case {
        const char* Name;
        bool FailEndScan;
        float Level;
    };
    for (const Case c : {Case{"EndScanRefused", true, 0.25f}, Case{"SilenceRefusedAtBeginProcess", false, 0.0f}}) {
        SCOPED_TRACE(c.Name);
        bound.Engine.SetParameter(3, c.FailEndScan);
        const std::vector<float> x(2000, c.Level);
        TFFTNoiseTestDocument doc(x);
        const TTaskResult r = RunOver(bound.Engine, doc, {0, 1999});
        EXPECT_EQ(r, TTaskOutcome::Failed);
        EXPECT_FALSE(r.Reason().empty());
        EXPECT_EQ(bound.Engine.GetParameter(11), 0);
        EXPECT_EQ(doc.Channel(0), x);
    }
}

class PluginLive : public testing::TestWithParam<const char*> {};

// Live blocks of uneven sizes give what the offline run gives, moved by the plug-in's delay,
// stereo and mono alike.
TEST_P(PluginLive, BlockByBlockEqualsOffline)
{
    TBound bound(GetParam());
    bound.Engine.SetParameter(2, 700);
    const int64_t n = 6000;
    const std::vector<float> left = SeededNoise(n, 5, 0.8f), right = SeededNoise(n, 6, 0.8f);
    const int64_t delay = bound.Engine.SampleDelay();

    TFFTNoiseTestDocument doc(left, right);
    ASSERT_EQ(RunOver(bound.Engine, doc, {0, n - 1}), TTaskOutcome::Done);

    std::vector<TStereoSample> live(size_t(n + delay), TStereoSample{0, 0});
    for (int64_t i = 0; i < n; ++i)
        live[size_t(i)] = {left[size_t(i)], right[size_t(i)]};
    std::vector<float> mono(left);
    mono.resize(size_t(n + delay), 0.0f);
    bound.Engine.BeginProcess(FilterPluginEngineRate, true);
    for (size_t at = 0, size = 1; at < live.size(); at += size, size = size * 3 % 997 + 1) {
        size = std::min(size, live.size() - at);
        bound.Engine.ProcessBlock(std::span(live).subspan(at, size), true);
    }
    bound.Engine.EndProcess();
    bound.Engine.BeginProcess(FilterPluginEngineRate, false);
    for (size_t at = 0, size = 700; at < mono.size(); at += size)
        bound.Engine.ProcessMonoBlock(std::span(mono).subspan(at, std::min(size, mono.size() - at)));
    bound.Engine.EndProcess();

    const std::vector<float> l = doc.Channel(0), r = doc.Channel(1);
    for (int64_t i = 0; i < n; ++i) {
        const TStereoSample f = live[size_t(i + delay)];
        ASSERT_EQ(f.Left, l[size_t(i)]) << i;
        ASSERT_EQ(f.Right, r[size_t(i)]) << i;
        ASSERT_EQ(mono[size_t(i + delay)], l[size_t(i)]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Plugins, PluginLive,
                         testing::Values("testgain16", "testgain32", "testgainfloat", "testdelay"));

TEST(LoadedPlugins, EachLibraryLoadsOnceWhateverPathLeadsToIt)
{
    const std::string path = InstallTestPlugin("testgainfloat");
    const fs::path link = fs::path(UserPluginFolder()) / "linked" / "gain.so";
    fs::create_directories(link.parent_path());
    std::error_code ec;
    fs::create_symlink(path, link, ec);
    std::string why;
    const TFilterPluginModule* first = TLoadedPlugins::Instance().Load(path, why);
    ASSERT_NE(first, nullptr) << why;
    EXPECT_EQ(TLoadedPlugins::Instance().Load(link.string(), why), first);
    EXPECT_EQ(first->Name(), "Test gain 32");
    EXPECT_TRUE(first->RealTime());
}

// What may not be loaded: each is refused with a reason, and nothing of it runs.
TEST(LoadedPlugins, UnsafeLoadsAreRefused)
{
    const fs::path user = UserPluginFolder();
    const fs::path unsafe = user / "unsafe";
    fs::create_directories(unsafe);
    const auto copy = [&](const std::string& aName, const fs::path& aTo, fs::perms aPerms) {
        fs::copy_file(TestPluginBuilt("testgain16"), aTo / aName, fs::copy_options::overwrite_existing);
        fs::permissions(aTo / aName, aPerms);
        return (aTo / aName).string();
    };
    const fs::perms plain = fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read;
    const std::string world = copy("world.so", unsafe, plain | fs::perms::others_write);
    const std::string group = copy("group.so", unsafe, plain | fs::perms::group_write);
    fs::create_directories(unsafe / "open");
    const std::string inOpenFolder = copy("inopen.so", unsafe / "open", plain);
    fs::permissions(unsafe / "open", fs::perms::all);
    TTempDir outside;
    const std::string elsewhere = copy("elsewhere.so", outside.Path(), plain);
    std::error_code ec;
    fs::remove(unsafe / "escape.so", ec);
    fs::create_symlink(elsewhere, unsafe / "escape.so");
    copy("escaped.so", GetLocalDataFolder(), plain);
    const fs::path dotdot = unsafe / ".." / ".." / "escaped.so";

    struct Case {
        const char* Name;
        std::string Path;
        const char* Reason;
    };
    const std::vector<Case> cases = {
        {"WorldWritableFile", world, "writable by anyone"},
        {"GroupWritableFile", group, "writable by its group"},
        {"FileInWorldWritableFolder", inOpenFolder, "writable by anyone"},
        {"OutsideTheFolders", elsewhere, "loaded only from"},
        {"BuildFolderOfTheTests", TestPluginBuilt("testgain16"), "loaded only from"},
        {"LinkLeadingOut", (unsafe / "escape.so").string(), "leads to"},
        {"RelativePath", "testgain16.so", "full path"},
        {"DotDotOut", dotdot.string(), "loaded only from"},
        {"NotAFilterPlugin", GetProgramFolder() + "plugins/codecs/flac/arvflacdecoder.so", "lacks the export Process"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string why;
        EXPECT_EQ(TLoadedPlugins::Instance().Load(c.Path, why), nullptr);
        EXPECT_NE(why.find(c.Reason), std::string::npos) << why;
        EXPECT_FALSE(why.empty());
    }
    fs::permissions(unsafe / "open", fs::perms::owner_all);
    fs::remove_all(unsafe);
    fs::remove(GetLocalDataFolder() + "escaped.so");
}

TEST(FilterPluginVersionText, MajorAndTwoDigitMinor)
{
    EXPECT_EQ(FilterPluginVersionText(0x06280000), "6.40");
    EXPECT_EQ(FilterPluginVersionText(0x07050000), "7.05");
    EXPECT_EQ(FilterPluginVersionText(0), "0.00");
}

}   // namespace
