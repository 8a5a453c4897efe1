// The mixer half of the master panel on real mixers: the bars follow the device and drive it, the
// recording line chosen in the channel menu becomes the recording source, and the level meter's
// menus store what they tick.
#include "mainwindow/MainFormFixture.h"

#include "controls/VclxAudioLevelVolumePanel.h"
#include "controls/VclxHTrackBar.h"
#include "controls/VclxVTrackBar.h"
#include "foundation/ArvCmdLine.h"
#include "support/AlsaTestConfig.h"
#include "support/MixerTestConfig.h"
#include "support/Patience.h"
#include "support/Tools.h"

#include <QAction>
#include <QTest>
#include <QToolButton>

namespace {

class MainMixerPanel : public MainFormFixture {
protected:
    // The settings choose the mixer Id for both sides, with its first line, before the window
    // reads them.
    void ChooseMixer(const std::string& aId)
    {
        cfg.MixerDevice = cfg.MixerRecorderDevice = TMixerTestConfig::DeviceNumber(aId);
        ASSERT_GE(cfg.MixerDevice, 0);
        cfg.MixerLine = 0;
        Save();
    }
};

TEST_F(MainMixerPanel, BarsFollowTheServerAndTheBalanceDrivesIt)
{
    TMixerTestConfig config;
    if (!config.Missing().empty())
        GTEST_SKIP() << config.Missing();
    ChooseMixer(config.Server());
    TMainForm form;
    Start(form);
    auto* volume = form.findChild<TVclxVTrackBar*>("MasterVolumeTrackBar");
    auto* pan = form.findChild<TVclxHTrackBar*>("MasterVolumePanTrackBar");
    ASSERT_TRUE(volume && pan);
    ASSERT_TRUE(volume->isEnabled());

    ASSERT_EQ(TMixerTestConfig::Amixer(config.Server(), {"sset", "Master", "50%,100%"}).ExitCode, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return volume->Pos() == 100 && pan->Pos() == 50; }, PatienceMs))
        << volume->Pos() << " " << pan->Pos();

    pan->SetPos(-100);
    const TToolResult r = TMixerTestConfig::Amixer(config.Server(), {"sget", "Master"});
    EXPECT_NE(r.Out.find("Front Left: Playback 65536"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("Front Right: Playback 0 "), std::string::npos) << r.Out;
}

TEST_F(MainMixerPanel, RecordingLineChosenInTheChannelMenuBecomesTheSource)
{
    TMixerTestConfig config;
    if (!config.Missing().empty())
        GTEST_SKIP() << config.Missing();
    ChooseMixer(config.Lines());
    TMainForm form;
    Start(form);
    auto* prepare = form.findChild<QAction*>("MnuPrepareVolumeForRecord");
    ASSERT_NE(prepare, nullptr);
    prepare->trigger();
    QAction* mic = nullptr;
    for (QAction* item : form.findChildren<QAction*>())
        if (item->objectName().startsWith("MixerLineItem") && item->text() == "Mic")
            mic = item;
    ASSERT_NE(mic, nullptr);
    const int micLine = mic->data().toInt();
    mic->trigger();
    for (const char* line : {"Line", "Mic", "CD"}) {
        const TToolResult r = TMixerTestConfig::Amixer(config.Lines(), {"sget", line});
        EXPECT_EQ(r.Out.find("[on]") != std::string::npos, std::string(line) == "Mic") << line << r.Out;
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.Cfg().MixerRecorderLine == micLine; }, PatienceMs));
    // The channel menu, built anew, ticks the line chosen.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto* ticked = form.findChild<QAction*>(QString("MixerLineItem%1").arg(micLine));
            return ticked && ticked->isChecked();
        },
        PatienceMs));
}

TEST_F(MainMixerPanel, LevelMeterMenusTickBothAndStore)
{
    TMainForm form;
    Start(form);
    form.findChild<QAction*>("PopMnuVolumeLevel60dB")->trigger();
    EXPECT_EQ(form.Cfg().VolumeLevelRange, 60);
    for (const char* name : {"MnuVolumeLevel60dB", "PopMnuVolumeLevel60dB"})
        EXPECT_TRUE(form.findChild<QAction*>(name)->isChecked()) << name;
    for (const char* name : {"MnuVolumeLevel40dB", "PopMnuVolumeLevel40dB"})
        EXPECT_FALSE(form.findChild<QAction*>(name)->isChecked()) << name;

    form.findChild<QAction*>("MnuVolumeLevelLEDSize0")->trigger();
    EXPECT_EQ(form.Cfg().VolumeLevelLEDSize, 0);
    EXPECT_TRUE(form.findChild<QAction*>("PopMnuVolumeLevelLEDSize0")->isChecked());
    EXPECT_FALSE(form.findChild<QAction*>("PopMnuVolumeLevelLEDSize2")->isChecked());
}

// "-M": no mixer for the whole run, and the stored choices say so.
TEST_F(MainMixerPanel, WithoutTheMixerAllowedTheChoicesAreForgotten)
{
    ParseCommandLine(std::vector<std::string>{"-M"});
    TMainForm form;
    Start(form);
    EXPECT_EQ(form.Cfg().MixerDevice, -1);
    EXPECT_EQ(form.Cfg().MixerRecorderLine, -1);
    EXPECT_FALSE(form.findChild<QToolButton*>("BtnMixerPlay")->isVisible());
    EXPECT_FALSE(form.findChild<QAction*>("MnuToolsMixer")->isVisible());
}

// A mixer wanted where no device opens: the Tools menu offers no mixer dialog that could not show.
TEST_F(MainMixerPanel, AMixerThatOpensNoDeviceOffersNoDialog)
{
    TAlsaTestConfig alsa;
    alsa.Use("");   // no card and no control device
    cfg.Mixer = true;
    cfg.MixerDevice = 0;
    Save();
    TMainForm form;
    Start(form);
    EXPECT_FALSE(form.findChild<QAction*>("MnuToolsMixer")->isVisible());
}

}   // namespace
