// The CD player's panel and its drive chooser on the simulated drive, driven through their
// buttons; the player's timers run on the test's clock.
#include "cdtools/ArvCDPlayer.h"

#include "cdtools/ArvCDPlayerSelect.h"
#include "controls/VclxToolBarButton.h"
#include "support/CDPlayerClock.h"
#include "support/ModalAnswers.h"
#include "support/OutsideUrls.h"
#include "support/Patience.h"
#include "support/SimulatedCDDrive.h"
#include "support/TxrCoverage.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// These constants exist for their initialisers, which register the windows while static objects
// are set up, before a test runs.
const bool cdPlayerForm = RegisterTxrWindow("TCDPlayerForm", [] { return std::make_unique<TCDPlayerForm>(nullptr); });
const bool cdPlayerSelectForm = RegisterTxrWindow("TCDPlayerSelectForm", [] {
    TOpticalDrive drive;
    drive.BlockNode = "/dev/sr0";
    return std::make_unique<TCDPlayerSelectForm>(nullptr, std::vector<TOpticalDrive>{drive});
});
const bool cdPlayerSelectKeys = RegisterTxrKeys("arvcdplayerselect.txr", {"Caption", "SystemPlayerRefused"});

// The chooser, answered by choosing the drive of Row and OK, or with Button when Row is -1.
void AnswerChooser(int aRow, const char* aButton = "BtnOk")
{
    // Only prepares the answer. It has to be called before the click that opens the chooser, and
    // once for each time it opens.
    AnswerNextModal([aRow, aButton](QWidget* aW) {
        auto* chooser = qobject_cast<TCDPlayerSelectForm*>(aW);
        ASSERT_NE(chooser, nullptr) << aW->metaObject()->className();
        // OK must stay disabled until a drive is selected, so the test checks it before and after
        // the click on the row.
        EXPECT_FALSE(chooser->BtnOk->isEnabled());
        if (aRow >= 0) {
            QListWidget& list = *chooser->lvDrives;
            // The item's rectangle is in the coordinates of the viewport, so the click has to go
            // there and not to the list itself.
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(aRow)).center());
            EXPECT_TRUE(chooser->BtnOk->isEnabled());
        }
        // The button is found by its object name, which lets the same helper answer with OK,
        // Cancel or the system player.
        QTest::mouseClick(chooser->findChild<QPushButton*>(aButton), Qt::LeftButton);
    });
}

// A panel on one simulated drive. The order of the members matters: the clock takes the drive and
// the form takes the clock, and they are destroyed in reverse, so the form goes before what it
// uses.
class CDPlayerPanel : public testing::Test {
protected:
    void SetUp() override
    {
        // Positions count 75 blocks to the second: tracks 1500 blocks apart last 20 s each, and
        // the disc ends at 6000 blocks, or 80 s.
        SetPlayerDisc(drive, {0, 1500, 3000, 4500}, 6000);   // four tracks of 20 s
        // The form needs the clock when it is made and the clock needs the form's player, so this
        // pointer can only be filled in afterwards. It must be set before a test advances the
        // clock.
        clock.Player = &form.Player();
        // Keeps each switch in order, so the tests also notice one that is reported twice.
        form.OnCDEnabled = [this](bool aOn) { Switched.push_back(aOn); };
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, PatienceMs));
    }
    void Press(TVclxToolBarButton* aButton) { QTest::mouseClick(aButton, Qt::LeftButton); }
    QString Time() const { return form.lblTime->text(); }
    QString TrackShown() const { return form.lblTrack->text(); }

    TSimulatedCDMachine machine;
    TSimulatedCDDrive& drive = machine.Add({});
    TCDPlayerClock clock{drive};
    TCDPlayerForm form{nullptr, {}, &clock};
    std::vector<bool> Switched;
};

TEST_F(CDPlayerPanel, OnOffChoosesTheDriveAndPlaysAndStopGoesBackToTheTrackThenToTheDisc)
{
    EXPECT_EQ(Time(), "00:00");
    EXPECT_FALSE(form.BtnPlay->isEnabled());
    // The answer is prepared first, as the click on the next line opens the chooser.
    AnswerChooser(0);
    Press(form.BtnOnOff);
    EXPECT_TRUE(form.CDEnabled());
    EXPECT_TRUE(form.BtnOnOff->Down());
    EXPECT_TRUE(form.BtnPlay->Down());
    EXPECT_TRUE(form.BtnEject->isEnabled());
    EXPECT_EQ(drive.Audio(), TSimulatedCDDrive::TAudio::Playing);
    EXPECT_EQ(Switched, std::vector<bool>{true});

    clock.Advance(25000);   // 4.95 s into track 2
    EXPECT_EQ(TrackShown(), "02");
    EXPECT_EQ(Time(), "00:04");
    struct TStop {
        int Track;
        // An exclusive bound in milliseconds: 1 demands the very start of the track, 5000 allows
        // the place where playing stopped.
        int64_t Below;   // the position within the track
        const char *Time, *TrackShown;
    };
    // Playing, Stop only stops; stopped, it goes to the track's start (its length shows), then
    // to the first track (the disc's length and track count show).
    for (const TStop s : {TStop{2, 5000, "00:04", "02"}, TStop{2, 1, "00:20", "02"}, TStop{1, 1, "01:20", "04"}}) {
        SCOPED_TRACE(s.Time);
        Press(form.BtnStop);
        EXPECT_FALSE(form.BtnPlay->Down());
        // Says only that the sound has ended; whether the drive counts as stopped or paused is
        // left open.
        EXPECT_NE(drive.Audio(), TSimulatedCDDrive::TAudio::Playing);
        EXPECT_EQ(form.Player().Track(), s.Track);
        EXPECT_LT(form.Player().TrackPosition(), s.Below);
        EXPECT_EQ(Time(), s.Time);
        EXPECT_EQ(TrackShown(), s.TrackShown);
    }

    Press(form.BtnOnOff);
    EXPECT_FALSE(form.CDEnabled());
    EXPECT_EQ(Time(), "00:00");
    EXPECT_EQ(TrackShown(), "0");
    EXPECT_FALSE(form.BtnEject->isEnabled());
    // One report for each change, although Stop was pressed three times in between.
    EXPECT_EQ(Switched, (std::vector<bool>{true, false}));
}

TEST_F(CDPlayerPanel, APausedPlayGoesOnWhenARecordingReleasesThePause)
{
    AnswerChooser(0);
    Press(form.BtnOnOff);
    clock.Advance(2000);
    Press(form.BtnPause);
    EXPECT_EQ(drive.Audio(), TSimulatedCDDrive::TAudio::Paused);
    // Does the same as pressing Pause a second time: the button comes up and the drive plays on.
    form.ReleasePause();
    EXPECT_FALSE(form.BtnPause->Down());
    EXPECT_EQ(drive.Audio(), TSimulatedCDDrive::TAudio::Playing);
    // Not playing, there is nothing to release.
    Press(form.BtnPlay);
    EXPECT_FALSE(form.BtnPlay->Down());
    form.ReleasePause();
    EXPECT_NE(drive.Audio(), TSimulatedCDDrive::TAudio::Playing);
}

TEST_F(CDPlayerPanel, EjectAndADiscTakenOutRaiseThePlayButtons)
{
    AnswerChooser(0);
    Press(form.BtnOnOff);
    // The same button opens the tray and, pressed again, closes it.
    Press(form.BtnEject);
    EXPECT_TRUE(drive.TrayOpen);
    EXPECT_FALSE(form.BtnPlay->Down());
    EXPECT_FALSE(form.BtnNext->isEnabled());
    Press(form.BtnEject);
    EXPECT_FALSE(drive.TrayOpen);
    // Gives the player's timers time to notice the disc. It is not played by itself: the display
    // shows the track count, "04".
    clock.Advance(2000);
    EXPECT_TRUE(form.BtnNext->isEnabled());
    EXPECT_EQ(TrackShown(), "04");

    Press(form.BtnPlay);
    ASSERT_TRUE(form.BtnPlay->Down());
    drive.RemoveDisc();
    // The disc vanishes without a button being pressed, so the player has to find out by its timer
    // within these 900 ms.
    clock.Advance(900);
    EXPECT_FALSE(form.BtnPlay->Down());
    // "00" stands for a drive without a disc; a panel that is switched off shows "0".
    EXPECT_EQ(TrackShown(), "00");
}

TEST_F(CDPlayerPanel, ThePictureAndTheDisplaysOfferTheChooserAndCancelLeavesItOff)
{
    for (QLabel* label : {form.CDImage, form.lblCaption, form.lblTime, form.lblTrack}) {
        SCOPED_TRACE(label->objectName().toStdString());
        // Prepared again in each round, because one answer serves one dialog.
        AnswerChooser(-1, "BtnCancel");
        QTest::mouseClick(label, Qt::LeftButton);
        EXPECT_FALSE(form.BtnOnOff->Down());
        EXPECT_FALSE(form.CDEnabled());
    }
    // Switched on, the picture switches off; the displays no longer do anything.
    AnswerChooser(0);
    QTest::mouseClick(form.CDImage, Qt::LeftButton);
    ASSERT_TRUE(form.CDEnabled());
    // No answer is prepared for this click, as no chooser may open while the player is on.
    QTest::mouseClick(form.lblTime, Qt::LeftButton);
    EXPECT_TRUE(form.CDEnabled());
    QTest::mouseClick(form.CDImage, Qt::LeftButton);
    EXPECT_FALSE(form.CDEnabled());
}

TEST_F(CDPlayerPanel, TheSystemPlayerGetsTheDriveAsAnAudioCDAddress)
{
    // Takes the cdda addresses the program hands to the desktop and keeps them for the comparison
    // below.
    const TOutsideUrls desktop({"cdda"});
    AnswerChooser(-1, "BtnWindowsMediaPlayer");
    Press(form.BtnOnOff);
    EXPECT_EQ(desktop.Urls, QList<QUrl>{QUrl("cdda://sr0")});
    EXPECT_FALSE(form.CDEnabled());
    EXPECT_FALSE(form.BtnOnOff->Down());
}

TEST(CDPlayerSelect, ListsEachDriveByItsNodeAndMaker)
{
    TOpticalDrive a, b;
    a.BlockNode = "/dev/sr0";
    a.Vendor = "ARVSIM";
    a.Model = "CD-SIM 2352";
    // Maker and model stay empty here. The line break is kept in the row's text, but no blank is
    // left over from joining the two.
    b.BlockNode = "/dev/sr1";
    TCDPlayerSelectForm chooser(nullptr, {a, b});
    ASSERT_EQ(chooser.lvDrives->count(), 2);
    EXPECT_EQ(chooser.lvDrives->item(0)->text(), "/dev/sr0\nARVSIM CD-SIM 2352");
    EXPECT_EQ(chooser.lvDrives->item(1)->text(), "/dev/sr1\n");
    // Nothing has been chosen yet, and -1 cannot be mistaken for row 0.
    EXPECT_EQ(chooser.Result(), -1);
}

}   // namespace
