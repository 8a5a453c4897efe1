/*
 * Checks the de-esser from its stored settings up to its place in the effects rack. A test writes
 * values to the config file first and then builds the form, since the form takes its settings from
 * that file when constructed; bars and boxes then pass them on to the engine. The engine is run
 * directly for its meters, through an offline job on a test document, and as a live engine fed
 * block by block. Sample rate and buffer length are set before the reset and the first block,
 * because delay and meter lag depend on them. Windows are reached through the effect registry or
 * the rack where the wiring is under test.
 */
#include "effects/deesser/ArvFilterDeEsser.h"

#include "controls/TxtRscAdapter.h"
#include "controls/VclxAudioLevelPanel.h"
#include "controls/VclxButton.h"
#include "controls/VclxHTrackBar.h"
#include "effects/rack/ArvMainEffects.h"
#include "filters/catalogue/EffectRegistry.h"
#include "filters/fftnoise/FFTNoiseTestDocument.h"
#include "foundation/ArvCfg.h"
#include "foundation/CacheIniFile.h"
#include "platform/IniFile.h"
#include "support/EditedLive.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/Signals.h"
#include "support/TxrCoverage.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

// The constant exists for its initializer: the call runs before main, so the keys are registered
// by the time the tests start.
const bool deEsserKeys =
    RegisterTxrKeys("arvfilterdeesser.txr", {"Processing", "PresetLight", "PresetLightSoft", "PresetMedium",
                                             "PresetMediumSoft", "PresetStrong", "PresetStrongSoft"});
const bool deEsserWindow =
    RegisterTxrWindow("TDeEsserFilterForm", [] { return std::make_unique<TDeEsserFilterForm>(nullptr); });

// Counted from zero, as the list's item() counts; the same number addresses the rack's effect and
// its window.
constexpr int DeEsserRackRow = 9;
// In frames and valid at 44.1 kHz only: the live test at 48 kHz expects 605.
constexpr int DeEsserDelay44k = 597;
// The section the form itself reads and writes. The tests must use this very name, or their stored
// values would not reach the form.
constexpr char DeHissSection[] = "DeHissFilter";

// Values are passed as text so that a test can also store something that is no number. The
// function returns void because ASSERT_TRUE needs that; a failure there leaves this helper, not
// the calling test.
void StoreDeEsserValues(std::initializer_list<std::pair<const char*, const char*>> aValues)
{
    TCacheIniFile ini(ConfigFileName());
    for (const auto& [key, value] : aValues)
        ini.WriteString(DeHissSection, key, value);
    ASSERT_TRUE(ini.UpdateFile());
}

// Each test starts and ends without a config file, so settings stored by one cannot become the
// starting values of another. Removing a file that does not exist is no error here.
struct DeEsserForm : testing::Test {
    DeEsserForm() { std::filesystem::remove(ConfigFileName()); }
    ~DeEsserForm() override { std::filesystem::remove(ConfigFileName()); }
};

// Stored values outside the bars are held to them; a text that is no number reads the default.
TEST_F(DeEsserForm, StoredValuesAreHeldToTheBars)
{
    // Five values lie beyond an end of their range and come back as that end: 99999 as 10000, -5
    // as 0, 250 as 100, Soft 3 as 50, and 3 dB per octave as 6. "x7" and "no" cannot be read as
    // values.
    StoreDeEsserValues({{"CutFrequency", "99999"},
                        {"Depth", "-5"},
                        {"Gain", "x7"},
                        {"Offset", "250"},
                        {"Soft", "3"},
                        {"dBperOctave", "3"},
                        {"AutoGain", "no"}});
    const TDeEsserSettings read = ReadDeEsserSettings(TIniFile(ConfigFileName()), DeHissSection);
    // Starts from the defaults and changes five fields, so Gain and AutoGain, left alone here, are
    // compared with their defaults.
    TDeEsserSettings expected;
    expected.CutFrequency = 10000;
    expected.Depth = 0;
    expected.Offset = 100;
    expected.Soft = 50;
    expected.DBPerOctave = 6;
    EXPECT_EQ(read, expected);
    TDeEsserFilterForm form;
    EXPECT_EQ(form.SettingsFromControls(), expected);
    // The setting is a percentage but the bar has 40 steps, so 100 % is position 40.
    EXPECT_EQ(form.OffsetTrackBar->Pos(), 40);
    EXPECT_EQ(form.FilterOrderLabel->text(), "1.00  (6dB/oct)");
    // The order is the slope divided by 6 dB per octave: 6 gives order 1 here, and the 12 of the
    // strong soft preset gives 2.
    EXPECT_EQ(form.FilterEngine().Engine().FilterOrder(), 1.0f);
    EXPECT_EQ(form.CutFrequencyLabel->text(), "10.0 kHz");
}

// The trigger bar at 15 of 40 is kept as 38 %, and 38 % puts it back at 15.
TEST_F(DeEsserForm, TriggerPositionAndPercentRoundTrip)
{
    {
        // The inner block destroys this form before the second one is built, so position 15 can
        // reach that one through the file alone.
        TDeEsserFilterForm form;
        form.cbAutoOffset->setChecked(false);
        form.OffsetTrackBar->SetPos(15);
        EXPECT_EQ(form.OffsetLabel->text(), "38%");
        // The engine gets the exact bar fraction, 15 / 40 = 0.375, while label and file hold the
        // rounded 38. On the way back 38 % of 40 is 15.2, which rounds to 15 again.
        EXPECT_DOUBLE_EQ(form.FilterEngine().Engine().Offset(), 15.0 / 40);
        form.SaveProfile();
    }
    const TIniFile ini(ConfigFileName());
    EXPECT_EQ(ini.ReadInteger(DeHissSection, "Offset", -1), 38);
    TDeEsserFilterForm again;
    EXPECT_EQ(again.OffsetTrackBar->Pos(), 15);
}

// "PresetStrongSoft": its four values, and the defaults for the rest.
TEST_F(DeEsserForm, StrongSoftPresetLoadsWithTheDefaults)
{
    // These three differ from the defaults on purpose. If loading the preset left unnamed settings
    // as they were, the checks for 4000, 30 and automatic gain below would fail.
    StoreDeEsserValues({{"CutFrequency", "6000"}, {"Gain", "12"}, {"AutoGain", "0"}});
    TDeEsserFilterForm form;
    const TTxtRscAdapter texts(nullptr, "arvfilterdeesser.txr");
    std::vector<std::string> presets;
    // The list holds more than the built-in presets; those are told apart by the leading "# ".
    // They must come in table order, as the last one is taken for the strong soft preset.
    for (const std::string& name : form.GetProfileNames(true))
        if (name.starts_with("# "))
            presets.push_back(name);
    ASSERT_EQ(presets.size(), DeEsserPresets.size());
    EXPECT_EQ(presets.back(), "# " + texts.GetText("PresetStrongSoft") + " #");
    form.LoadProfile(presets.back());
    EXPECT_EQ(form.DepthTrackBar->Pos(), 50);
    EXPECT_EQ(form.FilterOrderTrackBar->Pos(), 12);
    EXPECT_EQ(form.FilterEngine().Engine().FilterOrder(), 2.0f);
    EXPECT_EQ(form.SoftTrackBar->Pos(), 500);
    // Follows the softness from the bar through the engine into the left channel's compressor,
    // where 500 arrives unchanged as the decay time.
    EXPECT_EQ(form.FilterEngine().Engine().Left().Compressor().DepthDecayTime(), 500);
    EXPECT_FALSE(form.cbAutoOffset->isChecked());
    EXPECT_EQ(form.CutFrequencyTrackBar->Pos(), 4000);
    EXPECT_TRUE(form.cbAutoGain->isChecked());
    EXPECT_EQ(form.GainTrackBar->Pos(), 30);
    EXPECT_EQ(form.OffsetTrackBar->Pos(), 0);
    EXPECT_EQ(form.FilterOrderLabel->text(), "2.00  (12dB/oct)");
}

// The gain row shows only without automatic gain, the automatic trigger only with it, and the
// trigger row unless both are automatic.
TEST_F(DeEsserForm, VisibilityFollowsTheAutomaticBoxes)
{
    // The first two fields are the boxes to set, the other three what must then be shown.
    struct TCase {
        bool AutoGain, AutoOffset;
        bool AutoOffsetShown, GainShown, TriggerShown;
    };
    // In the third row the automatic trigger stays ticked while its box is hidden. The engine
    // still reports it as on, yet the trigger row shows, because the gain is manual.
    const TCase cases[] = {{true, true, true, false, false},
                           {true, false, true, false, true},
                           {false, true, false, true, true},
                           {false, false, false, true, true}};
    TDeEsserFilterForm form;
    for (const TCase& c : cases) {
        form.cbAutoGain->setChecked(c.AutoGain);
        form.cbAutoOffset->setChecked(c.AutoOffset);
        SCOPED_TRACE(testing::Message() << c.AutoGain << c.AutoOffset);
        // The form is not shown in this test, so isVisible() would be false for every child;
        // isHidden() tells whether the widget itself was hidden.
        EXPECT_EQ(!form.cbAutoOffset->isHidden(), c.AutoOffsetShown);
        for (QWidget* w : std::initializer_list<QWidget*>{form.GainCaption, form.GainTrackBar, form.GainLabel})
            EXPECT_EQ(!w->isHidden(), c.GainShown);
        for (QWidget* w : std::initializer_list<QWidget*>{form.OffsetCaption, form.OffsetTrackBar, form.OffsetLabel})
            EXPECT_EQ(!w->isHidden(), c.TriggerShown);
        EXPECT_EQ(form.FilterEngine().Engine().AutoGain(), c.AutoGain);
        EXPECT_EQ(form.FilterEngine().Engine().AutoOffset(), c.AutoOffset);
    }
}

// With an output buffer of 4,410 frames at 44.1 kHz the meters show each channel's detection
// ten 10 ms steps late, from -40 dB (nothing) to 0 dB (full).
TEST(DeEsserMeters, LagTenStepsBehindAt4410Frames)
{
    TDeEsserFilterEngine engine;
    engine.SetSampleRate(44100);
    engine.SetBufferLength(4410);
    // 10 ms at 44,100 frames a second are 441 frames, and a buffer of 4,410 frames holds ten such
    // steps.
    EXPECT_EQ(engine.MeterTicks(), 441);
    EXPECT_EQ(engine.MeterDelaySteps(), 10);
    engine.Reset();
    std::vector<float> now;
    std::vector<std::array<float, 2>> shown;
    // Called once per meter step while a block is processed. It stores the detection of that
    // moment beside the levels handed out, so the lag can be checked afterwards by index.
    engine.OnMeter = [&](const std::array<float, 2>& aLevels) {
        now.push_back(engine.Engine().GetDetectSignal(0));
        shown.push_back(aLevels);
    };
    // 22,050 silent frames make 50 steps and 44,100 loud ones 100, so 150 meter steps are
    // expected.
    std::vector<float> quiet(22050, 0.0f), loud = SeededNoise(44100, 4, 0.9f);
    std::vector<TStereoSample> frames;
    for (const std::vector<float>* part : {&quiet, &loud})
        for (const float v : *part)
            frames.push_back({v, 0.0f});
    engine.ProcessBlock(frames);
    ASSERT_EQ(shown.size(), frames.size() / 441);
    // Without a clear detection somewhere, the comparison below could pass on silence alone.
    EXPECT_GT(*std::max_element(now.begin(), now.end()), 0.5f);
    for (size_t k = 0; k < shown.size(); ++k) {
        // The first ten steps have nothing ten steps back to show and count as no detection.
        const float v = k < 10 ? 0.0f : now[k - 10];
        // Detection 0 to 1 maps to -40 to 0 dB and then to a linear level: 0 gives 0.01, 0.5 gives
        // -20 dB or 0.1, and 1 gives 1. The silent right channel therefore rests at 0.01, not at
        // zero.
        ASSERT_NEAR(shown[k][0], std::pow(10.0, (40.0 * v - 40) / 20), 1e-6) << k;
        ASSERT_NEAR(shown[k][1], 0.01, 1e-6) << k;
    }
}

// An offline run at 44.1 kHz processes the range and the 597 frames after it and writes the
// range only, each result where its input was: with Bypass the document stays bit for bit, with
// depth 0 within -80 dB, and the defaults change the range alone.
TEST_F(DeEsserForm, OfflineRunWritesTheRangeInPlace)
{
    const std::vector<float> left = SeededNoise(30000, 21, 0.8f), right = SeededNoise(30000, 22, 0.6f);
    constexpr int64_t first = 3000;
    struct TCase {
        const char* Depth;
        bool Bypass;
        int64_t Last;   // -1: the document's last frame
        // The largest deviation allowed inside the range; a negative value reverses the check and
        // demands a change of more than 0.01.
        double Tolerance;
    };
    // The second case ends at frame 20000, so untouched frames follow the range and writing past
    // its end would show. In the other two the range ends with the document, and no frames are
    // left behind it to cover the delay.
    const TCase cases[] = {{"15", true, -1, 0}, {"0", false, 20000, 1e-4}, {"15", false, -1, -1}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.Depth << " bypass " << c.Bypass);
        // Must come before the form is made, which reads the file when constructed.
        StoreDeEsserValues({{"Depth", c.Depth}});
        const TEffectMakers* makers = RegisteredEffect("fiDeEsser");
        ASSERT_TRUE(makers && makers->MakeFilter);
        std::unique_ptr<TFilterForm> form = makers->MakeFilter(nullptr);
        auto* deEsser = dynamic_cast<TDeEsserFilterForm*>(form.get());
        ASSERT_NE(deEsser, nullptr);
        deEsser->cbBypass->setChecked(c.Bypass);
        TFFTNoiseTestDocument doc(left, right);
        const int64_t last = c.Last < 0 ? doc.Length() - 1 : c.Last;
        form->Job.Store = &doc.Store();
        form->Job.DocumentLength = doc.Length();
        form->Job.RangeStart = first;
        form->Job.RangeEnd = last;
        EXPECT_EQ(form->GetSampleDelay(), DeEsserDelay44k);
        ASSERT_TRUE(form->Execute());
        const std::vector<float> outL = doc.Channel(0), outR = doc.Channel(1);
        double worst = 0;
        for (int64_t i = 0; i < doc.Length(); ++i) {
            // Outside the range the samples must be identical, not merely close.
            if (i < first || i > last) {
                ASSERT_EQ(outL[size_t(i)], left[size_t(i)]) << i;
                ASSERT_EQ(outR[size_t(i)], right[size_t(i)]) << i;
                continue;
            }
            worst = std::max({worst, double(std::fabs(outL[size_t(i)] - left[size_t(i)])),
                              double(std::fabs(outR[size_t(i)] - right[size_t(i)]))});
        }
        if (c.Tolerance >= 0)
            EXPECT_LE(worst, c.Tolerance);
        else
            EXPECT_GT(worst, 0.01) << "the defaults lower the noise's high band";
    }
}

// The recorder slot's order of calls on a window that is never shown: the stored settings are
// in force, the delay is reported and both blocks are processed.
TEST_F(DeEsserForm, LiveSlotSequenceNeverShown)
{
    // With depth 0 the effect passes its input on, merely delayed, so the output can be compared
    // with the input sample by sample.
    StoreDeEsserValues({{"Depth", "0"}});
    const TEffectMakers* makers = RegisteredEffect("fiDeEsser");
    ASSERT_TRUE(makers && makers->MakeLiveEditor);
    const TEditedLive parts = EditedLive("fiDeEsser");
    TLiveEngine* live = parts.Engine.get();
    auto* window = dynamic_cast<TDeEsserFilterForm*>(&parts.Editor->Window());
    ASSERT_NE(window, nullptr);
    parts.Editor->LoadProfile("");
    live->SetSampleRate(48000);
    live->SetStereo(true);
    live->ResetRealTime();
    const int delay = live->GetSampleDelay();
    // Asked after the rate is set, as the delay in frames depends on it: 605 here against 597 at
    // 44.1 kHz.
    EXPECT_EQ(delay, 605);
    const std::vector<float> x = SeededNoise(12000, 31, 0.7f);
    std::vector<TStereoSample> block;
    // The right channel is the left one negated, so swapped or mixed channels would fail the
    // comparison.
    for (const float v : x)
        block.push_back({v, -v});
    // Processing overwrites the block, so the second stereo run needs its own copy of the input.
    std::vector<TStereoSample> again = block;
    live->ProcessBlock(block);
    std::vector<float> mono = x;
    live->ResetRealTime();
    live->ProcessMonoBlock(mono);
    // The mono block leaves the next stereo run with both channels of its own.
    live->ResetRealTime();
    live->ProcessBlock(again);
    // Output n answers input n - 605, so the comparison starts at the first frame that has an
    // input of its own run behind it.
    for (size_t n = size_t(delay); n < x.size(); ++n) {
        ASSERT_NEAR(mono[n], x[n - size_t(delay)], 1e-4) << n;
        for (const std::vector<TStereoSample>* run : {&block, &again}) {
            ASSERT_NEAR((*run)[n].Left, x[n - size_t(delay)], 1e-4) << n;
            ASSERT_NEAR((*run)[n].Right, -x[n - size_t(delay)], 1e-4) << n;
        }
    }
    EXPECT_FALSE(window->isVisible());
}

// The live de-esser's meters lag by the output buffer it was told, and its window shows what
// they hold: the left channel loud, the right one silent.
TEST_F(DeEsserForm, LiveMetersLagByTheBufferAndReachTheWindow)
{
    const TEditedLive parts = EditedLive("fiDeEsser");
    auto* window = dynamic_cast<TDeEsserFilterForm*>(&parts.Editor->Window());
    ASSERT_NE(window, nullptr);
    TLiveEngine& live = *parts.Engine;
    live.SetSampleRate(44100);
    live.SetStereo(true);
    live.SetBufferLength(4410);
    live.ResetRealTime();
    parts.Editor->ShowRealTimeAt(30, 40);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, PatienceMs));

    const auto process = [&live](const std::vector<float>& aLeft) {
        std::vector<TStereoSample> frames;
        for (const float v : aLeft)
            frames.push_back({v, 0.0f});
        live.ProcessBlock(frames);
    };
    process(std::vector<float>(22050, 0.0f));
    // Five steps of noise are fewer than the ten of lag, so both meters must still stand at the
    // same place.
    process(SeededNoise(441 * 5, 7, 0.9f));
    window->UpdateMeter();
    EXPECT_EQ(window->LevelL->LevelPos(), window->LevelR->LevelPos()) << "ten 10 ms steps late, still quiet";

    // A hundred more steps carry the noise past the lag. UpdateMeter is not called this time: the
    // window has to pick the levels up by itself while the wait runs the event loop.
    process(SeededNoise(44100, 8, 0.9f));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->LevelL->LevelPos() > window->LevelR->LevelPos(); }, PatienceMs));
}

// Configure shows the settings modally: OK keeps what was set, Cancel drops it.
TEST_F(DeEsserForm, ConfigureKeepsOnOkAndDropsOnCancel)
{
    TDeEsserFilterForm form;
    // The order matters: OK first stores 33, then Cancel from 44 has to bring the same form back
    // to 33.
    for (const bool ok : {true, false}) {
        // Set up before Configure(), which does not return until its window has been answered.
        AnswerNextModal([ok](QWidget* aWindow) {
            auto* window = qobject_cast<TDeEsserFilterForm*>(aWindow);
            ASSERT_NE(window, nullptr);
            EXPECT_TRUE(window->CfgPanel->isVisible());
            EXPECT_FALSE(window->BtnMinimize->isVisible());
            window->DepthTrackBar->SetPos(ok ? 33 : 44);
            (ok ? window->CfgBtnOk : window->CfgBtnCancel)->click();
        });
        EXPECT_EQ(form.Configure(), ok);
        EXPECT_EQ(form.DepthTrackBar->Pos(), 33);
        EXPECT_EQ(TIniFile(ConfigFileName()).ReadInteger(DeHissSection, "Depth", -1), 33);
    }
}

// Shown live, the window is its settings panel with the meters: OK keeps the settings and asks
// to be put aside, Cancel closes it and tells the owner.
TEST_F(DeEsserForm, LiveWindowKeepsHidesAndCloses)
{
    TDeEsserFilterForm form;
    int hidden = 0, closed = 0;
    form.OnLiveHide = [&] { ++hidden; };
    form.OnLiveClose = [&] { ++closed; };
    form.ShowRealTimeAt(30, 40);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, PatienceMs));
    EXPECT_TRUE(form.Live());
    EXPECT_TRUE(form.CfgPanel->isVisible());
    EXPECT_TRUE(form.LevelL->isVisible() && form.LevelR->isVisible());
    EXPECT_FALSE(form.ProgressBarPanel->isVisible());
    EXPECT_TRUE(form.BtnMinimize->isVisible());
    form.SoftTrackBar->SetPos(300);
    // The new softness must be in the file right after the click, while the form still exists.
    form.CfgBtnOk->click();
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(TIniFile(ConfigFileName()).ReadInteger(DeHissSection, "Soft", -1), 300);
    form.CfgBtnCancel->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(closed, 1);
}

// Row 9 of the rack makes the de-esser, places and shows it beside its row as the live window,
// and counts its delay.
TEST_F(DeEsserForm, RackRowNineShowsItBesideTheRow)
{
    TEffectsForm rack(nullptr);
    rack.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&rack, PatienceMs));
    // Rate and channel count are given to the rack before the effect is switched on, so that the
    // delay checked below is the one for 44.1 kHz.
    rack.Rack().SetFrequency(44100);
    rack.Rack().SetStereo(true);
    ASSERT_TRUE(rack.SetEffectState(DeEsserRackRow, 1, 1));
    auto* window = dynamic_cast<TDeEsserFilterForm*>(rack.EffectWindow(DeEsserRackRow));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->Live());
    EXPECT_TRUE(window->CfgPanel->isVisible());
    const int itemHeight = rack.CheckListBox->sizeHintForRow(0);
    // A row takes its item height plus one pixel, so with items of 20 pixels row 9 would begin at
    // 9 * 21 = 189.
    const QPoint beside = rack.mapToGlobal(QPoint(rack.width(), DeEsserRackRow * (itemHeight + 1)));
    EXPECT_EQ(window->pos().y(), beside.y());
    rack.Rack().ResetEffects();
    // The de-esser is the one effect this test switches on, so the rack's total equals its delay.
    EXPECT_EQ(rack.Rack().GetSampleDelay(), DeEsserDelay44k);
    window->BtnMinimize->click();
    EXPECT_FALSE(window->isVisible());
    // Minimizing puts away the window alone; the row stays ticked.
    EXPECT_EQ(rack.CheckListBox->item(DeEsserRackRow)->checkState(), Qt::Checked);
}

}   // namespace
