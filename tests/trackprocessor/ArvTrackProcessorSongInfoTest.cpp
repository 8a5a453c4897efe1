#include "audiofiles/MP3ID3v1.h"
#include "audiofiles/MP3ID3v2.h"
#include "controls/VclxButton.h"
#include "filedialogs/MP3ID3Editor.h"
#include "foundation/ArvCfg.h"
#include "help/HtmlHelpContext.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/TestEnv.h"
#include "support/TxrCoverage.h"
#include "trackprocessor/ArvTrackProcessorSongInfo.h"
#include "trackprocessor/ArvTrkProCDDB.h"

#include "FakeTrackProcessorHost.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

// The page on a stand-in wizard, as the wizard holds it.
class TSongInfoPageOnHost : public QWidget {
public:
    TFakeTrackProcessorHost Host;
    TTrackProcessorSongInfoPage* Page;

    TSongInfoPageOnHost()
    {
        auto* layout = new QVBoxLayout(this);
        Page = new TTrackProcessorSongInfoPage(Host, this);
        layout->addWidget(Page);
        resize(700, 500);
    }
    // The page was given Host, and members are destroyed before the base class deletes its
    // children. Without this line the page would outlive the host it works on.
    ~TSongInfoPageOnHost() override { delete Page; }
};

const bool songInfoKeys = RegisterTxrKeys("arvtrackprocessor.txr", {"SongInfoNotSupported", "WarnIdentifierDamaged"});
// The window is made only when asked for, as widgets need a running application, and its page is
// entered with tracks so that its texts are in place.
const bool songInfoWindow = RegisterTxrWindow("TTrackProcessorSongInfoPage", [] {
    auto window = std::make_unique<TSongInfoPageOnHost>();
    window->Host.MakeTracks(2);
    window->Host.GotoPage(TTrackProcessorPageIndex::SongInfo);
    window->Page->PageShown();
    return window;
});

// Works through key events because setText does not count as an edit by the user in Qt. Delete
// clears the field first, so that an empty text empties it too.
void TypeInto(QLineEdit* aEdit, const QString& aText)
{
    aEdit->selectAll();
    QTest::keyClick(aEdit, Qt::Key_Delete);
    QTest::keyClicks(aEdit, aText);
}

// Count tracks, the output format (1: MP3), the page entered and Selected chosen in the list.
class SongInfoPage : public testing::Test {
protected:
    TSongInfoPageOnHost window;
    // Both references are taken from window, which therefore has to be declared before them.
    TFakeTrackProcessorHost& host = window.Host;
    TTrackProcessorSongInfoPage& page = *window.Page;

    void Enter(int aCount, int aFileFormat, int aSelected)
    {
        // Format and tracks are set before the page is entered, which reads them then. The
        // selection comes last, as it needs the tracks.
        host.Session.FileFormat = aFileFormat;
        host.MakeTracks(aCount);
        host.GotoPage(TTrackProcessorPageIndex::SongInfo);
        window.show();
        page.PageShown();
        Select(aSelected);
    }
    void Select(int aNumber)
    {
        // Host and page are told separately, the host first, so that it already has the new number
        // when the page fills its fields. 0 stands for no track.
        host.SelectTrack(aNumber);
        page.TrackSelected(aNumber);
    }
    TTrackProcessorTrack& Track(int aNumber) { return *host.TrackList.Track(aNumber); }
    // Tracks count from 1, the rows of the list from 0.
    std::string Line(int aNumber) { return host.List->item(aNumber - 1)->text().toStdString(); }
};

TEST_F(SongInfoPage, NamePatternFilledFromTheTypedTagsAndCleaned)
{
    // A replace character past 127 (one the identifier's spin offers) goes into the name as UTF-8.
    for (const auto& [replaceChar, expected] : {std::pair{char(1), "0003 - AB - Hello"},
                                                {'_', "0003 - AB - Hello_"},
                                                {char(0xE9), "0003 - AB - Hello\xC3\xA9"},
                                                {char(0x80), "0003 - AB - Hello\xC2\x80"},
                                                {char(0xFF), "0003 - AB - Hello\xC3\xBF"}}) {
        // Each case gets its own window, so that no name or tag of the one before is left.
        TSongInfoPageOnHost w;
        w.Host.Session.FileFormat = 1;
        // Takes the place of the question mark typed at the end of the title. The value 1 drops it
        // without a substitute. The others are used as code points: 0xE9 becomes the two bytes C3
        // A9, 0x80 becomes C2 80.
        w.Host.Session.ReplaceChar = replaceChar;
        w.Host.MakeTracks(3);
        w.Host.GotoPage(TTrackProcessorPageIndex::SongInfo);
        w.show();
        w.Page->PageShown();
        w.Host.SelectTrack(3);
        w.Page->TrackSelected(3);
        ASSERT_TRUE(w.Page->cbSongInfoUseTrackNr->isChecked());
        ClickPageButton(w.Page->cbSongInfoID3v2);
        ASSERT_TRUE(w.Page->edSonginfoArtist->isEnabled());
        // The pattern is typed before the tags, so the name in the list has to be worked out again
        // with each letter of artist and title.
        QTest::keyClicks(w.Page->edSongInfoFileName, "%N - %A - %T");
        QTest::keyClicks(w.Page->edSonginfoArtist, "AB");
        QTest::keyClicks(w.Page->edSonginfoTitle, "Hello?");
        EXPECT_EQ(w.Host.List->item(2)->text().toStdString(), expected) << int(uint8_t(replaceChar));
        EXPECT_EQ(w.Host.TrackList.Track(3)->ID3v2->Artist(), "AB");
        // Only ID3v2 was ticked, so the typed artist must not get into the other tag.
        EXPECT_EQ(w.Host.TrackList.Track(3)->ID3v1->Artist(), "");
        EXPECT_TRUE(w.Host.Session.UseOutputFileNames);
        EXPECT_GT(w.Host.BurnListMarks, 0);
        EXPECT_EQ(w.Host.List->item(0)->text().toStdString(), "track0001");
    }
}

TEST_F(SongInfoPage, TitleHoldingAPlaceholderIsInsertedOnce)
{
    host.Session.ReplaceChar = '_';
    Enter(1, 1, 1);
    ClickPageButton(page.cbSongInfoID3v2);
    QTest::keyClicks(page.edSonginfoTitle, "%T%T");
    QTest::keyClicks(page.edSongInfoFileName, "%t");
    // The pattern %t is replaced by the title %T%T, and the result is not searched for
    // placeholders again. Cleaning then turns each percent sign into an underscore, giving _T_T.
    // The small letter works like the capital.
    EXPECT_EQ(Line(1), "_T_T");
}

TEST_F(SongInfoPage, GenreTypedWithOnlyID3v2GoesIntoIt)
{
    Enter(2, 1, 2);
    ClickPageButton(page.cbSongInfoID3v2);
    ASSERT_TRUE(Track(2).ID3v2->Enabled());
    ASSERT_FALSE(Track(2).ID3v1->Enabled());
    TypeInto(page.coboxSongInfoGenre->lineEdit(), "Polka Noir");
    EXPECT_EQ(Track(2).ID3v2->Genre(), "Polka Noir");
    // ID3v1 stores its genre as a number and has no room for free text; the tag is off here and
    // keeps its 255.
    EXPECT_EQ(Track(2).ID3v1->Genre(), 255);
    EXPECT_TRUE(Track(1).ID3v2->IsEmpty());
    // Three dashes stand for no genre and clear the one typed before.
    TypeInto(page.coboxSongInfoGenre->lineEdit(), "---");
    EXPECT_EQ(Track(2).ID3v2->Genre(), "");
    EXPECT_TRUE(host.IsModified);
}

TEST_F(SongInfoPage, FieldsFollowTheSelectedTrack)
{
    Enter(2, 1, 1);
    // The tags are set behind the page's back while it shows track 1, so the fields may change
    // only with the selection.
    Track(2).ID3v1->SetEnabled(true);
    Track(2).ID3v1->SetTitle("Old title");
    Track(2).ID3v1->SetGenre(17);
    Track(2).OutputFileName = "%T";
    EXPECT_FALSE(page.edSonginfoTitle->isEnabled());
    Select(2);
    EXPECT_TRUE(page.cbSongInfoID3v1->isChecked());
    EXPECT_EQ(page.edSonginfoTitle->text(), "Old title");
    EXPECT_EQ(page.coboxSongInfoGenre->currentText(), "Rock");
    EXPECT_EQ(page.edSongInfoFileName->text(), "%T");
    EXPECT_TRUE(page.edSonginfoTitle->isEnabled());
    EXPECT_FALSE(host.IsModified);   // showing stores nothing
    // Without a track the fields are emptied and locked.
    Select(0);
    EXPECT_EQ(page.edSonginfoTitle->text(), "");
    EXPECT_EQ(page.edSongInfoFileName->text(), "");
    EXPECT_FALSE(page.cbSongInfoID3v1->isEnabled());
    EXPECT_FALSE(page.edSonginfoTitle->isEnabled());
    EXPECT_FALSE(page.BtnSongInfo->isEnabled());
    EXPECT_FALSE(page.BtnSongInfoUseForAllTracks->isEnabled());
    // Emptying the fields must not be taken for typing and wipe the tags of the track shown
    // before.
    EXPECT_EQ(Track(2).ID3v1->Title(), "Old title");
}

TEST_F(SongInfoPage, UseForAllCopiesTitleButKeepsEveryArtist)
{
    // Lets the page number the tracks, which the check of the track tags below depends on.
    host.Session.SongInfoTrackEnum = true;
    Enter(3, 1, 2);
    for (int i = 1; i <= 3; ++i) {
        Track(i).ID3v1->SetEnabled(true);
        Track(i).ID3v2->SetEnabled(true);
        Track(i).ID3v1->SetArtist("Artist v1 " + std::to_string(i));
        Track(i).ID3v2->SetArtist("Artist v2 " + std::to_string(i));
    }
    // The tags were changed after the page was filled, so selecting a track makes it read them
    // anew.
    Select(1);
    QTest::keyClicks(page.edSonginfoTitle, "Same");
    QTest::keyClicks(page.edSonginfoAlbum, "Side A");
    QTest::keyClicks(page.edSongInfoFileName, "%N %A %T");
    ClickPageButton(page.cbSongInfoCopyTitleToAllTracks);
    ASSERT_FALSE(page.cbSongInfoCopyArtistToAllTracks->isChecked());
    // Typing has already set the mark; clearing it lets the last check speak for the button alone.
    host.IsModified = false;
    QTest::mouseClick(page.BtnSongInfoUseForAllTracks, Qt::LeftButton);
    for (int i = 2; i <= 3; ++i) {
        EXPECT_EQ(Track(i).ID3v1->Artist(), "Artist v1 " + std::to_string(i));
        EXPECT_EQ(Track(i).ID3v2->Artist(), "Artist v2 " + std::to_string(i));
        EXPECT_EQ(Track(i).ID3v2->Title(), "Same");
        EXPECT_EQ(Track(i).ID3v1->Album(), "Side A");
        // Each track keeps its own number instead of getting the 1 of the track copied from.
        EXPECT_EQ(Track(i).ID3v2->Track(), std::to_string(i));
        // For track 2 the pattern gives "0002 Artist v2 2 Same". With both tags on, the name takes
        // its artist from ID3v2.
        EXPECT_EQ(Line(i), "000" + std::to_string(i) + " Artist v2 " + std::to_string(i) + " Same");
    }
    EXPECT_TRUE(host.IsModified);
}

TEST_F(SongInfoPage, WavOutputShowsTheNoteAndLocksTheTags)
{
    Enter(2, 0, 1);
    EXPECT_TRUE(page.MemoSongInfoNotSupported->isVisible());
    EXPECT_EQ(page.MemoSongInfoNotSupported->text(), host.Texts().Text("SongInfoNotSupported"));
    EXPECT_FALSE(page.cbSongInfoID3v1->isEnabled());
    EXPECT_FALSE(page.cbSongInfoID3v2->isEnabled());
    EXPECT_FALSE(page.edSonginfoTitle->isEnabled());
    EXPECT_FALSE(page.BtnSongInfo->isEnabled());
    // Output names still work for WAV files.
    QTest::keyClicks(page.edSongInfoFileName, "Intro");
    EXPECT_EQ(Line(1), "Intro");
    EXPECT_EQ(UntranslatedTexts(&window), std::vector<std::string>());

    host.Session.FileFormat = 1;
    // The format was changed behind the page, which notices it on being entered again.
    page.PageShown();
    EXPECT_FALSE(page.MemoSongInfoNotSupported->isVisible());
    EXPECT_TRUE(page.cbSongInfoID3v1->isEnabled());
}

TEST_F(SongInfoPage, TagEditorEditsTheTrackTags)
{
    host.Session.SongInfoTrackEnum = true;
    Enter(2, 1, 2);
    ClickPageButton(page.cbSongInfoID3v1);
    host.IsModified = false;
    // Starts as true, so that the false expected below can only come from the editor.
    bool canSetTrack = true;
    AnswerNextModal([&canSetTrack](QWidget* aDialog) {
        auto* editor = qobject_cast<TMP3ID3EditorForm*>(aDialog);
        ASSERT_NE(editor, nullptr);
        canSetTrack = editor->CanSetTrack();
        // The tab has to be in front before its field can be typed into.
        editor->pgc->setCurrentWidget(editor->tsID3v1);
        QTest::keyClicks(editor->edv1Title, "From the editor");
        QTest::mouseClick(editor->BtnOk, Qt::LeftButton);
    });
    QTest::mouseClick(page.BtnSongInfo, Qt::LeftButton);
    EXPECT_FALSE(canSetTrack);   // the page numbers the tracks
    EXPECT_EQ(Track(2).ID3v1->Title(), "From the editor");
    // The page reads the tags again after the editor has closed with OK.
    EXPECT_EQ(page.edSonginfoTitle->text(), "From the editor");
    EXPECT_TRUE(host.IsModified);
}

// The identifier opens with the tracks' lengths and the first number to propose; the result of a
// module that lies there is ticked and applied: tracks 2 and 3 take the titles, the disc and the
// generated names, and the next identification starts behind them.
TEST_F(SongInfoPage, IdentifierResultIsTakenIntoTheTracks)
{
    const std::string folder = GetConfigFolder() + "cddb/tracki/";
    std::filesystem::create_directories(folder);
    // The result lies there before the identifier opens. The album line holds artist and album
    // around a slash; the checks below find "The Band" as the artist and both parts in the names.
    WriteFileBytes(folder + "AurivestraProTracki.out",
                   "[info]\nalbum=The Band / Home\nyear=1987\nid3g=17\n[track]\n01=Intro\n02=Song: two\n");
    host.Session.ReplaceChar = '_';
    // Identification is to begin at track 2, so the two titles go to tracks 2 and 3.
    host.Session.NextTrackNumber = 2;
    Enter(3, 1, 1);
    // 44100 samples at 44100 Hz are one second, which the identifier has to receive as a length of
    // 1000.
    host.TrackList.SetTrackRange(1, 0, 44099);
    host.FakeEditor.Doc.Frequency = 44100;
    host.IsModified = false;
    int32_t offeredLength = -1;
    int offeredFirst = 0;
    AnswerNextModal([&](QWidget* aDialog) {
        auto* form = qobject_cast<TArvTrkProCDDBForm*>(aDialog);
        ASSERT_TRUE(form);
        offeredLength = form->Info().Record(1).Length;
        offeredFirst = form->sedFirstTrack->value();
        // The result turns up only after the form has opened, so both titles are waited for before
        // any are ticked.
        ASSERT_TRUE(QTest::qWaitFor([form] { return form->lboxTitles->count() == 2; }, PatienceMs));
        QTabBar* tabs = form->PageControl->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {},
                          tabs->tabRect(form->PageControl->indexOf(form->TabTracks)).center());
        QTest::mouseClick(form->BtnSelectAll, Qt::LeftButton);
        QTest::mouseClick(form->BtnApply, Qt::LeftButton);
    });
    QTest::mouseClick(page.BtnSongInfoCDDB, Qt::LeftButton);
    EXPECT_EQ(offeredLength, 1000);
    EXPECT_EQ(offeredFirst, 2);
    EXPECT_TRUE(host.IsModified);
    EXPECT_EQ(host.Session.ReplaceChar, '_');
    // The first number 2 plus the two titles taken gives 4.
    EXPECT_EQ(host.Session.NextTrackNumber, 4);
    EXPECT_EQ(Track(1).OutputFileName, "");
    EXPECT_EQ(Track(2).OutputFileName, "02 The Band Home Intro");
    // The title "Song: two" is stored as "Song: Two". In the file name the colon gives way to the
    // replace character, while the tag keeps it.
    EXPECT_EQ(Track(3).OutputFileName, "03 The Band Home Song_ Two");
    EXPECT_EQ(Track(3).ID3v2->Title(), "Song: Two");
    EXPECT_EQ(Track(3).ID3v1->Artist(), "The Band");
    EXPECT_EQ(Track(3).ID3v1->Track(), 3);
    EXPECT_EQ(Line(3), "03 The Band Home Song_ Two");
    EXPECT_TRUE(host.Session.UseOutputFileNames);
}

TEST(SongInfoPageHelp, PageKeyResolvesInBothLanguages)
{
    TSongInfoPageOnHost window;
    for (const char* folder : {"Help00/", "Help01/"}) {
        const QString base = QString::fromStdString(GetProgramFolder()) + folder;
        const THelpContextFiles context(base + "helpcontext.hcx", base + "no-user-file.hcx");
        // The entry has the form file#anchor: the part behind the sign is compared, the part
        // before it names the page to open.
        const QString page = context.Page("WavEditor." + window.Page->objectName());
        ASSERT_EQ(page.section('#', 1), "songinfo") << folder;
        const std::string html = ReadFileBytes((base + page.section('#', 0, 0)).toStdString());
        const size_t section = html.find("name=\"songinfo\"");
        ASSERT_NE(section, std::string::npos) << folder;
        // The search starts at the anchor, so a placeholder mentioned only further up in the help
        // page does not count.
        EXPECT_NE(html.find("%N", section), std::string::npos) << folder;
    }
}

}   // namespace
