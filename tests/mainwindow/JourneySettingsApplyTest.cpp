// A user ticks or clears a switch of the settings' other options with the mouse, presses OK, and
// finds the running program following it at once: the mixer of the master panel, the speed and
// pitch bars, and the clocks of the session time.
#include "mainwindow/MenuJourney.h"
#include "mainwindow/MixerJourney.h"

#include "controls/TxtRscAdapter.h"
#include "controls/VclxHTrackBar.h"
#include "controls/VclxVTrackBar.h"
#include "setup/DlgSetup.h"
#include "setup/SetupGeneralPages.h"
#include "support/MixerTestConfig.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/Tools.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTime>
#include <QToolButton>

#include <initializer_list>
#include <memory>
#include <vector>

namespace {

// File > Settings with the mouse; on the page of the other options each named box is clicked,
// then OK. False when a box did not change with its click.
bool ClickOtherOptions(TMainForm& aForm, std::initializer_list<const char*> aBoxes)
{
    auto clicked = std::make_shared<bool>(false);
    const std::vector<const char*> boxes(aBoxes);
    AnswerModalWhen(
        [](QWidget* aW) {
            auto* d = qobject_cast<TDlgSetup*>(aW);
            return d && d->pgcMain->isVisible();
        },
        [clicked, boxes](QWidget* aW) {
            auto& dialog = *static_cast<TDlgSetup*>(aW);
            if (!QTest::qWaitForWindowExposed(&dialog, PatienceMs))
                return;
            ClickTab(*dialog.pgcMain, dialog.TabGeneral);
            TSetupGeneralPages& general = *dialog.GeneralPages;
            ClickTab(*general.pgcCommon, general.TabOtherOptions);
            *clicked = general.pgcCommon->currentWidget() == general.TabOtherOptions;
            for (const char* name : boxes) {
                auto* box = dialog.findChild<QCheckBox*>(name);
                if (!box || !box->isVisible()) {
                    *clicked = false;
                    continue;
                }
                const bool before = box->isChecked();
                Click(*box, QPoint(box->height() / 2, box->height() / 2));   // on the box itself
                *clicked = *clicked && box->isChecked() != before;
            }
            Click(*dialog.OKBtn);
        });
    ChooseMenuItem(aForm, "MnuFile", "MnuFileSetup");
    EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, PatienceMs)) << "the dialog closed";
    return *clicked;
}

class SettingsApplyJourney : public MainFormFixture {
protected:
    void StartWindow(TMainForm& aForm)
    {
        Start(aForm);
        aForm.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&aForm, PatienceMs));
    }
};

// Ticking "Use mixer" brings the mixer into the master panel at once: its bar follows the
// server and drives it. Clearing it lets the sound card go again: the bar is gone with the
// mixer.
TEST_F(SettingsApplyJourney, TheMixerTickedInTheSettingsWorksWithoutARestart)
{
    TMixerTestConfig config;
    if (!config.Missing().empty())
        GTEST_SKIP() << config.Missing();
    cfg.Mixer = false;
    cfg.MixerDevice = cfg.MixerRecorderDevice = TMixerTestConfig::DeviceNumber(config.Server());
    ASSERT_GE(cfg.MixerDevice, 0);
    cfg.MixerLine = 0;
    cfg.MasterPanel = true;
    Save();
    ASSERT_EQ(RunTool("pactl", {"set-sink-volume", config.Sink().Name(), "100%"}).ExitCode, 0);

    TMainForm form;
    StartWindow(form);
    auto* play = form.findChild<QToolButton*>("BtnMixerPlay");
    ASSERT_NE(play, nullptr);
    ASSERT_FALSE(play->isVisible()) << "no mixer while the settings want none";
    auto* toolsMixer = form.findChild<QAction*>("MnuToolsMixer");
    ASSERT_FALSE(toolsMixer && toolsMixer->isVisible());
    auto* volumeBar = form.findChild<TVclxVTrackBar*>("MasterVolumeTrackBar");
    ASSERT_TRUE(volumeBar && toolsMixer);

    ASSERT_TRUE(ClickOtherOptions(form, {"cbUseMixer"}));
    EXPECT_TRUE(form.Cfg().Mixer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return play->isVisible() && volumeBar->isEnabled(); }, PatienceMs))
        << "the mixer's controls came";
    EXPECT_TRUE(toolsMixer->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return volumeBar->Pos() == 100; }, PatienceMs)) << volumeBar->Pos();
    // The server's own tool moves the bar; a click on the bar's track below its thumb moves the
    // server.
    ASSERT_EQ(RunTool("pactl", {"set-sink-volume", config.Sink().Name(), "60%"}).ExitCode, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return volumeBar->Pos() == 60; }, PatienceMs)) << volumeBar->Pos();
    Click(*volumeBar, QPoint(volumeBar->width() / 2, volumeBar->height() - 3));
    EXPECT_TRUE(QTest::qWaitFor([&] { return volumeBar->Pos() < 60; }, PatienceMs)) << "the bar stepped down";
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(SinkPercent(config.Sink().Name()) - volumeBar->Pos()) <= 1; },
                                PatienceMs))
        << SinkPercent(config.Sink().Name()) << "% at the server for " << volumeBar->Pos();

    ASSERT_TRUE(ClickOtherOptions(form, {"cbUseMixer"}));
    EXPECT_FALSE(form.Cfg().Mixer);
    EXPECT_FALSE(play->isVisible());
    EXPECT_FALSE(volumeBar->isVisible()) << "no bar drives the sound card without the mixer";
    EXPECT_FALSE(toolsMixer->isVisible());
    form.close();
}

// Speed and pitch come into the master panel with their setting, the speed's figure shown at
// once, and go with it; the session time's clocks show and shrink to a line the same way.
TEST_F(SettingsApplyJourney, SpeedPitchAndSessionTimeFollowTheSettingsAtOnce)
{
    cfg.SpeedPitch = false;
    cfg.SessionTime = false;
    cfg.MasterPanel = true;
    Save();
    TMainForm form;
    StartWindow(form);
    auto* speedBar = form.findChild<TVclxHTrackBar*>("MasterSpeedTrackBar");
    ASSERT_NE(speedBar, nullptr);
    EXPECT_FALSE(speedBar->isVisible());
    auto* speedLabel = form.findChild<QLabel*>("MasterSpeedLabel");
    auto* clocks = form.findChild<QWidget*>("SessionTimePanel");
    auto* sessionTime = form.findChild<QLabel*>("SessionTimeLabel");
    auto* dayTime = form.findChild<QLabel*>("DayTimeLabel");
    ASSERT_TRUE(speedLabel && clocks && sessionTime && dayTime);
    EXPECT_EQ(clocks->height(), 5) << "the clocks are a thin line while the session time is off";
    QTest::qWait(1100);   // two housekeeping ticks: the clocks stay empty
    EXPECT_TRUE(sessionTime->text().isEmpty() && dayTime->text().isEmpty());

    ASSERT_TRUE(ClickOtherOptions(form, {"cbUseSpeedPitch", "cbSessionTime"}));
    EXPECT_TRUE(speedBar->isVisible());
    EXPECT_TRUE(speedLabel->text().endsWith("100%")) << speedLabel->text().toStdString();
    EXPECT_GT(clocks->height(), 5);
    const QRegularExpression clock(R"(^\d\d:\d\d:\d\d$)");
    EXPECT_TRUE(clock.match(sessionTime->text()).hasMatch()) << sessionTime->text().toStdString();
    EXPECT_LT(QTime::fromString(sessionTime->text(), "HH:mm:ss").msecsSinceStartOfDay(), 10 * 60 * 1000)
        << "the session began with this window";
    const QTime shown = QTime::fromString(dayTime->text(), "HH:mm:ss");
    ASSERT_TRUE(shown.isValid()) << dayTime->text().toStdString();
    EXPECT_LE(std::abs(shown.secsTo(QTime::currentTime())), 5) << "the time of day";
    // The session's clock goes on with the housekeeping.
    const QString first = sessionTime->text();
    EXPECT_TRUE(QTest::qWaitFor([&] { return sessionTime->text() != first; }, PatienceMs));

    ASSERT_TRUE(ClickOtherOptions(form, {"cbUseSpeedPitch", "cbSessionTime"}));
    EXPECT_FALSE(speedBar->isVisible());
    EXPECT_EQ(clocks->height(), 5);
    EXPECT_TRUE(sessionTime->text().isEmpty() && dayTime->text().isEmpty());
    form.close();
}

}   // namespace
