/*
 * Checks the export of finished tracks into a song list file, first through the plain functions
 * and then through the preparation page and its dialog. A list is an ini section whose keys run
 * from _001 to _999, and a further section remembers the selected list. The dialog tests arrange
 * their answers first and then press the page's button, since the answers have to be given while
 * modal windows are open. Afterwards they compare single values or the bytes of the whole file,
 * the latter wherever an export must change nothing.
 */
#include "trackprocessor/ArvTrackProcessorExportSongList.h"
#include "trackprocessor/ArvTrackProcessorPrepare.h"
#include "trackprocessor/TrackSongListExport.h"

#include "controls/TxtRscAdapter.h"
#include "foundation/ArvCfg.h"
#include "foundation/CacheIniFile.h"

#include "FakeTrackProcessorHost.h"
#include "support/ModalAnswers.h"
#include "support/Python.h"
#include "support/TestEnv.h"
#include "support/TxrCoverage.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The constant exists for its initialiser, which registers the dialog's text keys before the tests
// run.
const bool songListKeys = RegisterTxrKeys("arvtrackprocessorexportsonglist.txr",
                                          {"Caption", "SongList", "New", "Ok", "Cancel", "rbAdd", "rbReplace",
                                           "CaptionNewList", "Name", "ErrNameAlreadyExist"});
const bool songListWindow = RegisterTxrWindow("TTrackProcessorExportSongListForm", [] {
    return std::make_unique<TTrackProcessorExportSongListForm>(nullptr, SongListFileName());
});

// A song list of Count songs "/old/NNN.mp3" under Name.
void WriteSongList(const std::string& aFile, const std::string& aName, int aCount)
{
    // Each call also makes the list it writes the selected one, so every file written here has the
    // section SelectedList besides the songs.
    TCacheIniFile ini(aFile);
    ini.WriteString("SelectedList", "Name", aName);
    for (int i = 1; i <= aCount; ++i)
        ini.WriteString(aName, SongListKey(i), "/old/" + std::to_string(i) + ".mp3");
    // A failed ASSERT leaves only this helper; the calling test goes on and fails at its own
    // checks.
    ASSERT_TRUE(ini.UpdateFile());
}

std::vector<std::string> SongListKeys(const std::string& aFile, const std::string& aList)
{
    return TCacheIniFile(aFile).ReadSection(aList);
}

TEST(TrackSongListExport, NamesAndKeys)
{
    EXPECT_EQ(CleanSongListName("  My [Best]  "), "My Best");
    EXPECT_EQ(CleanSongListName("[]"), "");
    EXPECT_EQ(SongListKey(7), "_007");
    EXPECT_EQ(SongListKey(999), "_999");
    TTempDir dir;
    const std::string file = dir.File("songs.lst");
    WriteSongList(file, "Rock", 1);
    WriteSongList(file, "Jazz", 1);
    // The names come in the order of the file, not of the alphabet, and SelectedList is not among
    // them although the helper wrote that section.
    EXPECT_EQ(SongListNames(file), (std::vector<std::string>{"Rock", "Jazz"}));
}

// One export into a list that holds Before songs. KeysAfter names the last keys expected in the
// list, and an empty KeysAfter means that the file must not change at all. LeftOut counts the
// tracks that found no place.
struct TSongListCase {
    const char* Name;
    int Before;   // songs in "Rock" first
    bool Replace;
    int Tracks;
    std::vector<std::string> KeysAfter;
    int LeftOut;
};

class TrackSongListExportCases : public testing::TestWithParam<TSongListCase> {};

TEST_P(TrackSongListExportCases, WriteAtTheRightPositions)
{
    const TSongListCase& c = GetParam();
    TTempDir dir;
    const std::string file = dir.File("songs.lst");
    WriteSongList(file, "Rock", c.Before);
    const std::string before = ReadFileBytes(file);
    std::vector<std::string> tracks;
    for (int i = 1; i <= c.Tracks; ++i)
        tracks.push_back("/new/" + std::to_string(i) + ".wav");
    // Starts at -1 so that an expected 0 has to be set by the export.
    int leftOut = -1;
    EXPECT_EQ(ExportSongList(file, {"Rock", false, c.Replace}, tracks, nullptr, leftOut), TTaskOutcome::Done);
    EXPECT_EQ(leftOut, c.LeftOut);
    if (c.KeysAfter.empty()) {
        EXPECT_EQ(ReadFileBytes(file), before);
        return;
    }
    std::vector<std::string> keys = SongListKeys(file, "Rock");
    // Only the end of the list is compared. After adding three songs to five there are eight keys;
    // the first five are erased and _006 to _008 remain.
    if (keys.size() > c.KeysAfter.size())
        keys.erase(keys.begin(), keys.end() - std::ptrdiff_t(c.KeysAfter.size()));
    EXPECT_EQ(keys, c.KeysAfter);
    // The first new key must hold the first track, which shows that the songs start at the right
    // position and not merely that the keys exist.
    EXPECT_EQ(TCacheIniFile(file).ReadString("Rock", c.KeysAfter.front(), ""), "/new/1.wav");
}

// Position 999 is the last one. Four tracks added to 997 songs fill _998 and _999 and leave two
// out; a list already at 999 takes none, so both tracks are left out and the file keeps its bytes.
INSTANTIATE_TEST_SUITE_P(Lists, TrackSongListExportCases,
                         testing::Values(TSongListCase{"AddThreeToFive", 5, false, 3, {"_006", "_007", "_008"}, 0},
                                         TSongListCase{"ReplaceTenWithThree", 10, true, 3, {"_001", "_002", "_003"}, 0},
                                         TSongListCase{"AddToAFullList", 999, false, 2, {}, 2},
                                         TSongListCase{"AddBeyond999", 997, false, 4, {"_998", "_999"}, 2}),
                         [](const testing::TestParamInfo<TSongListCase>& aInfo) {
                             return std::string(aInfo.param.Name);
                         });

TEST(TrackSongListExport, ReplacingLeavesOnlyTheNewSongs)
{
    TTempDir dir;
    const std::string file = dir.File("songs.lst");
    WriteSongList(file, "Rock", 10);
    int leftOut = 0;
    ASSERT_EQ(ExportSongList(file, {"Rock", false, true}, {"/a", "/b", "/c"}, nullptr, leftOut), TTaskOutcome::Done);
    // Compares the complete key list, so a song surviving from the old ten would show here.
    EXPECT_EQ(SongListKeys(file, "Rock"), (std::vector<std::string>{"_001", "_002", "_003"}));
}

// The export through the preparation page's button and the dialog's own buttons.
class TpSongListExport : public TFakeHostPageTest<TTrackProcessorPreparePage> {
protected:
    TpSongListExport()
    {
        // The path of the song list is not taken from the temporary folder, so a file from an
        // earlier test has to go first. The members declared further down are already initialised
        // when this body runs.
        std::filesystem::remove(file);
        host.Session.TargetFolder = dir.Path().string() + "/";
        host.MakeTracks(3);
    }
    // Builds the name expected for a numbered target; the fixed zeros suit numbers of one digit,
    // enough for the three tracks made here.
    std::string Target(int aNumber) const { return dir.File("track000" + std::to_string(aNumber) + ".wav"); }
    // Presses the page's button; Answer deals with the dialog.
    void Export(std::function<void(TTrackProcessorExportSongListForm*)> aAnswer)
    {
        // The answer has to be arranged before the click, because the click opens a modal dialog
        // that must be dealt with before the test can go on.
        AnswerNextModal([aAnswer](QWidget* aWindow) {
            auto* form = qobject_cast<TTrackProcessorExportSongListForm*>(aWindow);
            ASSERT_NE(form, nullptr);
            aAnswer(form);
        });
        ClickPageButton(page->BtnSongListExport);
    }
    static void ChooseList(TTrackProcessorExportSongListForm* aForm, const QString& aName, bool aReplace)
    {
        const QList<QListWidgetItem*> found = aForm->ListBox->findItems(aName, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        // visualItemRect gives viewport coordinates, so the click goes to the viewport and not to
        // the list widget itself.
        const QRect at = aForm->ListBox->visualItemRect(found.front());
        QTest::mouseClick(aForm->ListBox->viewport(), Qt::LeftButton, {}, at.center());
        EXPECT_TRUE(aForm->BtnOk->isEnabled());
        // Adding is what happens when neither radio button is touched, so only replacing needs a
        // click.
        if (aReplace)
            ClickPageButton(aForm->rbReplace);
        ClickPageButton(aForm->BtnOk);
    }
    // Answers the name query after New with Name, then what follows with Then.
    static void NewList(TTrackProcessorExportSongListForm* aForm, const QString& aName,
                        std::function<void(QMessageBox*)> aThen = nullptr)
    {
        // The list dialog is itself a modal window, so the answer waits for the input dialog and
        // does not take the first window it meets.
        AnswerModalWhen([](QWidget* aWindow) { return qobject_cast<QInputDialog*>(aWindow) != nullptr; },
                        [aName, aThen](QWidget* aQuery) {
                            auto* edit = aQuery->findChild<QLineEdit*>();
                            ASSERT_NE(edit, nullptr);
                            // What no key types comes in pasted.
                            if (std::any_of(aName.begin(), aName.end(), [](QChar c) { return !c.isPrint(); })) {
                                QGuiApplication::clipboard()->setText(aName);
                                QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
                                ASSERT_EQ(edit->text(), aName);
                            } else {
                                QTest::keyClicks(edit, aName);
                            }
                            // The reply to a message box must be in place before Return, as that
                            // key submits the name and brings up the box.
                            if (aThen)
                                AnswerNextMessageBox(aThen);
                            QTest::keyClick(edit, Qt::Key_Return);
                        });
        // Everything above only prepares the answer; this click opens the name query.
        ClickPageButton(aForm->BtnNew);
    }

    TTempDir dir;
    const std::string file = SongListFileName();
};

TEST_F(TpSongListExport, ANewListGetsTheTracksUnderItsCleanedName)
{
    WriteSongList(file, "Rock", 2);
    Export([](TTrackProcessorExportSongListForm* aForm) {
        EXPECT_FALSE(aForm->BtnOk->isEnabled());
        EXPECT_EQ(aForm->ListBox->count(), 1);   // "SelectedList" is no list
        // Accepting the name completes the export, so no click on the Ok button follows.
        NewList(aForm, "  My [Best] ");
    });
    // The file is read back through Python and not with the class that wrote it. The missing _004
    // shows that exactly three tracks went in, and Rock keeps its old song.
    EXPECT_EQ(PythonIniValues(file, {"My Best/_001", "My Best/_003", "My Best/_004", "Rock/_002"}),
              (std::vector<std::string>{Target(1), Target(3), "<none>", "/old/2.mp3"}));
}

// A name the file holds already, or one it cannot hold as a list of its own, is refused as
// taken; the file stays as it was.
struct TRefusedName {
    const char* Name;
    const char* Typed;
};
void PrintTo(const TRefusedName& c, std::ostream* os) { *os << c.Name; }
class TpSongListNameRefused : public TpSongListExport, public testing::WithParamInterface<TRefusedName> {};

TEST_P(TpSongListNameRefused, AsTaken)
{
    WriteSongList(file, "Rock", 2);
    const std::string before = ReadFileBytes(file);
    const QString name = QString::fromUtf8(GetParam().Typed);
    // Shared because the text is set inside nested callbacks and read after the dialog has closed.
    auto refused = std::make_shared<QString>();
    Export([refused, name](TTrackProcessorExportSongListForm* aForm) {
        NewList(aForm, name, [refused, aForm](QMessageBox* aBox) {
            *refused = aBox->text();
            ClickMessageBox(aBox, QMessageBox::Ok);
            // A refused name leaves the list dialog open, so it is cancelled here to let the
            // export end.
            ClickPageButton(aForm->BtnCancel);
        });
    });
    EXPECT_EQ(*refused, name + "\n\n" +
                            TTxtRscAdapter(nullptr, "arvtrackprocessorexportsonglist.txr").Text("ErrNameAlreadyExist"));
    EXPECT_EQ(ReadFileBytes(file), before);
}

// Names are compared without regard to case, so "rock" meets the existing Rock. The escape \x07
// ends before "Ring" only because R is no hexadecimal digit; a letter from A to F there would
// become part of it.
INSTANTIATE_TEST_SUITE_P(Names, TpSongListNameRefused,
                         testing::Values(TRefusedName{"ExistingInOtherCase", "rock"},
                                         TRefusedName{"TheSelectionsSection", "selectedLIST"},
                                         TRefusedName{"WithEquals", "A=B"}, TRefusedName{"WithTab", "Two\tWords"},
                                         TRefusedName{"WithBell", "Bell\x07Ring"}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST_F(TpSongListExport, AddingAsksAboutSongsTheListHolds)
{
    TCacheIniFile ini(file);
    ini.WriteString("Rock", "_001", Target(2));
    ini.WriteString("Rock", "_002", "/old/x.mp3");
    ASSERT_TRUE(ini.UpdateFile());
    // No skips just the song asked about. Track 2 is already in the list, so tracks 1 and 3 are
    // added behind the two old entries as _003 and _004.
    const auto asked = AnswerMessageBoxes({QMessageBox::No});
    Export([](TTrackProcessorExportSongListForm* aForm) { ChooseList(aForm, "Rock", false); });
    ASSERT_EQ(asked->size(), 1);
    EXPECT_EQ(asked->front(), "Rock\n\n" + QString::fromStdString(Target(2)) + "\n\n" +
                                  host.Texts().Text("QueryFileAlreadyExistInList"));
    EXPECT_EQ(PythonIniValues(file, {"Rock/_003", "Rock/_004", "Rock/_005"}),
              (std::vector<std::string>{Target(1), Target(3), "<none>"}));
}

TEST_F(TpSongListExport, CancelLeavesTheListAsItWas)
{
    WriteSongList(file, "Rock", 1);
    TCacheIniFile ini(file);
    // The list already holds track 1, so adding asks at once. Cancel there gives up the whole
    // export, including tracks 2 and 3, which were not in the list.
    ini.WriteString("Rock", "_002", Target(1));
    ASSERT_TRUE(ini.UpdateFile());
    const std::string before = ReadFileBytes(file);
    const auto asked = AnswerMessageBoxes({QMessageBox::Cancel});
    Export([](TTrackProcessorExportSongListForm* aForm) { ChooseList(aForm, "Rock", false); });
    EXPECT_EQ(asked->size(), 1);
    EXPECT_EQ(ReadFileBytes(file), before);
    // Replacing asks nothing about track 1 although the list holds it, since the old songs go
    // anyway.
    Export([](TTrackProcessorExportSongListForm* aForm) { ChooseList(aForm, "Rock", true); });
    EXPECT_EQ(PythonIniValues(file, {"Rock/_001", "Rock/_003", "Rock/_004"}),
              (std::vector<std::string>{Target(1), Target(3), "<none>"}));
}

TEST_F(TpSongListExport, AFullListTakesNothingAndSaysSo)
{
    WriteSongList(file, "Rock", 999);
    const std::string before = ReadFileBytes(file);
    const auto said = AnswerMessageBoxes({QMessageBox::Ok});
    Export([](TTrackProcessorExportSongListForm* aForm) { ChooseList(aForm, "Rock", false); });
    ASSERT_EQ(said->size(), 1);
    // The message must give the number of tracks left out, here all three.
    EXPECT_TRUE(said->front().contains("3")) << said->front().toStdString();
    EXPECT_EQ(ReadFileBytes(file), before);
}

}   // namespace
