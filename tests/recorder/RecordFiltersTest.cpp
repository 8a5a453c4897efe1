#include "recorder/RecordFilters.h"

#include "controls/VclxButton.h"
#include "controls/VclxSpinEdit.h"
#include "devices/WavInpMM.h"
#include "filters/catalogue/ArvFilter.h"
#include "filters/plugin/TestFilterPlugins.h"
#include "filters/limiter/ArvFilterLimiter.h"
#include "filterengines/catalogue/FilterEngineRegistry.h"
#include "foundation/ArvCfgKeys.h"
#include "support/AlsaTestConfig.h"
#include "support/ModalAnswers.h"
#include "support/Signals.h"
#include "support/SoundTestServers.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cmath>
#include <ostream>
#include <thread>
#include <vector>

namespace {

// The slots find plug-ins by name in the catalogue, which reads the plug-in folders once per run.
const testing::Environment* const testPlugins = InstallTestPluginsFirst({"testgain16", "testdelay", "testnormalise"});

struct TSlotCase {
    const char* Name;
    std::array<std::string, TRecordFilters::SlotCount> Names;
    std::array<bool, TRecordFilters::SlotCount> Made;
    const char* Why;   // part of the reason; empty when all were made
    int64_t Skip;
};

void PrintTo(const TSlotCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class RecordFilterSlots : public testing::TestWithParam<TSlotCase> {};

// Sets a parameter of the test gain plug-in, whose library keeps one set of settings for the
// slot's engine and any window of it.
void SetTestGainParameter(int32_t aIndex, int32_t aValue)
{
    std::string why;
    const TFilterPluginModule* gain = TLoadedPlugins::Instance().Load(InstallTestPlugin("testgain16"), why);
    ASSERT_NE(gain, nullptr) << why;
    gain->Exports().SetParameter(aIndex, aValue);
}

// The gain the filters run through, as it was first loaded.
class RecordFilters : public testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(ResetTestGain(InstallTestPlugin("testgain16"))); }
};

}   // namespace

TEST_P(RecordFilterSlots, NamesMakeTheirFiltersAndFailuresSayWhy)
{
    const TSlotCase& c = GetParam();
    std::array<std::string, TRecordFilters::SlotCount> names = c.Names;
    // A built-in filter stands in the settings under its display name.
    for (std::string& name : names)
        if (name == "fiLimiter")
            name = FilterNameFromId(name);
    TRecordFilters filters;
    std::string why;
    EXPECT_EQ(filters.Create(names, 44100, true, why), std::string(c.Why).empty()) << why;
    EXPECT_NE(why.find(c.Why), std::string::npos) << why;
    for (int i = 0; i < TRecordFilters::SlotCount; ++i)
        EXPECT_EQ(filters.Filter(i) != nullptr, c.Made[size_t(i)]) << "slot " << i;
    EXPECT_EQ(filters.FramesToSkip(), c.Skip);
    filters.Free();
    EXPECT_FALSE(filters.Any());
}

INSTANTIATE_TEST_SUITE_P(
    Table, RecordFilterSlots,
    testing::Values(
        TSlotCase{"EmptySlots", {"-", "--", "---"}, {false, false, false}, "", 0},
        TSlotCase{"PluginsByShortName", {"Test gain 16", "", "Delay"}, {true, false, true}, "", 100},
        TSlotCase{"BuiltInByDisplayName", {"fiLimiter", "-", "-"}, {true, false, false}, "", 0},
        // Not a live filter, and a plug-in that runs offline only: the other slots still run.
        TSlotCase{"UnknownName", {"fiEqu10", "Delay", "-"}, {false, true, false}, "fiEqu10: ", 100},
        TSlotCase{
            "OfflinePlugin", {"-", "Test gain 16", "Test normaliser"}, {false, true, false}, "Test normaliser: ", 0}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

// A sine recorded from the capture device through the gain at half and the delay: what is kept is
// the recorded signal at half its level from its very first frame.
TEST_F(RecordFilters, RecordedBlocksPassTheSlotsAndLoseExactlyTheDelay)
{
    // A device that keeps real time: one that captures at once would overwrite what was not read.
    if (const std::string why = PulseServerMissing(); !why.empty())
        GTEST_SKIP() << why;
    TAlsaTestConfig config;
    const std::string file = config.File("in.raw");
    std::vector<int16_t> samples(size_t(2 * 44100));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(std::lrint(20000 * std::sin(0.031 * double(i / 2) + (i % 2))));
    WriteFileBytes(file, std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 2));
    config.Use(TAlsaTestConfig::DefaultReadsFile(file));

    TRecordFilters filters;
    std::string why;
    ASSERT_TRUE(filters.Create({"Test gain 16", "Delay", "-"}, 44100, true, why)) << why;
    SetTestGainParameter(2, 500);   // half
    TWavInpMM input;
    input.SetDevNr(-1);
    input.SetFrequency(44100);
    input.SetChannels(2);
    input.SetBitsPerSample(16);
    input.SetBufferSize(176400);
    input.SetOpen(true);
    input.SetStart(input.Open());
    ASSERT_TRUE(input.Start()) << input.LastError();

    std::vector<TStereoSample> recorded;
    std::vector<TStereoSample> block(512);
    for (int tries = 0; recorded.size() < 30000 && tries < 2000; ++tries) {
        if (!input.ReadFloat(block)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        std::span<TStereoSample> kept;
        ASSERT_TRUE(filters.Process(block, kept, why)) << why;
        recorded.insert(recorded.end(), kept.begin(), kept.end());
    }
    ASSERT_GE(recorded.size(), size_t(30000));
    EXPECT_EQ(filters.FramesToSkip(), 0);
    for (size_t i = 0; i < recorded.size(); ++i) {
        ASSERT_NEAR(recorded[i].Left * 32768.0, std::nearbyint(samples[2 * i] * 0.5), 0.01) << "frame " << i;
        ASSERT_NEAR(recorded[i].Right * 32768.0, std::nearbyint(samples[2 * i + 1] * 0.5), 0.01) << "frame " << i;
    }
}

TEST_F(RecordFilters, AFilterThatRefusesABlockIsReportedWithItsName)
{
    TRecordFilters filters;
    std::string why;
    ASSERT_TRUE(filters.Create({"-", "Test gain 16", "-"}, 44100, true, why)) << why;
    SetTestGainParameter(3, 1);
    std::vector<TStereoSample> block(512);
    std::span<TStereoSample> kept;
    EXPECT_FALSE(filters.Process(block, kept, why));
    EXPECT_EQ(why, "Test gain 16: the plug-in stopped processing");
    EXPECT_TRUE(kept.empty());
}

// A limiter slot runs in the stored settings with no window of it made. Its set-up window is made
// when opened, shows the settings the slot runs with, and what the user sets there is heard from
// the next block; the window goes when the set-up closes, and the slot runs on.
TEST_F(RecordFilters, ASlotRunsWithNoWindowAndItsSetUpEditsTheRunningFilter)
{
    WriteFileBytes(ConfigFileName(), "[LimiterFilter]\nLimit=70\n");
    const auto limiterWindows = [] {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return std::count_if(windows.begin(), windows.end(),
                             [](const QWidget* aWindow) { return qobject_cast<const TLimiterFilterForm*>(aWindow); });
    };
    TRecordFilters filters;
    std::string why;
    ASSERT_TRUE(filters.Create({FilterNameFromId("fiLimiter"), "-", "-"}, 44100, true, why)) << why;
    EXPECT_EQ(limiterWindows(), 0) << "no window is made with the slot";
    // A limiter made in the settings stored now, begun.
    const auto storedLimiter = [] {
        std::unique_ptr<TLiveEngine> stored = RegisteredFilterEngine("fiLimiter")->MakeLive("");
        stored->SetSampleRate(44100);
        stored->SetStereo(true);
        stored->ResetRealTime();
        return stored;
    };
    const std::vector<float> x = SeededNoise(4096, 3, 0.99f);
    const auto heardBy = [&](const auto& aProcess) {
        std::vector<TStereoSample> frames;
        for (const float v : x)
            frames.push_back({v, -v});
        aProcess(std::span(frames));
        return frames;
    };
    const auto slotHears = [&](std::span<TStereoSample> aFrames) {
        std::span<TStereoSample> kept;
        EXPECT_TRUE(filters.Process(aFrames, kept, why)) << why;
    };
    const auto same = [](const std::vector<TStereoSample>& aA, const std::vector<TStereoSample>& aB) {
        return std::equal(aA.begin(), aA.end(), aB.begin(), aB.end(),
                          [](TStereoSample a, TStereoSample b) { return a.Left == b.Left && a.Right == b.Right; });
    };
    const std::unique_ptr<TLiveEngine> at70 = storedLimiter();
    EXPECT_TRUE(same(heardBy(slotHears), heardBy([&](auto aFrames) { at70->ProcessBlock(aFrames); })));

    int shownLimit = 0;
    AnswerNextModal([&](QWidget* aWindow) {
        auto* limiter = qobject_cast<TLimiterFilterForm*>(aWindow);
        ASSERT_NE(limiter, nullptr);
        shownLimit = limiter->sedLimit->Value();
        limiter->sedLimit->SetValue(30);
        QTest::mouseClick(limiter->BtnCfgOk, Qt::LeftButton);
    });
    EXPECT_TRUE(filters.ShowSetup(0, nullptr));
    EXPECT_EQ(shownLimit, 70) << "the window shows what the slot runs with";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(limiterWindows(), 0) << "the set-up's window went with it";
    const std::unique_ptr<TLiveEngine> at30 = storedLimiter();   // OK stored the limit
    const std::vector<TStereoSample> edited = heardBy(slotHears);
    EXPECT_TRUE(same(edited, heardBy([&](auto aFrames) { at30->ProcessBlock(aFrames); })))
        << "the edit was heard at the next block, and the slot runs on without the window";
    EXPECT_FALSE(same(edited, heardBy([&](auto aFrames) { at70->ProcessBlock(aFrames); })));
    std::filesystem::remove(ConfigFileName());
}
