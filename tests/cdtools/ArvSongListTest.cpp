// The song-list window driven through its controls on the offscreen platform; what it leaves in
// the song-list file is read back by Python's configparser.
#include "cdtools/ArvSongList.h"
#include "cdtools/SongListFile.h"

#include "controls/VclxToolBarButton.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/Python.h"
#include "support/TestEnv.h"
#include "support/Tools.h"
#include "support/TxrCoverage.h"

#include <QComboBox>
#include <QFileSystemModel>
#include <QInputDialog>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

// The registration runs as the initializer of a namespace-scope constant, so no test body has to
// call it. The list file's path does not exist, and OpenList gets an empty name, so the window
// comes up without a list or a remembered choice.
const bool songListForm = RegisterTxrWindow("TSongListForm", [] {
    auto form = std::make_unique<TSongListForm>(nullptr, "/nonexistent/songs.lst");
    form->OpenList({});
    return form;
});
const bool songListKeys =
    RegisterTxrKeys("arvsonglist.txr", {"NoListLoaded", "EnterName", "Name", "Delete", "DeleteSongList"});

class SongListWindow : public testing::Test {
protected:
    // The folder has to exist before files are written into it. Each file holds a single byte,
    // because the tests go by names alone; notes.txt is the one that the default file filter must
    // leave out.
    void SetUp() override
    {
        std::filesystem::create_directory(music);
        for (const char* name : {"a.wav", "b.mp3", "c.arv", "notes.txt"})
            WriteFileBytes(music + "/" + name, "x");
    }
    // The window on the list file, its events written into the log as they come.
    void Open(const std::string& aName = {})
    {
        // Assigning here also replaces a window left from an earlier Open: the new one is built
        // first, then the old one is destroyed. The handlers are set before OpenList, so whatever
        // opening the list reports already lands in the log.
        form = std::make_unique<TSongListForm>(nullptr, file);
        // With this attribute on, close() would make Qt delete the widget, and the unique_ptr
        // would then delete it a second time. It also lets a test look at the log after close()
        // while the window object still exists.
        form->setAttribute(Qt::WA_DeleteOnClose, false);   // the test holds it
        form->SetLoadFolder(music);
        form->OnSongSelect = [this](const std::string& aPath) { log.push_back("select " + aPath); };
        form->OnSongListEmpty = [this] { log.push_back("empty"); };
        form->OnSongPlay = [this] { log.push_back("play"); };
        form->OnSongStop = [this] { log.push_back("stop"); };
        form->OnSongListClose = [this] { log.push_back("close"); };
        form->show();
        form->OpenList(aName);
    }
    // Waits for the log to end in Entry (the song-change timer ticks every 200 ms).
    bool Logged(const std::string& aEntry)
    {
        // Just the last entry is compared, so an entry that is already at the end succeeds at once
        // and one followed by another event does not count. The limit of 3000 ms leaves room for
        // about 15 ticks. The empty check comes first because back() needs an element.
        return QTest::qWaitFor([&] { return !log.empty() && log.back() == aEntry; }, 3000);
    }
    void ClickSong(int aRow, Qt::KeyboardModifiers aKeys = {})
    {
        // visualItemRect gives viewport coordinates, so the click goes to the viewport and not to
        // the list widget around it. The row has to exist.
        QListWidget& songs = *form->SongListBox;
        QTest::mouseClick(songs.viewport(), Qt::LeftButton, aKeys, songs.visualItemRect(songs.item(aRow)).center());
    }
    std::vector<std::string> Songs() const
    {
        std::vector<std::string> songs;
        for (int i = 0; i < form->GetSongCount(); ++i)
            songs.push_back(form->GetSong(i));
        return songs;
    }
    // Whether the file list comes to show just these names, in this order, once it has read its
    // folder.
    bool ShowsFiles(const QStringList& aNames)
    {
        // The file system model fills in the background, so its rows are polled until they match
        // or 3 seconds pass. The order counts as well as the names.
        QListView& files = *form->FileListBox;
        QStringList names;
        const bool shown = QTest::qWaitFor(
            [&] {
                // Each poll starts afresh; without this, the names of earlier polls would pile up
                // and a late match could not be seen.
                names.clear();
                for (int i = 0; i < files.model()->rowCount(files.rootIndex()); ++i)
                    names << files.model()->index(i, 0, files.rootIndex()).data().toString();
                return names == aNames;
            },
            3000);
        // The message shows what the last poll found. The result is returned too, so that a caller
        // can stop with ASSERT_TRUE where later steps need the files.
        EXPECT_TRUE(shown) << names.join(' ').toStdString();
        return shown;
    }
    void NewList(const QString& aName)
    {
        // The answer is arranged before the click, since the click is what brings up the dialog.
        // The name is captured by value, so the callback does not depend on this function's
        // argument. A failing ASSERT_NE leaves just the callback, not the test.
        AnswerNextModal([aName](QWidget* aDialog) {
            auto* input = qobject_cast<QInputDialog*>(aDialog);
            ASSERT_NE(input, nullptr);
            input->setTextValue(aName);
            input->accept();
        });
        QTest::mouseClick(form->BtnNew, Qt::LeftButton);
    }

    // Declared first because the two paths below are built from it, and members are initialised in
    // declaration order. Destruction runs the other way, so the window goes before its folder
    // does.
    TTempDir dir;
    const std::string file = dir.File("aurivestra.lst");
    const std::string music = dir.File("music");
    std::unique_ptr<TSongListForm> form;
    std::vector<std::string> log;
};

}   // namespace

TEST_F(SongListWindow, ShowsTheListOfLastTimeAndReportsWhereTheSelectionComesToRest)
{
    // The keys have gaps (1, 3, 10), yet the songs must come out as rows 0, 1 and 2: a key orders
    // a song but is not its index.
    WriteFileBytes(file, "[SelectedList]\nName=Party\n[Party]\n_001=/m/1.wav\n_003=/m/2.wav\n_010=/m/3.wav\n"
                         "[Quiet]\n_001=/m/q.wav\n");
    Open();
    EXPECT_EQ(form->ShownListName(), "Party");
    EXPECT_EQ(Songs(), (std::vector<std::string>{"/m/1.wav", "/m/2.wav", "/m/3.wav"}));
    ASSERT_TRUE(Logged("select /m/1.wav")) << "the first song is chosen";
    EXPECT_EQ(form->GetSongIndex(), 0);

    ClickSong(2);
    ASSERT_TRUE(Logged("select /m/3.wav"));
    form->SongListBox->setFocus();
    QTest::keyClick(form->SongListBox, Qt::Key_Return);
    ASSERT_TRUE(Logged("play"));
    QTest::keyClick(form->SongListBox, Qt::Key_Escape);
    ASSERT_TRUE(Logged("stop"));

    // The main window's steps: the selection moves, and is reported at the next tick.
    form->SetSongIndex(1);
    ASSERT_TRUE(Logged("select /m/2.wav"));
    // The valid indexes are 0 to 2, so 3 is the first one outside. The selection stays at 1, and
    // GetSong answers with an empty string.
    form->SetSongIndex(3);   // beyond the list: nothing changes
    EXPECT_EQ(form->GetSongIndex(), 1);
    EXPECT_EQ(form->GetSong(3), "");

    // Another list picked with the keys: its first song is reported, and remembered for next time.
    form->SongListNameBox->setFocus();
    QTest::keyClick(form->SongListNameBox, Qt::Key_Down);
    ASSERT_TRUE(Logged("select /m/q.wav"));
    // The file is read while the window is still open, so the choice must have been saved when it
    // was made and not at closing.
    EXPECT_EQ(PythonIniValues(file, {"SelectedList/Name"}), (std::vector<std::string>{"Quiet"}));
    form->close();
    EXPECT_EQ(log.back(), "close");
    // Closing logs two entries, "empty" and then "close". Neither is waited for, so both must be
    // there when close() returns.
    EXPECT_EQ(log.at(log.size() - 2), "empty") << "playback stops before the window goes";
}

TEST_F(SongListWindow, ANameOnTheCommandLineInAnyCaseWinsOverTheListOfLastTime)
{
    WriteFileBytes(file, "[SelectedList]\nName=Party\n[Party]\n_001=/m/1.wav\n[Quiet]\n_001=/m/q.wav\n");
    Open("QUIET");
    EXPECT_EQ(form->ShownListName(), "Quiet");
    // The first window is gone before the second opens. Quiet was shown last, but only because it
    // was asked for by name, so an unknown name now leads back to Party and not to Quiet.
    form.reset();
    Open("Missing");
    EXPECT_EQ(form->ShownListName(), "Party");
}

TEST_F(SongListWindow, ListsAreMadeFilledFromTheBrowserAndEmptiedAndTheFileFollows)
{
    Open();
    EXPECT_EQ(form->ShownListName(), "");
    EXPECT_FALSE(form->SongListBox->isVisible()) << "no list is shown";
    NewList("  Party  ");
    ASSERT_EQ(form->ShownListName(), "Party") << "the name is trimmed";
    EXPECT_EQ(log.back(), "empty");
    EXPECT_TRUE(form->SongListBox->isVisible());

    QTest::mouseClick(form->BtnEdit, Qt::LeftButton);
    ASSERT_TRUE(form->SelectionPanel->isVisible());
    ASSERT_TRUE(ShowsFiles({"a.wav", "b.mp3", "c.arv"})) << "every audio file, nothing else";
    form->FileListBox->selectAll();
    QTest::mouseClick(form->BtnAdd, Qt::LeftButton);
    // The expected paths start from the normalised folder, so a doubled separator or a dot in the
    // temporary path cannot make equal files compare as different.
    const std::string folder = std::filesystem::path(music).lexically_normal().string();
    const std::vector<std::string> added{folder + "/a.wav", folder + "/b.mp3", folder + "/c.arv"};
    EXPECT_EQ(Songs(), added);
    QTest::mouseClick(form->BtnAdd, Qt::LeftButton);
    EXPECT_EQ(Songs(), added) << "a file the list holds is not added again";
    EXPECT_EQ(PythonIniValues(file, {"Party/_001", "Party/_002", "Party/_003", "SelectedList/Name"}),
              (std::vector<std::string>{added[0], added[1], added[2], "Party"}));

    // The rows are a, b, c. Moving row 2 up gives a, c, b: the selection follows the song to row
    // 1, and the file's second key now holds c.arv.
    ClickSong(2);
    QTest::mouseClick(form->BtnUp, Qt::LeftButton);
    EXPECT_EQ(form->GetSong(1), added[2]);
    EXPECT_EQ(form->GetSongIndex(), 1);
    EXPECT_EQ(PythonIniValues(file, {"Party/_002"}), (std::vector<std::string>{added[2]}));

    QTest::mouseClick(form->BtnSelectMp3, Qt::LeftButton);
    EXPECT_TRUE(form->BtnSelectMp3->Down());
    EXPECT_TRUE(ShowsFiles({"b.mp3"}));
    QTest::mouseClick(form->BtnSelectUser, Qt::LeftButton);
    ASSERT_TRUE(form->UserFileMask->isVisible());
    // Two patterns separated by a semicolon are combined. The result is in name order, c.arv
    // before notes.txt, although the mask names *.txt first.
    form->UserFileMask->setText("*.txt;*.arv");
    EXPECT_TRUE(ShowsFiles({"c.arv", "notes.txt"}));

    // Every song chosen and the Delete key: the list is empty, and no song is reported.
    form->SongListBox->setFocus();
    form->SongListBox->selectAll();
    // Waiting here lets the report of the selection arrive before the deletion, so it cannot turn
    // up later and upset the count of log entries below.
    ASSERT_TRUE(Logged("select " + added[2]));
    QTest::keyClick(form->SongListBox, Qt::Key_Delete);
    EXPECT_EQ(form->GetSongCount(), 0);
    EXPECT_EQ(log.back(), "select ");
    const size_t reported = log.size();
    // 450 ms spans at least two of the timer's 200 ms ticks, so a report repeated for the empty
    // selection would show up as a longer log.
    QTest::qWait(450);
    EXPECT_EQ(log.size(), reported) << "nothing chosen, nothing reported";
    EXPECT_TRUE(SongListNames(file).empty());

    // The empty list is gone when the window opens again.
    form->close();
    Open();
    EXPECT_EQ(form->SongListNameBox->count(), 1) << "the placeholder alone";
}

TEST_F(SongListWindow, NamesTakenInAnyCaseOrThatTheFileCannotHoldAreRefused)
{
    WriteFileBytes(file, "[Party]\n_001=/m/1.wav\n");
    Open("Party");
    // The first name differs from an existing list in case alone, the second is the section that
    // holds the remembered choice, and the last two contain characters with a meaning in the
    // file's syntax. All four get the same message.
    for (const QString& name : {QString("PARTY"), QString("selectedlist"), QString("My [Best]"), QString("a=b")}) {
        // Arranged anew for each name, so front() is the message for this name and not the one for
        // the first.
        auto texts = AnswerMessageBoxes({QMessageBox::Ok});
        NewList(name);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !texts->isEmpty(); }, PatienceMs)) << name.toStdString();
        EXPECT_EQ(texts->front(), "Song list with this name already exist");
        EXPECT_EQ(form->ShownListName(), "Party");
    }
    // The placeholder and Party: none of the refused names was added to the box.
    EXPECT_EQ(form->SongListNameBox->count(), 2);
}

TEST_F(SongListWindow, DeletingAListAsksAndErasesItsSection)
{
    WriteFileBytes(file, "[Party]\n_001=/m/1.wav\n[Quiet]\n_001=/m/q.wav\n");
    Open("Party");
    // The answers are used in order: the first click on Delete gets No, the second Yes. The size
    // check below confirms that each click asked once.
    auto texts = AnswerMessageBoxes({QMessageBox::No, QMessageBox::Yes});
    QTest::mouseClick(form->BtnEdit, Qt::LeftButton);
    QTest::mouseClick(form->BtnDelete, Qt::LeftButton);
    EXPECT_EQ(form->ShownListName(), "Party") << "No keeps it";
    QTest::mouseClick(form->BtnDelete, Qt::LeftButton);
    ASSERT_EQ(texts->size(), 2);
    EXPECT_TRUE(texts->back().contains("\"Party\"")) << texts->back().toStdString();
    EXPECT_EQ(form->ShownListName(), "");
    EXPECT_EQ(log.back(), "empty");
    EXPECT_EQ(PythonIniValues(file, {"Party/_001", "Quiet/_001"}), (std::vector<std::string>{"<none>", "/m/q.wav"}));
}
