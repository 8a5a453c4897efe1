// The ten-band equalizer as a filter: the preset it runs, its profile list, its configuration
// through the equalizer's window, and its run over a range against the live window's output.
#include "effects/equalizer10/ArvFilterEqualizer10.h"

#include "controls/VclxButton.h"
#include "controls/VclxVTrackBar.h"
#include "effects/equalizer10/ArvEqualizer10.h"
#include "filters/catalogue/ArvFilter.h"
#include "filters/catalogue/EffectRegistry.h"
#include "filters/fftnoise/FFTNoiseTestDocument.h"
#include "foundation/ArvCfg.h"
#include "foundation/TxtRscAbstract.h"
#include "platform/IniFile.h"
#include "support/EditedLive.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/Signals.h"
#include "support/TxrCoverage.h"

#include <QComboBox>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

const bool equalizerFilter10Window = RegisterTxrWindow(
    "TEqualizerFilter10", [] { return std::make_unique<TArvEffectFilterForm>(nullptr, Equalizer10FilterKind()); });

// Frames by which the engine's output trails its input. Each offset between heard and the document
// below rests on this figure.
constexpr int64_t FilterEq10Delay = 8192;

struct EqualizerFilter10 : testing::Test {
    // The member filter is built before this body runs, so it exists before the old settings file
    // is removed and "Mine" is saved. Tests that run or configure the preset therefore call
    // LoadProfile or LoadSettings themselves.
    EqualizerFilter10()
    {
        std::filesystem::remove(ConfigFileName());
        TEqualizer10Settings mine;
        // Sliders and volume count tenths of a decibel, so band 5 at 90 is +9 dB and a volume of
        // -40 is -4 dB. The bands are uneven so that a swapped or dropped one would show.
        mine.Sliders = {60, 30, -20, 0, -50, 90, -30, 20, 60, 100};
        mine.Volume = -40;
        EXPECT_EQ(TEqualizer10Form().Presets().Save("Mine", mine), TEqualizer10Presets::TSaveResult::Saved);
    }
    ~EqualizerFilter10() override { std::filesystem::remove(ConfigFileName()); }
    TArvEffectFilterForm filter{nullptr, Equalizer10FilterKind()};
};

TEST_F(EqualizerFilter10, TheSectionNamesThePresetToRun)
{
    // The prefix matches whatever its case, and the rest after the dot is the preset, spaces
    // included. A bare section, or one that merely resembles the prefix, gives an empty name.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Equalizer10.Mine", "Mine"},
        {"equalizer10.Two words", "Two words"},
        {"Equalizer10", ""},
        {"Equalizer.Mine", ""},
        {"Other", ""},
    };
    // No preset called "Two words" was saved, so the name has to come from the section alone. The
    // empty cases follow the named ones, which would expose a name left over from the section
    // before.
    const TIniFile ini(ConfigFileName());
    for (const auto& [section, preset] : cases) {
        filter.LoadSettings(ini, section);
        EXPECT_EQ(filter.EffectProfile(), preset) << section;
    }
    filter.SetProfileName("Mine");
    filter.LoadProfile();
    EXPECT_EQ(filter.EffectProfile(), "Mine");
    EXPECT_EQ(filter.GetSampleDelay(), FilterEq10Delay);
}

TEST_F(EqualizerFilter10, BuiltInPresetsHeadTheProfileList)
{
    const std::vector<std::string> names = filter.GetProfileNames(true);
    const std::vector<std::string> builtIns = TEqualizer10Form().Presets().BuiltInNames();
    // The one extra name is "Mine". The assertion also keeps the loop below from indexing past a
    // shorter list.
    ASSERT_EQ(names.size(), builtIns.size() + 1);
    for (size_t i = 0; i < builtIns.size(); ++i)
        EXPECT_EQ(names[i], "# " + builtIns[i] + " #");
    EXPECT_EQ(names.back(), "Mine");
}

// Configure shows the equalizer on the profile's preset; OK makes the chosen preset the profile,
// Cancel keeps it.
TEST_F(EqualizerFilter10, ConfigureTakesThePresetOnOkAndKeepsTheProfileOnCancel)
{
    filter.SetProfileName("Mine");
    filter.LoadProfile();
    const std::string moreBass = TEqualizer10Form().Presets().BuiltInNames()[3];
    // Cancel has to come first: it leaves "Mine" as the profile, which the second pass expects to
    // find when the window opens. With OK first, the next window would open on the built-in
    // preset.
    for (const bool ok : {false, true}) {
        // Queued before Configure, which does not return until the window is answered. A failed
        // ASSERT leaves just this lambda, not the test.
        AnswerNextModal([&](QWidget* aWindow) {
            auto* form = dynamic_cast<TEqualizer10Form*>(aWindow);
            ASSERT_NE(form, nullptr);
            ASSERT_TRUE(QTest::qWaitFor([&] { return form->Active(); }, PatienceMs));
            EXPECT_EQ(form->GetPresetName(), "Mine");
            EXPECT_EQ(form->s[5]->Pos(), 90);
            const int index = form->cbxPreset->findText(QString::fromStdString("# " + moreBass + " #"));
            form->cbxPreset->setCurrentIndex(index);
            // Qt emits activated for a user's choice and not for setCurrentIndex, so the signal is
            // raised by hand.
            emit form->cbxPreset->activated(index);
            QTest::mouseClick(ok ? form->BtnOk : form->BtnCancel, Qt::LeftButton);
        });
        EXPECT_EQ(filter.Configure(), ok);
        // The list shows built-ins between "# " and " #", but the profile takes the bare name.
        EXPECT_EQ(filter.GetProfileName(), ok ? moreBass : "Mine");
        EXPECT_EQ(filter.EffectProfile(), ok ? moreBass : "Mine") << "the preset the next run takes";
        EXPECT_TRUE(filter.isEnabled());
    }
}

// Start and End both belong to the range: 10000 to 10999 is 1000 frames.
struct TFilterEq10Range {
    const char* Name;
    int64_t Start, End;
};

class EqualizerFilter10Run : public EqualizerFilter10, public testing::WithParamInterface<TFilterEq10Range> {};

// The filter's output over a range equals what the live window gives for the same frames (read
// on past the range, silence past the document's end); nothing outside the range changes.
TEST_P(EqualizerFilter10Run, ProcessesTheWholeRangeAsTheLiveWindowDoes)
{
    const TFilterEq10Range& r = GetParam();
    // One more than the last frame of the range that ends at 29999, so that case reads nothing but
    // silence after its end.
    const int64_t length = 30000;
    const std::vector<float> l = SeededNoise(length, 31, 0.4f), ri = SeededNoise(length, 32, 0.4f);
    TFFTNoiseTestDocument doc(l, ri);
    filter.SetProfileName("Mine");
    filter.LoadProfile();
    filter.Job.Store = &doc.Store();
    filter.Job.RangeStart = r.Start;
    filter.Job.RangeEnd = r.End;
    filter.Job.DocumentLength = length;
    ASSERT_TRUE(filter.Execute());
    EXPECT_TRUE(filter.Modified());

    const TEffectMakers* makers = RegisteredEffect("fiEqu10");
    ASSERT_TRUE(makers && makers->MakeLiveEditor);
    const TEditedLive parts = EditedLive("fiEqu10");
    TLiveEngine* live = parts.Engine.get();
    // The reset comes last, so the run starts with an empty delay under the final preset, rate and
    // channels.
    parts.Editor->LoadProfile("Mine");
    live->SetSampleRate(44100);
    live->SetStereo(true);
    live->ResetRealTime();
    std::vector<TStereoSample> heard;
    // Reading on by the delay brings out the range's last frame. For 10000 to 10999 this collects
    // 9192 frames, and frame 10999 comes out at index 9191.
    for (int64_t i = r.Start; i <= r.End + FilterEq10Delay; ++i)
        heard.push_back(i < length ? TStereoSample{l[size_t(i)], ri[size_t(i)]} : TStereoSample{});
    // 700 does not divide the engine's block of 4096, and the comparison below is exact, so the
    // way either run cuts its blocks must not affect the samples.
    for (size_t at = 0; at < heard.size(); at += 700)
        live->ProcessBlock(std::span(heard).subspan(at, std::min<size_t>(700, heard.size() - at)));

    const std::vector<float> left = doc.Channel(0), right = doc.Channel(1);
    double moved = 0;
    for (int64_t i = 0; i < length; ++i) {
        if (i < r.Start || i > r.End) {
            ASSERT_EQ(left[size_t(i)], l[size_t(i)]) << i;
            ASSERT_EQ(right[size_t(i)], ri[size_t(i)]) << i;
            continue;
        }
        // For a range from 10000, document frame 10000 is compared with heard[8192], the first
        // frame after the delay.
        const TStereoSample expected = heard[size_t(i - r.Start + FilterEq10Delay)];
        ASSERT_EQ(left[size_t(i)], expected.Left) << i;
        ASSERT_EQ(right[size_t(i)], expected.Right) << i;
        // Guards against a hollow match, where both runs agree because neither applied the preset.
        moved = std::max(moved, double(std::fabs(left[size_t(i)] - l[size_t(i)])));
    }
    EXPECT_GT(moved, 0.01) << "the preset changed the sound";
}

// The first range reads on into the document's own sound, the second into silence. The third is
// 20000 frames long, nearly five engine blocks, and starts at 1 so that frame 0 can be checked as
// untouched.
INSTANTIATE_TEST_SUITE_P(Ranges, EqualizerFilter10Run,
                         testing::Values(TFilterEq10Range{"ShorterThanTheDelay", 10000, 10999},
                                         TFilterEq10Range{"AtTheDocumentsEnd", 25000, 29999},
                                         TFilterEq10Range{"SeveralBlocks", 1, 20000}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST_F(EqualizerFilter10, APresetThatIsGoneFailsTheRunWithItsName)
{
    TFFTNoiseTestDocument doc(SeededNoise(5000, 41, 0.4f));
    filter.SetProfileName("Gone");
    filter.LoadProfile();
    filter.Job.Store = &doc.Store();
    filter.Job.RangeStart = 0;
    filter.Job.RangeEnd = 4999;
    // The test queues no answer to a message box, so the failure has to arrive through RunResult.
    filter.Job.Unattended = true;
    EXPECT_FALSE(filter.Execute());
    EXPECT_EQ(filter.RunResult().Outcome(), TTaskOutcome::Failed);
    // The quoted name tells the user which preset is absent, which matters when several filters
    // run in a row.
    EXPECT_NE(filter.RunResult().Reason().find("\"Gone\""), std::string::npos) << filter.RunResult().Reason();
    EXPECT_FALSE(filter.Modified());
}

TEST_F(EqualizerFilter10, TheCatalogueMakesIt)
{
    int index = -1;
    // The index stays at -1 when no entry carries the id, and the assertion below then stops the
    // test before it is used.
    for (int i = 0; i < BuiltInFilterCount; ++i)
        if (std::string(BuiltInFilter(i).Id) == "fiEqu10")
            index = i;
    ASSERT_GE(index, 0);
    EXPECT_TRUE(CanMakeFilter(BuiltInFilter(index)));
    const std::unique_ptr<TFilterForm> made = CreateFilterFormById(nullptr, "fiEqu10");
    ASSERT_NE(made, nullptr);
    // The filter's settings and the equalizer's presets share one section name.
    EXPECT_EQ(made->GetSectionName(), TEqualizer10Presets::Section);
}

}   // namespace
