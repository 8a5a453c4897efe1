/*
 * Checks the equalizer as an offline filter: the sound it writes, the preset names it takes and
 * lists, and what its window does on Cancel and OK. The fixture deletes the configuration file
 * around each test, and StorePreset puts a user preset there for the filter to find by name. The
 * sound test runs the filter over a selection of a test document, then feeds the same samples to
 * the live engine for that preset and compares the two.
 */
#include "effects/equalizer/ArvFilterEqualizer.h"

#include "controls/VclxButton.h"
#include "effects/equalizer/ArvEqualizer.h"
#include "effects/equalizer/EqualizerPresets.h"
#include "filterengines/base/ArvFilterCfgManagerProfiles.h"
#include "filterengines/catalogue/FilterEngineRegistry.h"
#include "filters/catalogue/ArvFilter.h"
#include "filters/catalogue/EffectRegistry.h"
#include "filters/fftnoise/FFTNoiseTestDocument.h"
#include "foundation/ArvCfg.h"
#include "foundation/CacheIniFile.h"
#include "platform/IniFile.h"
#include "support/ModalAnswers.h"
#include "support/Signals.h"
#include "support/TxrCoverage.h"

#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

const bool equalizerFilterWindow = RegisterTxrWindow(
    "TEqualizerFilter", [] { return std::make_unique<TArvEffectFilterForm>(nullptr, EqualizerFilterKind()); });

constexpr int FilterEqRate = 44100;

struct EqualizerFilterFile : testing::Test {
    // Removed before the test as well as after it, so presets left by a run that was cut short
    // cannot turn up here.
    EqualizerFilterFile() { std::filesystem::remove(ConfigFileName()); }
    ~EqualizerFilterFile() override { std::filesystem::remove(ConfigFileName()); }

    // A user preset Name of a gentle curve in Mode and size 2^Bits (Mode and Bits are global).
    static void StorePreset(const std::string& aName, int aMode, int aBits)
    {
        TEqualizerCfg cfg;
        cfg.Mode = aMode;
        cfg.Bits = aBits;
        cfg.NumSlider = 4;
        cfg.Sliders = {{{0, -6}, {2000, 8}, {9000, -4}, {22050, 3}}};
        TCacheIniFile ini(ConfigFileName());
        WriteEqualizerSettings(ini, aName, {cfg, 1, 0});
        // ASSERT_TRUE returns from the function it stands in: a failed write ends StorePreset but
        // not the test that called it.
        ASSERT_TRUE(ini.UpdateFile());
    }
};

struct OfflineCase {
    const char* Name;
    int Mode, Bits;
};
void PrintTo(const OfflineCase& c, std::ostream* os) { *os << c.Name; }

// Uses WithParamInterface because EqualizerFilterFile already derives from testing::Test;
// TestWithParam would add a second Test base.
class EqualizerFilterRun : public EqualizerFilterFile, public testing::WithParamInterface<OfflineCase> {};

// A selection shorter than the latency is processed whole, without a shift, exactly as the live
// equalizer processes the same frames from a reset; nothing outside the selection changes.
TEST_P(EqualizerFilterRun, ShortSelectionEqualsTheLiveOutputAndLeavesTheRestAlone)
{
    const OfflineCase& c = GetParam();
    StorePreset("Gentle", c.Mode, c.Bits);
    // Different seeds give the channels different noise, so swapped or merged channels show up as
    // mismatches.
    const std::vector<float> left = SeededNoise(30000, 7, 0.4f), right = SeededNoise(30000, 8, 0.4f);
    TFFTNoiseTestDocument doc(left, right);
    const std::unique_ptr<TFilterForm> filter = CreateFilterFormById(nullptr, "fiEqu");
    ASSERT_TRUE(filter);
    // LoadProfile takes no argument, so the profile name has to be in place before it is called.
    filter->SetProfileName("Gentle");
    filter->LoadProfile();
    filter->SetSampleRate(FilterEqRate);
    filter->SetStereo(true);
    // Both ends belong to the selection: 10499 - 10000 + 1 = 500 frames.
    const int64_t first = 10000, last = 10499;
    filter->Job.Store = &doc.Store();
    filter->Job.RangeStart = first;
    filter->Job.RangeEnd = last;
    filter->Job.DocumentLength = doc.Length();
    filter->Job.Unattended = true;
    ASSERT_TRUE(filter->Execute()) << filter->RunResult().Reason();

    const TFilterEngineEntry* entry = RegisteredFilterEngine("fiEqu");
    ASSERT_TRUE(entry && entry->MakeLive);
    const std::unique_ptr<TLiveEngine> live = entry->MakeLive("Gentle");
    live->SetSampleRate(FilterEqRate);
    live->SetStereo(true);
    live->ResetRealTime();
    const int64_t delay = live->GetSampleDelay();
    ASSERT_GT(delay, last - first) << "the selection is to be shorter than the latency";
    std::vector<TStereoSample> frames;
    // Feeds delay frames beyond the selection, since the live engine hands a frame back that much
    // later. They are the document's own samples, not silence, so last + delay must stay below the
    // 30000 stored.
    for (int64_t i = first; i <= last + delay; ++i)
        frames.push_back({left[size_t(i)], right[size_t(i)]});
    // ProcessBlock works in place: after this loop frames holds the output.
    for (size_t at = 0; at < frames.size(); at += 512)
        live->ProcessBlock(std::span(frames).subspan(at, std::min<size_t>(512, frames.size() - at)));

    const std::vector<float> outLeft = doc.Channel(0), outRight = doc.Channel(1);
    for (int64_t i = 0; i < doc.Length(); ++i) {
        if (i < first || i > last) {
            ASSERT_EQ(outLeft[size_t(i)], left[size_t(i)]) << i;
            ASSERT_EQ(outRight[size_t(i)], right[size_t(i)]) << i;
        } else {
            // Skips the latency: document frame 10000 is compared with frames[delay], and frame
            // 10499 with frames[499 + delay], the last one fed.
            const TStereoSample& want = frames[size_t(i - first + delay)];
            ASSERT_NEAR(outLeft[size_t(i)], want.Left, 2e-5) << i;
            ASSERT_NEAR(outRight[size_t(i)], want.Right, 2e-5) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, EqualizerFilterRun,
                         testing::Values(OfflineCase{"Transform1024", 1, 10}, OfflineCase{"Convolution2048", 0, 11}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The profile section names the preset: "Equalizer.<name>" that preset, anything else none.
TEST_F(EqualizerFilterFile, ThePresetComesFromTheSectionsTail)
{
    TArvEffectFilterForm filter(nullptr, EqualizerFilterKind());
    const TIniContents empty;
    const TIniContentsReader ini(empty, "none");
    for (const auto& [section, preset] : std::vector<std::pair<std::string, std::string>>{
             {"Equalizer.Warm", "Warm"}, {"Equalizer", ""}, {"Equalizer10.Warm", ""}, {"Other.Warm", ""}}) {
        // One filter is loaded four times, Warm first, so the empty answers also show that the
        // preset of an earlier load is dropped. Equalizer10.Warm shows that the dot must follow
        // Equalizer directly.
        filter.LoadSettings(ini, section);
        EXPECT_EQ(filter.EffectProfile(), preset) << section;
    }
}

TEST_F(EqualizerFilterFile, BuiltInPresetsHeadTheProfileList)
{
    StorePreset("Warm", 1, 11);
    const TArvEffectFilterForm filter(nullptr, EqualizerFilterKind());
    const std::vector<std::string> names = filter.GetProfileNames(true);
    const std::vector<std::string> builtIn = EqualizerBuiltInNames();
    ASSERT_EQ(names.size(), builtIn.size() + 1);
    for (size_t i = 0; i < builtIn.size(); ++i)
        EXPECT_EQ(names[i], FramedEqualizerPresetName(builtIn[i]));
    EXPECT_EQ(names.back(), "Warm");
    EXPECT_TRUE(CanMakeFilter(BuiltInFilter(7))) << BuiltInFilter(7).Id;
}

// Configure opens the equalizer on the profile's preset; Cancel keeps the name, OK takes the
// preset the window shows and is the only answer that confirms.
TEST_F(EqualizerFilterFile, ConfigureCancelKeepsTheProfileName)
{
    StorePreset("Warm", 1, 11);
    TArvEffectFilterForm filter(nullptr, EqualizerFilterKind());
    filter.SetProfileName("Warm");
    // The answer is registered first because Configure does not return until its modal window is
    // closed.
    AnswerNextModal([](QWidget* aWindow) {
        auto* equalizer = qobject_cast<TEqualizerForm*>(aWindow);
        ASSERT_TRUE(equalizer);
        // Retries while events are processed, so the window has time to show the preset before
        // anything is clicked.
        QTRY_COMPARE(equalizer->GetPresetName(), std::string("Warm"));
        QTest::mouseClick(equalizer->BtnMax, Qt::LeftButton);
        QTest::mouseClick(equalizer->BtnCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(filter.Configure()) << "Cancel confirms nothing";
    EXPECT_EQ(filter.GetProfileName(), "Warm");
    EXPECT_EQ(TIniFile(ConfigFileName()).ReadString("Equalizer", "Preset", "<none>"), "<none>")
        << "Cancel saves nothing";

    AnswerNextModal([](QWidget* aWindow) {
        auto* equalizer = qobject_cast<TEqualizerForm*>(aWindow);
        ASSERT_TRUE(equalizer);
        QTRY_COMPARE(equalizer->GetPresetName(), std::string("Warm"));
        // The box lists framed names, so the search text is framed too; the profile name checked
        // after OK is the plain one.
        const int telephone = equalizer->cboxPreset->findText(
            QString::fromStdString(FramedEqualizerPresetName(equalizer->BuiltInPresetNames()[1])));
        while (equalizer->cboxPreset->currentIndex() != telephone)
            QTest::keyClick(equalizer->cboxPreset,
                            equalizer->cboxPreset->currentIndex() < telephone ? Qt::Key_Down : Qt::Key_Up);
        QTest::mouseClick(equalizer->BtnOk, Qt::LeftButton);
    });
    EXPECT_TRUE(filter.Configure());
    EXPECT_EQ(filter.GetProfileName(), EqualizerBuiltInNames()[1]);
}

}   // namespace
