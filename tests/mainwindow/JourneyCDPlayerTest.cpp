// A user plays a CD through the drive from the Tools menu and sees the drive's entry ticked; the
// system's own CD player gets the drive as an address; the panel follows the master panel and the
// setting.
#include "mainwindow/MenuJourney.h"

#include "cdtools/ArvCDPlayer.h"
#include "support/CDPlayerClock.h"
#include "support/OutsideUrls.h"
#include "support/Patience.h"
#include "support/SimulatedCDDrive.h"

#include <QLabel>

#include <array>

namespace {

// Gives each test a machine with two drives and a saved configuration that shows the player. The
// settings are saved before a test constructs its TMainForm, because the form takes them up at its
// start.
class CDPlayerJourney : public MainFormFixture {
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        cfg.MasterPanel = true;
        cfg.CDPlayer = true;
        Save();
        // The disc goes into the second drive alone. The first stays empty, which the menu test
        // needs for its last step, where the player is on but not playing.
        SetPlayerDisc(second, {0, 1500}, 3000);
    }
    static void StartActive(TMainForm& aForm)
    {
        Start(aForm);
        aForm.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&aForm, PatienceMs));
    }
    // The object names count from 1 and the array from 0, so items[1] is MnuToolsCDPlayer2. An
    // entry that isn't found leaves a null pointer in its place.
    static std::array<QAction*, 4> DriveItems(TMainForm& aForm)
    {
        std::array<QAction*, 4> items{};
        for (size_t n = 0; n < items.size(); ++n)
            items[n] = aForm.findChild<QAction*>(QString("MnuToolsCDPlayer%1").arg(n + 1));
        return items;
    }

    // Members are initialised in the order of their declaration: the machine has to come before
    // the references taken from it, and the order of the Add calls makes the drives sr0 and sr1.
    TSimulatedCDMachine machine;
    TSimulatedCDDrive& first = machine.Add({});
    TSimulatedCDDrive& second = machine.Add({"sr1", "sg1", "0:0:1:0"});
};

TEST_F(CDPlayerJourney, TheToolsMenuPlaysTheSecondDriveAndTicksItsEntryUntilItIsChosenAgain)
{
    TMainForm form;
    StartActive(form);
    auto* panel = form.findChild<TCDPlayerForm*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    const std::array<QAction*, 4> items = DriveItems(form);
    EXPECT_EQ(items[0]->text(), "Audio CD &1   /dev/sr0");
    EXPECT_EQ(items[1]->text(), "Audio CD &2   /dev/sr1");
    EXPECT_FALSE(items[2]->isVisible());
    EXPECT_FALSE(items[3]->isVisible());

    ChooseSubmenuItem(form, "MnuTools", "MnuToolsCDPlayer", "MnuToolsCDPlayer2");
    EXPECT_TRUE(QTest::qWaitFor([&] { return second.Audio() == TSimulatedCDDrive::TAudio::Playing; }, PatienceMs));
    EXPECT_TRUE(panel->CDEnabled());
    // Device numbers count from 0, so the entry labelled 2 gives 1.
    EXPECT_EQ(panel->CDDevNr(), 1);
    EXPECT_TRUE(panel->BtnPlay->Down());
    EXPECT_TRUE(items[1]->isChecked());
    EXPECT_FALSE(items[0]->isChecked());
    EXPECT_FALSE(items[1]->shortcut().isEmpty()) << "the player's drive holds the shortcut";
    EXPECT_TRUE(items[0]->shortcut().isEmpty());
    // The label is polled while the disc plays, so the wait has to catch the second during which
    // it reads 00:01.
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->lblTime->text() == "00:01"; }, PatienceMs)) << "the time runs";
    EXPECT_EQ(panel->lblTrack->text(), "01");

    // The ticked entry switches the player off.
    ChooseSubmenuItem(form, "MnuTools", "MnuToolsCDPlayer", "MnuToolsCDPlayer2");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->CDEnabled(); }, PatienceMs));
    EXPECT_FALSE(items[1]->isChecked());
    EXPECT_NE(second.Audio(), TSimulatedCDDrive::TAudio::Playing);

    // The first drive has no disc: the player switches on and waits for one.
    ChooseSubmenuItem(form, "MnuTools", "MnuToolsCDPlayer", "MnuToolsCDPlayer1");
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->CDEnabled(); }, PatienceMs));
    EXPECT_TRUE(items[0]->isChecked());
    EXPECT_FALSE(panel->BtnPlay->Down());
    form.close();
}

TEST_F(CDPlayerJourney, TheSystemPlayerEntryHandsTheDriveToTheDesktop)
{
    const TOutsideUrls desktop({"cdda"});
    TMainForm form;
    StartActive(form);
    ChooseSubmenuItem(form, "MnuTools", "MnuToolsCDPlayer", "MnuToolsCDPlayerWindows");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !desktop.Urls.isEmpty(); }, PatienceMs));
    // The address carries the bare device name, without the /dev/ that the menu entries show. It
    // names the first drive although the disc is in the second.
    EXPECT_EQ(desktop.Urls, QList<QUrl>{QUrl("cdda://sr0")});
    form.close();
}

TEST_F(CDPlayerJourney, ThePanelFollowsTheMasterPanelAndTheMenuTheSetting)
{
    {
        TMainForm form;
        StartActive(form);
        ASSERT_NE(form.findChild<TCDPlayerForm*>(), nullptr);
        Click(*form.findChild<QWidget*>("BtnMaster"));
        // The panel is looked up afresh after each click, since hiding the master panel destroys
        // it and a pointer kept from before would dangle.
        EXPECT_EQ(form.findChild<TCDPlayerForm*>(), nullptr) << "the hidden master panel frees the player";
        Click(*form.findChild<QWidget*>("BtnMaster"));
        EXPECT_NE(form.findChild<TCDPlayerForm*>(), nullptr);
        form.close();
    }
    // The block above has ended the first form, so the changed setting is saved between two starts
    // and the second form begins with it.
    cfg.CDPlayer = false;
    Save();
    TMainForm form;
    StartActive(form);
    EXPECT_EQ(form.findChild<TCDPlayerForm*>(), nullptr);
    // A QMenu is itself visible only while popped up; whether its entry shows in the parent menu
    // is held by its menuAction().
    EXPECT_FALSE(form.findChild<QMenu*>("MnuToolsCDPlayer")->menuAction()->isVisible());
    EXPECT_FALSE(form.findChild<QWidget*>("MasterCDPlayerPanel")->isVisible());
    form.close();
}

}   // namespace
