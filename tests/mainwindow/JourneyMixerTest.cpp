// A user opens the mixer from the master panel, drags the master strip's slider and sees the sound
// server follow; a change made outside the program moves the master panel's volume bar.
#include "mainwindow/MenuJourney.h"

#include "controls/VclxVTrackBar.h"
#include "setup/AudioMixerDialog.h"
#include "setup/AudioMixerElement.h"
#include "setup/AudioMixerSub.h"
#include "support/MixerTestConfig.h"
#include "support/Tools.h"

#include <QApplication>
#include <QToolButton>

#include <regex>

namespace {

class MixerJourney : public MainFormFixture {};

// The left channel's volume in percent as the server states it.
int SinkPercent(const std::string& aSink)
{
    const TToolResult r = RunTool("pactl", {"get-sink-volume", aSink});
    std::smatch m;
    return std::regex_search(r.Out, m, std::regex(R"((\d+)%)")) ? std::stoi(m[1]) : -1;
}

TAudioMixerDialog* ShownMixerDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = dynamic_cast<TAudioMixerDialog*>(w); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

TEST_F(MixerJourney, MasterPanelOpensTheMixerWhoseSliderDrivesTheServer)
{
    TMixerTestConfig config;
    if (!config.Missing().empty())
        GTEST_SKIP() << config.Missing();
    const int number = TMixerTestConfig::DeviceNumber(config.Server());
    ASSERT_GE(number, 0);
    cfg.MixerDevice = number;
    cfg.MixerLine = 0;
    Save();
    ASSERT_EQ(RunTool("pactl", {"set-sink-volume", config.Sink().Name(), "100%"}).ExitCode, 0);

    TMainForm form;
    Start(form);
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    auto* play = form.findChild<QToolButton*>("BtnMixerPlay");
    ASSERT_NE(play, nullptr);
    ASSERT_TRUE(play->isVisible()) << "the mixer's controls show while a mixer is in use";
    auto* volumeBar = form.findChild<TVclxVTrackBar*>("MasterVolumeTrackBar");
    ASSERT_TRUE(volumeBar && volumeBar->isEnabled());
    EXPECT_EQ(volumeBar->Pos(), 100);

    // P, then "Open the mixer (playback)" in its menu.
    Click(*play);
    auto* menu = form.findChild<QMenu*>("BtnMixerPlayPopupMenu");
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 3000));
    auto* open = form.findChild<QAction*>("MnuOpenAudioMixerPlay");
    Click(*menu, menu->actionGeometry(open).center());
    ASSERT_TRUE(QTest::qWaitFor([] { return ShownMixerDialog() != nullptr; }, 3000));
    TAudioMixerDialog* dialog = ShownMixerDialog();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->PlaySub() && dialog->PlaySub()->isVisible(); }, 3000))
        << "the playback page comes up";
    TAudioMixerElement* master = dialog->PlaySub()->Strips().front();
    ASSERT_NE(master->VolumeControl(), nullptr);
    TAudioMixerElementSlider* slider = master->Slider();
    ASSERT_EQ(slider->Position(), 100);

    // The thumb dragged halfway down the track.
    const int x = slider->width() / 2;
    const int from = slider->ThumbTop(100) + TAudioMixerElementSlider::ThumbHeight / 2;
    Drag(*slider, QPoint(x, from), QPoint(x, from + slider->ThumbTop(50) - slider->ThumbTop(100)));
    const int dragged = slider->Position();
    EXPECT_NEAR(dragged, 50, 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(SinkPercent(config.Sink().Name()) - dragged) <= 1; }, 3000))
        << SinkPercent(config.Sink().Name()) << "% at the server for " << dragged;
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(volumeBar->Pos() - dragged) <= 1; }, 3000))
        << "the master bar follows the strip";

    // The server's own tool moves the master bar and the open strip.
    ASSERT_EQ(RunTool("pactl", {"set-sink-volume", config.Sink().Name(), "40%"}).ExitCode, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return volumeBar->Pos() == 40 && slider->Position() == 40; }, 5000))
        << volumeBar->Pos() << " " << slider->Position();
    // The mute picture follows a mute made outside.
    ASSERT_EQ(RunTool("pactl", {"set-sink-mute", config.Sink().Name(), "1"}).ExitCode, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return master->MuteControl() && !master->On(); }, 5000));

    dialog->close();
    form.close();
}

}   // namespace
