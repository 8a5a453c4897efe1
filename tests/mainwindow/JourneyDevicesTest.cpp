// A user picks the playback and recording device with the master panel's buttons, lowers the
// program's priority from the File menu, and clicks the time track bar, which gives the keys back
// to the window a few seconds later; the settings file and the process follow.
#include "mainwindow/MenuJourney.h"

#include "controls/VclxToolBarButton.h"
#include "foundation/ArvCfgDevices.h"
#include "platform/IniFile.h"
#include "platform/ProcessPriority.h"

#include <QApplication>
#include <QLabel>
#include <gtest/gtest.h>

#include <chrono>

namespace {

// Chooses Item of the File menu's priority submenu with the mouse.
void ChoosePriority(TMainForm& aForm, const char* aItem)
{
    QMenu* file = OpenMainMenu(aForm, "MnuFile");
    ASSERT_NE(file, nullptr);
    auto* priorities = aForm.findChild<QMenu*>("MnuFilePriority");
    ASSERT_NE(priorities, nullptr);
    Click(*file, file->actionGeometry(priorities->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return priorities->isVisible(); }, 3000));
    auto* item = aForm.findChild<QAction*>(aItem);
    ASSERT_NE(item, nullptr);
    Click(*priorities, priorities->actionGeometry(item).center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !file->isVisible(); }, 3000));
}

class JourneyDevices : public EditorJourney {
protected:
    void SetUp() override
    {
        EditorJourney::SetUp();
        alsa.Use("pcm.!default { type null }\n"
                 "pcm.arv_first { type null hint { show on description \"Arv First\" } }\n"
                 "pcm.arv_second { type null hint { show on description \"Arv Second\" } }\n");
        RefreshAudioDevices();
    }
    void TearDown() override
    {
        RefreshAudioDevices();
        EditorJourney::TearDown();
    }
};

}   // namespace

TEST_F(JourneyDevices, DeviceButtonsAndPriorityMenu)
{
    TMainForm form;
    Start(form);
    auto* play2 = form.findChild<TVclxToolBarButton*>("BtnPlayDev2");
    auto* play3 = form.findChild<TVclxToolBarButton*>("BtnPlayDev3");
    auto* record0 = form.findChild<TVclxToolBarButton*>("BtnRecDev0");
    ASSERT_TRUE(play2 && play3 && record0);
    EXPECT_EQ(play2->toolTip(), "Arv Second");
    EXPECT_FALSE(play3->isEnabled()) << "no third device";
    EXPECT_TRUE(form.findChild<TVclxToolBarButton*>("BtnPlayDev0")->Down()) << "the mapper was set";

    Click(*play2);
    Click(*record0);
    EXPECT_TRUE(play2->Down());
    const TIniFile stored(ConfigFileName());
    EXPECT_EQ(stored.ReadInteger("Playback", "Device", -5), 1);
    EXPECT_EQ(stored.ReadString("Playback", "DeviceStr", ""), "Arv Second");
    EXPECT_EQ(stored.ReadInteger("Recorder", "Device", -5), -1);

    ChoosePriority(form, "MnuFilePriorityIdle");
    EXPECT_EQ(CurrentNiceness(), NicenessOfPriority(0));
    EXPECT_TRUE(form.findChild<QAction*>("MnuFilePriorityIdle")->isChecked());
    // Going back up needs a right that a user without it is refused: the menu then keeps what
    // the process really runs at and the status line says why.
    ChoosePriority(form, "MnuFilePriorityNormal");
    const bool refused = CurrentNiceness() != NicenessOfPriority(1);
    EXPECT_EQ(form.findChild<QAction*>("MnuFilePriorityIdle")->isChecked(), refused);
    EXPECT_EQ(form.findChild<QAction*>("MnuFilePriorityNormal")->isChecked(), !refused);
    EXPECT_EQ(!form.StatusPanel(5)->text().isEmpty(), refused) << form.StatusPanel(5)->text().toStdString();
}

TEST_F(JourneyDevices, TheTimeTrackBarGivesTheKeysBackAfterAFewSeconds)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string file = dir.File("tone.wav");
    Sox({"-n", "-r", "8000", "-c", "1", "-b", "16", file, "synth", "2", "sine", "300"});
    TMainForm form;
    ASSERT_NE(OpenWithF3(form, file), nullptr);
    auto* time = form.findChild<QWidget*>("TimeTrackBar");
    ASSERT_NE(time, nullptr);
    Click(*time);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == time; }, 2000));
    const auto clicked = std::chrono::steady_clock::now();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != time; }, 8000));
    EXPECT_GE(std::chrono::steady_clock::now() - clicked, std::chrono::seconds(3)) << "held for a few seconds first";
}
