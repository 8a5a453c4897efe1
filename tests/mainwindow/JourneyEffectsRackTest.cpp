// The effects rack from the main window: the Effects button opens it, a double click switches
// the limiter on, and what plays is what the limiter makes of the document; closing the rack
// while playing goes on without it; the rack that was open at the end is open at the next start.
// A double click on the dynamics row opens its window beside the rack, and a quiet tone plays at
// the level of its curve; with the echo on, playback runs on so that its tail sounds.
#include "mainwindow/MainForm.h"

#include "mainwindow/EditorJourney.h"
#include "mainwindow/MainFormFixture.h"

#include "controls/VclxAudioLevelPanel.h"
#include "controls/VclxButton.h"
#include "controls/VclxSpinEdit.h"
#include "controls/VclxToolBarButton.h"
#include "effects/deesser/ArvFilterDeEsser.h"
#include "effects/dynamics/ArvDynamicProcessor.h"
#include "effects/multiband/MultiBandDynamicCompressorDialog.h"
#include "effects/rack/ArvMainEffects.h"
#include "filterengines/limiter/ArvFilterLimiterEngine.h"
#include "filters/limiter/ArvFilterLimiter.h"
#include "foundation/ArvCfg.h"
#include "foundation/CacheIniFile.h"
#include "mainwindow/MenuJourney.h"
#include "mainwindow/RackJourney.h"
#include "support/AlsaTestConfig.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/StandInEffect.h"
#include "support/Tools.h"

#include <QApplication>
#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

namespace {

constexpr int RackDynamicsRow = 6;
constexpr int RackMultiBandRow = 7;
constexpr int RackLimiterRow = 8;
constexpr int RackDeEsserRow = 9;

class EffectsRackJourney : public MainFormFixture {
protected:
    // A tone loud enough for the limiter's default limit (or of Gain dB), in a started window.
    std::unique_ptr<TMainForm> StartWithLoudTone(TAlsaTestConfig& aAlsa, const std::string& aConfig, double aSeconds,
                                                 double aGainDb = -1)
    {
        aAlsa.Use(aConfig);
        cfg.PlaybackDevice = -1;
        Save();
        EXPECT_EQ(SoxTone(tone, 44100, 2, aSeconds, aGainDb).ExitCode, 0);
        auto form = std::make_unique<TMainForm>();
        Start(*form);
        EXPECT_TRUE(form->Documents().LoadDocument(tone, true));
        return form;
    }
    // Opens the rack with its button and switches an effect on with a double click on its row.
    static TEffectsForm* OpenRackWith(TMainForm& aForm, int aRow = RackLimiterRow)
    {
        Click(*aForm.findChild<TVclxToolBarButton*>("BtnEffects"));
        TEffectsForm* rack = aForm.EffectsRack();
        EXPECT_NE(rack, nullptr);
        if (!rack)
            return nullptr;
        EXPECT_TRUE(rack->isVisible());
        SwitchOn(aForm, *rack, aRow);
        return rack;
    }
    // Switches the effect of Row on with a double click on its row of the open rack.
    static void SwitchOn(TMainForm& aForm, TEffectsForm& aRack, int aRow)
    {
        QListWidget* rows = aRack.CheckListBox;
        const QPoint centre = rows->visualItemRect(rows->item(aRow)).center();
        QTest::mouseDClick(aForm.windowHandle(), Qt::LeftButton, {}, InWindow(*rows->viewport(), centre));
        EXPECT_NE(aRack.Rack().Effect(aRow), nullptr);
    }
    static TEffectsForm* OpenRackWithLimiter(TMainForm& aForm) { return OpenRackWith(aForm, RackLimiterRow); }
    // Plays the document into the file Played: the loudest sample of the second half of what
    // sounded, in dB of full scale (what the effects settled on); -infinity when too little was
    // played. A busy machine lets the device take silence after the end before playback stops,
    // so the half is taken of the sound, not of the file.
    double PlayedPeakDb(TMainForm& aForm, const std::string& aPlayed) const
    {
        const std::vector<int16_t> source = SoxSamples16(tone, false);
        Click(*aForm.findChild<TVclxToolBarButton*>("BtnPlay"));
        const std::vector<int16_t> heard = PlayedSamples(aForm, aPlayed, source.size());
        EXPECT_GE(heard.size(), source.size() * 9 / 10);
        const auto lastSound = std::find_if(heard.rbegin(), heard.rend(), [](int16_t aSample) { return aSample != 0; });
        const size_t sounded = size_t(heard.rend() - lastSound);
        int16_t loudest = 0;
        for (size_t i = sounded / 2; i < sounded; ++i)
            loudest = std::max<int16_t>(loudest, heard[i]);
        return 20 * std::log10(loudest / 32768.0);
    }
    const std::string tone = dir.File("loud.wav");
};

TEST_F(EffectsRackJourney, PlaybackRunsThroughTheLimiterAndTheRackReopensAtTheNextStart)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TAlsaTestConfig alsa;
    const std::string played = alsa.File("played.raw");
    {
        const std::unique_ptr<TMainForm> started =
            StartWithLoudTone(alsa, TAlsaTestConfig::DefaultIntoFile(played), 1.0);
        TMainForm& form = *started;
        ASSERT_NE(OpenRackWith(form), nullptr);
        const std::vector<int16_t> source = SoxSamples16(tone, false);
        Click(*form.findChild<TVclxToolBarButton*>("BtnPlay"));
        const std::vector<int16_t> heard = PlayedSamples(form, played, source.size());
        ASSERT_GE(heard.size(), source.size() * 9 / 10);
        // What the limiter makes of the document offline, past the fade-in of a quarter second.
        std::vector<TStereoSample> frames(source.size() / 2);
        for (size_t i = 0; i < frames.size(); ++i)
            frames[i] = {source[2 * i] / 32768.0f, source[2 * i + 1] / 32768.0f};
        TLimiterEngine limiter;
        limiter.ProcessBlock(frames, true);
        int16_t loudest = 0;
        for (size_t i = 2 * 11025; i < std::min(source.size(), heard.size()); ++i) {
            const float expected = (i % 2 ? frames[i / 2].Right : frames[i / 2].Left) * 32768.0f;
            ASSERT_NEAR(heard[i], expected, 2.0) << "sample " << i;
            loudest = std::max<int16_t>(loudest, heard[i]);
        }
        EXPECT_LT(loudest, 0.8 * 32768) << "the limiter held the tone down";
        form.close();
    }
    EXPECT_TRUE(ReadBoolFromFile(ConfigFileName(), "Flags", "EffectsOn", false));
    TMainForm again;
    Start(again);
    ASSERT_NE(again.EffectsRack(), nullptr);
    EXPECT_TRUE(again.EffectsRack()->isVisible());
    EXPECT_TRUE(again.findChild<TVclxToolBarButton*>("BtnEffects")->Down());
}

// A tick switches the limiter on in its stored settings with no window of it made, and it plays
// so. A double click then makes its window, which shows the limit the limiter runs with; the limit
// typed there is what the same running limiter plays with after OK put the window aside.
TEST_F(EffectsRackJourney, ATickedEffectRunsWithNoWindowAndTheWindowShownLaterEditsIt)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TAlsaTestConfig alsa;
    const std::string played = alsa.File("played.raw");
    const std::unique_ptr<TMainForm> started = StartWithLoudTone(alsa, TAlsaTestConfig::DefaultIntoFile(played), 1.0);
    TMainForm& form = *started;
    {
        TCacheIniFile ini(ConfigFileName());
        ini.WriteInteger("LimiterFilter", "Limit", 50);
        ini.WriteInteger("LimiterFilter", "Saturation", 0);   // a hard limit
        ASSERT_TRUE(ini.UpdateFile());
    }
    const auto limiterWindows = [] {
        const QWidgetList windows = QApplication::allWidgets();
        return std::count_if(windows.begin(), windows.end(),
                             [](QWidget* aWindow) { return qobject_cast<TLimiterFilterForm*>(aWindow) != nullptr; });
    };
    Click(*form.findChild<TVclxToolBarButton*>("BtnEffects"));
    TEffectsForm* rack = form.EffectsRack();
    ASSERT_NE(rack, nullptr);
    ClickRackTick(form, *rack, RackLimiterRow);
    const TLiveEngine* limiter = rack->Rack().Effect(RackLimiterRow);
    ASSERT_NE(limiter, nullptr) << "the tick switched the limiter on";
    EXPECT_EQ(limiterWindows(), 0) << "no window is made with it";
    EXPECT_NEAR(PlayedPeakDb(form, played), 20 * std::log10(0.5), 0.3) << "the stored limit";
    EXPECT_EQ(limiterWindows(), 0) << "nor by playing through it";

    SwitchOn(form, *rack, RackLimiterRow);
    auto* window = qobject_cast<TLimiterFilterForm*>(rack->EffectWindow(RackLimiterRow));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->sedLimit->Value(), 50) << "it shows the limit the limiter runs with";
    window->sedLimit->setFocus();
    QTest::keyClick(window->sedLimit, Qt::Key_End);
    QTest::keyClick(window->sedLimit, Qt::Key_Backspace);
    QTest::keyClick(window->sedLimit, Qt::Key_Backspace);
    QTest::keyClicks(window->sedLimit, "30");
    ASSERT_EQ(window->sedLimit->Value(), 30);
    Click(*window->BtnCfgOk);
    EXPECT_FALSE(window->isVisible()) << "OK puts the window aside";
    EXPECT_EQ(rack->Rack().Effect(RackLimiterRow), limiter) << "the same limiter runs on";
    std::filesystem::remove(played);
    EXPECT_NEAR(PlayedPeakDb(form, played), 20 * std::log10(0.3), 0.3) << "the typed limit";
}

TEST_F(EffectsRackJourney, ClosingTheRackWhilePlayingGoesOnPlayingWithoutIt)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TAlsaTestConfig alsa;
    const std::unique_ptr<TMainForm> started = StartWithLoudTone(alsa, TAlsaTestConfig::DefaultDiscards(), 5.0);
    TMainForm& form = *started;
    const QPointer<TEffectsForm> rack = OpenRackWith(form);
    ASSERT_TRUE(rack);
    Click(*form.findChild<TVclxToolBarButton*>("BtnPlay"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Playback().Playing(); }, PatienceMs));
    const int64_t before = form.Playback().PlayTimeMs();
    Click(*form.findChild<TVclxToolBarButton*>("BtnEffects"));
    EXPECT_EQ(form.EffectsRack(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Playback().Playing() && !rack; }, PatienceMs));
    EXPECT_GE(form.Playback().PlayTimeMs(), before) << "it goes on where it was";
    EXPECT_FALSE(form.findChild<TVclxToolBarButton*>("BtnEffects")->Down());
}

// A double click on the de-esser's row shows its live window level with the row beside the rack,
// meters and all; a tone without sibilance plays through it at its own level.
TEST_F(EffectsRackJourney, TheDeEsserRowShowsItsLiveWindowAndKeepsAToneWhole)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TAlsaTestConfig alsa;
    const std::string played = alsa.File("played.raw");
    const std::unique_ptr<TMainForm> started =
        StartWithLoudTone(alsa, TAlsaTestConfig::DefaultIntoFile(played), 1.0, -6);
    TMainForm& form = *started;
    TEffectsForm* rack = OpenRackWith(form, RackDeEsserRow);
    ASSERT_NE(rack, nullptr);
    auto* window = qobject_cast<TDeEsserFilterForm*>(rack->EffectWindow(RackDeEsserRow));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->Live());
    EXPECT_TRUE(window->LevelL->isVisible() && window->LevelR->isVisible());
    const int rowTop = RackDeEsserRow * (rack->CheckListBox->sizeHintForRow(0) + 1);
    EXPECT_EQ(window->pos().y(), rack->mapToGlobal(QPoint(0, rowTop)).y()) << "level with its row";
    EXPECT_NEAR(PlayedPeakDb(form, played), -6, 0.3) << "the -6 dB tone plays at -6 dB";
}

TEST_F(EffectsRackJourney, TheDynamicsRowOpensItsWindowAndLiftsAQuietToneToItsCurve)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TAlsaTestConfig alsa;
    const std::string played = alsa.File("played.raw");
    const std::unique_ptr<TMainForm> started =
        StartWithLoudTone(alsa, TAlsaTestConfig::DefaultIntoFile(played), 1.0, -40);
    TMainForm& form = *started;
    {
        TCacheIniFile ini(ConfigFileName());
        ini.WriteInteger(DynamicSection, "Index", 9);   // everything at -10 dB
        ASSERT_TRUE(ini.UpdateFile());
    }
    TEffectsForm* rack = OpenRackWith(form, RackDynamicsRow);
    ASSERT_NE(rack, nullptr);
    const auto* window = qobject_cast<TDynamicProcessorForm*>(rack->EffectWindow(RackDynamicsRow));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->SettingsFromControls().Index, 9);
    EXPECT_NEAR(PlayedPeakDb(form, played), -10, 1.0) << "the -40 dB tone plays at -10 dB";
}

// The multiband row opens its dialog and checks its Tools menu item; a quiet tone plays at the
// level of its one band's curve; the dialog's Cancel switches it off and clears the check.
TEST_F(EffectsRackJourney, TheMultiBandRowPlaysThroughItsBandsAndCancelSwitchesItOff)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TAlsaTestConfig alsa;
    const std::string played = alsa.File("played.raw");
    const std::unique_ptr<TMainForm> started =
        StartWithLoudTone(alsa, TAlsaTestConfig::DefaultIntoFile(played), 1.0, -40);
    TMainForm& form = *started;
    {
        TCacheIniFile ini(ConfigFileName());
        ini.WriteInteger(MultiBandSection, "NumBands", 1);
        ini.WriteInteger(MultiBandSection, "Gain", 1000000);
        ini.WriteInteger(std::string("0.") + MultiBandSection, "Index", 9);   // everything at -10 dB
        ASSERT_TRUE(ini.UpdateFile());
    }
    TEffectsForm* rack = OpenRackWith(form, RackMultiBandRow);
    ASSERT_NE(rack, nullptr);
    auto* dialog = qobject_cast<TMultiBandDynamicCompressorForm*>(rack->EffectWindow(RackMultiBandRow));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->BandForms().size(), 1u);
    const auto* item = form.findChild<QAction*>("MnuToolsMultiDynamic");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return item->isChecked(); }, PatienceMs)) << "the Tools item follows the rack";
    EXPECT_NEAR(PlayedPeakDb(form, played), -10, 1.0) << "the -40 dB tone plays at -10 dB";

    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->PostShowTimer->isActive(); }, PatienceMs));
    Click(*dialog->BtnCfgCancel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rack->Rack().Effect(RackMultiBandRow) == nullptr; }, PatienceMs))
        << "Cancel closes the dialog and switches the row off";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !item->isChecked(); }, PatienceMs));
}

// With the echo on, a range played into a file runs five seconds past its end, the echo fed
// silence meanwhile so that its tail sounds; its latency is flushed as well.
TEST_F(EffectsRackJourney, WithTheEchoOnAFileRunsFiveSecondsPastTheRange)
{
    ARV_SKIP_UNLESS_TOOLS("sox", "soxi");
    const TStandInRegistration echo("fiEcho");
    TAlsaTestConfig alsa;
    const std::unique_ptr<TMainForm> started = StartWithLoudTone(alsa, TAlsaTestConfig::DefaultDiscards(), 1.0);
    TMainForm& form = *started;
    ASSERT_NE(OpenRackWith(form, TEffectsRack::EchoRow), nullptr);
    ASSERT_TRUE(echo.Last);
    echo.Seen->Gain = 1.0f;
    const std::string target = dir.File("tail.wav");
    AnswerFileDialog("WavSaveDialog", target);
    ChooseMenuItem(form, "MnuRun", "MnuRunPlayFile");
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Playback().Playing(); }, PatienceMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.Playback().Playing(); }, PatienceMs));
    EXPECT_EQ(RunTool("soxi", {"-s", target}).Out, std::to_string(6 * 44100) + "\n");
    EXPECT_EQ(echo.Seen->StereoFrames, 6 * 44100 + echo.Seen->Delay) << "the tail went through the echo";
}

// The room windows from the rack, as a user sets them: OK keeps the reverb's room and leaves it
// on; Cancel drops the echo's changes and switches it off.
TEST_F(EffectsRackJourney, TheReverbKeepsItsRoomOnOkAndTheEchoDropsItsChangesOnCancel)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TAlsaTestConfig alsa;
    const std::unique_ptr<TMainForm> started = StartWithLoudTone(alsa, TAlsaTestConfig::DefaultDiscards(), 1.0);
    TMainForm& form = *started;
    TEffectsForm* rack = OpenRackWith(form, TEffectsRack::ReverbRow);
    ASSERT_NE(rack, nullptr);
    QWidget* reverb = rack->EffectWindow(TEffectsRack::ReverbRow);
    ASSERT_NE(reverb, nullptr);
    ASSERT_TRUE(reverb->isVisible());
    Click(*reverb->findChild<QWidget*>("rb1"));
    Click(*reverb->findChild<QWidget*>("BtnCfgOk"));
    EXPECT_FALSE(reverb->isVisible());
    EXPECT_NE(rack->Rack().Effect(TEffectsRack::ReverbRow), nullptr) << "OK leaves the reverb on";
    EXPECT_EQ(TCacheIniFile(ConfigFileName()).ReadInteger("Reverb", "Typ", 0), 1);

    SwitchOn(form, *rack, TEffectsRack::EchoRow);
    QWidget* echo = rack->EffectWindow(TEffectsRack::EchoRow);
    ASSERT_NE(echo, nullptr);
    Click(*echo->findChild<QWidget*>("rbStereo"));
    Click(*echo->findChild<QWidget*>("cbVolume"));
    Click(*echo->findChild<QWidget*>("BtnCfgCancel"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rack->Rack().Effect(TEffectsRack::EchoRow) == nullptr; }, PatienceMs))
        << "Cancel closes the echo and switches it off";
    EXPECT_EQ(rack->CheckListBox->item(TEffectsRack::EchoRow)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(TCacheIniFile(ConfigFileName()).SectionExists("EchoProcessor")) << "nothing was kept";
}

}   // namespace
