// Song lists from the user's side: a list named on the command line plays song after song and
// starts again after the last; the button and the Tools entry open and leave the mode, the rewind
// and end buttons step through the songs, and a song that no longer opens says so in the status
// line without a box.
#include "mainwindow/MainForm.h"

#include "mainwindow/EditorJourney.h"
#include "mainwindow/MainFormFixture.h"
#include "mainwindow/MenuJourney.h"

#include "cdtools/ArvSongList.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxToolBarButton.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCmdLine.h"
#include "foundation/Txtrsc.h"
#include "support/AlsaTestConfig.h"
#include "support/Patience.h"
#include "support/Pictures.h"
#include "support/TestEnv.h"
#include "support/Tools.h"
#include "support/TxrCoverage.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

const bool songListMainKeys =
    RegisterTxrKeys("arvmain.txr", {"HintBtnRewind2", "HintBtnEndPos2", "HintBtnRewind", "HintBtnEndPos",
                                    "SongListError", "EmptySongList", "NoSongSelected", "Song", "of", "SonglistMode"});

QString SongListMainText(const std::string& aKey)
{
    return TxtRscToQString(TTxtRsc(GetAppLanguage(), GetProgramFolder() + "arvmain.txr").GetText(aKey));
}

class SongListJourney : public MainFormFixture {
protected:
    // Songs of Seconds each, in the list Party of the song-list file.
    void WriteParty(const std::vector<std::string>& aSongs, double aSeconds)
    {
        std::string text = "[SelectedList]\nName=Party\n[Party]\n";
        for (size_t i = 0; i < aSongs.size(); ++i) {
            if (aSeconds > 0) {
                ASSERT_EQ(SoxTone(aSongs[i], 44100, 2, aSeconds).ExitCode, 0);
            }
            text += "_00" + std::to_string(i + 1) + "=" + aSongs[i] + "\n";
        }
        std::filesystem::create_directories(std::filesystem::path(SongListFileName()).parent_path());
        WriteFileBytes(SongListFileName(), text);
    }
    void TearDown() override
    {
        std::filesystem::remove(SongListFileName());
        MainFormFixture::TearDown();
    }
    static std::string Current(TMainForm& aForm) { return aForm.Documents().Slots().CurrentSlot().FileName; }
    static bool Shows(TMainForm& aForm, const std::string& aFile)
    {
        return QTest::qWaitFor([&] { return Current(aForm) == aFile; }, 3000);
    }
    const std::string song1 = dir.File("one.wav"), song2 = dir.File("two.wav"), song3 = dir.File("three.wav");
};

}   // namespace

TEST_F(SongListJourney, TheListNamedOnTheCommandLinePlaysSongAfterSongAndBeginsAgainAfterTheLast)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TAlsaTestConfig alsa;
    PlayInto(alsa, alsa.File("played.raw"));
    ASSERT_NO_FATAL_FAILURE(WriteParty({song1, song2}, 0.3));
    // Another list was shown last: the name on the command line wins.
    std::string lists = ReadFileBytes(SongListFileName()) + "[Quiet]\n_001=" + song2 + "\n";
    lists.replace(lists.find("Name=Party"), 10, "Name=Quiet");
    WriteFileBytes(SongListFileName(), lists);
    ParseCommandLine(std::vector<std::string>{"-L", "Party"});
    TMainForm form;
    // The songs the player holds, in the order they came.
    std::vector<std::string> played;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (form.Playback().Playing() && (played.empty() || played.back() != Current(form)))
            played.push_back(Current(form));
    });
    watch.start(5);
    Start(form);
    auto* list = form.findChild<TSongListForm*>();
    ASSERT_NE(list, nullptr) << "-L opens the song list";
    EXPECT_EQ(list->ShownListName(), "Party");
    ASSERT_TRUE(QTest::qWaitFor([&] { return played.size() >= 3; }, PatienceMs)) << "played: " << played.size();
    EXPECT_EQ(played[0], song1) << "the first song plays first";
    EXPECT_EQ(played[1], song2) << "its end starts the next";
    EXPECT_EQ(played[2], song1) << "after the last the first";
    EXPECT_TRUE(form.findChild<TVclxToolBarButton*>("BtnSongList")->Down());
    EXPECT_TRUE(CmdLineFiles().empty()) << "the list's name is no file to open";
}

TEST_F(SongListJourney, AListOfOneSongPlaysItAgainAtItsEnd)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TAlsaTestConfig alsa;
    PlayInto(alsa, alsa.File("played.raw"));
    ASSERT_NO_FATAL_FAILURE(WriteParty({song1}, 0.3));
    ParseCommandLine(std::vector<std::string>{"-L", "Party"});
    TMainForm form;
    int starts = 0;
    bool wasPlaying = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const bool playing = form.Playback().Playing();
        starts += playing && !wasPlaying;
        wasPlaying = playing;
    });
    watch.start(5);
    Start(form);
    ASSERT_TRUE(QTest::qWaitFor([&] { return starts >= 2; }, PatienceMs)) << "starts: " << starts;
    EXPECT_EQ(Current(form), song1);
}

TEST_F(SongListJourney, TheButtonAndTheToolsEntryOpenAndLeaveTheModeAndRewindAndEndStepThroughTheSongs)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    ASSERT_NO_FATAL_FAILURE(WriteParty({song1, song2, song3}, 1.5));
    const std::string before = dir.File("before.wav");
    ASSERT_EQ(SoxTone(before, 44100, 2, 0.5).ExitCode, 0);
    TMainForm form;
    Start(form);
    ASSERT_TRUE(form.Documents().LoadDocument(before, true));
    auto* button = form.findChild<TVclxToolBarButton*>("BtnSongList");
    ASSERT_TRUE(button->isEnabled());
    Click(*button);
    auto* list = form.findChild<TSongListForm*>();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    ASSERT_TRUE(Shows(form, song1)) << "the first song of the list shown last";
    EXPECT_EQ(form.StatusPanel(0)->text(),
              SongListMainText("Song") + " 1 " + SongListMainText("of") + " 3 = " + QString::fromStdString(song1));
    EXPECT_EQ(form.StatusPanel(5)->text().trimmed(), SongListMainText("SonglistMode"));
    QTest::mouseClick(list->BtnEdit, Qt::LeftButton);
    KeepPicture(form.grab(), "songlist");
    auto* rewind = form.findChild<TVclxToolBarButton*>("BtnRewind");
    auto* end = form.findChild<TVclxToolBarButton*>("BtnEndPos");
    EXPECT_EQ(rewind->toolTip(), SongListMainText("HintBtnRewind2"));
    EXPECT_EQ(end->toolTip(), SongListMainText("HintBtnEndPos2"));

    // Within the first second rewind goes back a song, from the first to the last.
    Click(*rewind);
    ASSERT_TRUE(Shows(form, song3));
    Click(*end);
    ASSERT_TRUE(Shows(form, song1)) << "after the last the first";
    Click(*end);
    ASSERT_TRUE(Shows(form, song2));
    // Later in the song rewind goes to its start.
    form.Playback().SetPlayTime(1200);
    Click(*rewind);
    EXPECT_EQ(form.Playback().PlayTimeMs(), 0);
    QTest::qWait(300);
    EXPECT_EQ(Current(form), song2);

    ChooseMenuItem(form, "MnuTools", "MnuToolsSongList");
    EXPECT_FALSE(button->Down());
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.findChild<TSongListForm*>() == nullptr; }, PatienceMs))
        << "the window goes with the mode";
    EXPECT_EQ(Current(form), before) << "the file of before comes back";
    EXPECT_EQ(rewind->toolTip(), SongListMainText("HintBtnRewind"));
    ChooseMenuItem(form, "MnuTools", "MnuToolsSongList");
    EXPECT_TRUE(button->Down());
    ASSERT_TRUE(Shows(form, song1)) << "the list of last time, from its first song";
}

TEST_F(SongListJourney, ASongThatNoLongerOpensIsASongListErrorWithoutABox)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    ASSERT_NO_FATAL_FAILURE(WriteParty({song1}, 0));   // never made
    TMainForm form;
    Start(form);
    Click(*form.findChild<TVclxToolBarButton*>("BtnSongList"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return form.StatusPanel(0)->text() == SongListMainText("SongListError"); }, PatienceMs))
        << form.StatusPanel(0)->text().toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(form.findChild<TVclxToolBarButton*>("BtnPlay")->isEnabled());
    // The window closed with its own close leaves the mode as the button does.
    form.findChild<TSongListForm*>()->close();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !form.findChild<TVclxToolBarButton*>("BtnSongList")->Down(); }, PatienceMs));
    EXPECT_TRUE(form.StatusPanel(0)->text().isEmpty());
}
