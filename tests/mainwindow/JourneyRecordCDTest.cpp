// A CD held paused in the CD player plays on as a recording starts, so that the recording takes
// it from the moment it begins.
#include "mainwindow/JourneyRecordFixture.h"
#include "mainwindow/MenuJourney.h"

#include "cdtools/ArvCDPlayer.h"
#include "support/CDPlayerClock.h"
#include "support/Patience.h"
#include "support/SimulatedCDDrive.h"

namespace {

TEST_F(JourneyRecord, ACDPausedInTheCDPlayerPlaysOnWhenTheRecordingStarts)
{
    TSimulatedCDMachine machine;
    TSimulatedCDDrive& drive = machine.Add({});
    SetPlayerDisc(drive, {0, 1500}, 3000);
    cfg.MasterPanel = true;
    cfg.CDPlayer = true;
    Save();
    TMainForm form;
    StartWindow(form);
    ChooseSubmenuItem(form, "MnuTools", "MnuToolsCDPlayer", "MnuToolsCDPlayer1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return drive.Audio() == TSimulatedCDDrive::TAudio::Playing; }, PatienceMs));
    auto* panel = form.findChild<TCDPlayerForm*>();
    ASSERT_EQ(Visible(*panel->BtnPause), panel->BtnPause->rect()) << "the pause button is in view";
    Click(*panel->BtnPause);
    ASSERT_EQ(drive.Audio(), TSimulatedCDDrive::TAudio::Paused);

    AnswerStartDialog(true, "FromCD");
    ChooseMenuItem(form, "MnuRun", "MnuRunRecord");
    ASSERT_TRUE(form.Recorder().IsRecording());
    EXPECT_EQ(drive.Audio(), TSimulatedCDDrive::TAudio::Playing);
    EXPECT_FALSE(panel->BtnPause->Down());
    EXPECT_TRUE(panel->BtnPlay->Down());
    PressStop(form);
}

}   // namespace
