/*
 * Drives the ID3 tag dialog through its own widgets and checks what arrives in the two tag objects
 * the caller lent it. The fixture holds both tags and the form; Show binds the tags by pointer,
 * the test then types, clicks or moves frames, and OK is the step that carries the edits into the
 * tags. Tags are filled before Show, because their agreement at that moment decides whether the
 * sync box starts ticked. The form lives on after OK, so a test can edit and confirm several
 * times. The last test goes the same way without the fixture and reads the tags back from a
 * written MP3.
 */
#include "filedialogs/MP3ID3Editor.h"

#include "audiofiles/ArvLoadSaveTags.h"
#include "audiofiles/MP3TestFiles.h"
#include "controls/VclxButton.h"
#include "controls/VclxSpinEdit.h"
#include "foundation/ArvCfg.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/TestEnv.h"
#include "support/Tools.h"
#include "support/TxrCoverage.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The texts are built in and loaded on showing, in the dialog's language.
const bool window = RegisterTxrWindow("TMP3ID3EditorForm", [] {
    // No tags are bound here, so the form must be able to show itself without any. The caller
    // receives it already shown and owns it.
    auto form = std::make_unique<TMP3ID3EditorForm>(nullptr);
    form->SetLanguage(GetAppLanguage());
    form->show();
    return form;
});

// Gives UTF-8, so results compare with plain literals and a failed check prints readable text.
std::string Shown(const QString& aText) { return aText.toStdString(); }

// The caller's two tags and the dialog working on them.
class TMP3ID3EditorTest : public testing::Test {
protected:
    // Language 1 is English, which fixes the error texts and hints that the tests compare. The
    // form works on the fixture's own tags, so a test can look at v1 and v2 at any time. After
    // form.hide() it may be called again to open the dialog on changed tags.
    void Show()
    {
        form.SetLanguage(1);
        form.SetID3v1(&v1);
        form.SetID3v2(&v2);
        form.show();
        QApplication::processEvents();
    }
    // Sends real key events instead of calling setText, so the field sees the input as a user's
    // edit. The old text is selected first and the first key replaces it.
    static void Type(QLineEdit* aEdit, const QString& aText)
    {
        aEdit->selectAll();
        QTest::keyClicks(aEdit, aText);
        // keyClicks with an empty text sends no key at all, so the selected text would stay;
        // Delete removes it.
        if (aText.isEmpty())
            QTest::keyClick(aEdit, Qt::Key_Delete);
    }
    // A failed ASSERT_GE leaves only this helper. The test is marked as failed but carries on with
    // the old choice.
    static void Choose(QComboBox* aBox, const QString& aItem)
    {
        const int i = aBox->findText(aItem, Qt::MatchExactly);
        ASSERT_GE(i, 0) << Shown(aItem);
        aBox->setCurrentIndex(i);
    }
    // Leaves the form object in place, so its fields can be edited and confirmed again afterwards.
    void Ok() { QTest::mouseClick(form.BtnOk, Qt::LeftButton); }
    // Answers the frame ID prompt with Entry and, when Error is given, the error box after it.
    void AddFrame(const QString& aEntry, std::string* aError = nullptr)
    {
        // The answer is queued before the click because the prompt opens during it, and callers
        // look at the grid as soon as AddFrame returns. The entry is captured by value, so the
        // answer doesn't depend on the caller's string.
        AnswerNextModal([aEntry](QWidget* w) {
            auto* prompt = qobject_cast<QInputDialog*>(w);
            ASSERT_NE(prompt, nullptr);
            prompt->setTextValue(aEntry);
            prompt->accept();
        });
        // Queued second, since the error box follows the prompt. Title and text are joined with a
        // bar so that one comparison covers both. Without aError no box is expected and none is
        // answered.
        if (aError)
            AnswerNextMessageBox([aError](QMessageBox* aBox) {
                *aError = Shown(aBox->windowTitle()) + "|" + Shown(aBox->text());
                ClickMessageBox(aBox, QMessageBox::Ok);
            });
        QTest::mouseClick(form.BtnAddFrame, Qt::LeftButton);
    }
    // Opens the editor of a frame text and types into it, as a user does.
    void TypeFrameText(int aRow, const QString& aText)
    {
        // Column 2 holds the frame text, and F2 opens the cell for editing. The editor is left
        // open with no Enter pressed, so callers see how the form takes up an edit that has not
        // been finished.
        form.sgridv2->setCurrentCell(aRow, 2);
        QTest::keyClick(form.sgridv2, Qt::Key_F2);
        QLineEdit* editor = nullptr;
        // findChildren also returns hidden line edits, so only a visible one counts as the open
        // editor.
        for (QLineEdit* e : form.sgridv2->findChildren<QLineEdit*>())
            if (e->isVisible())
                editor = e;
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, aText);
    }
    // Column 0 is the frame ID, 1 the size and 2 the text. Every row needs an item in the column
    // asked for, because item() returns null for a cell without one.
    std::vector<std::string> GridColumn(int aColumn) const
    {
        std::vector<std::string> cells;
        for (int row = 0; row < form.sgridv2->rowCount(); ++row)
            cells.push_back(Shown(form.sgridv2->item(row, aColumn)->text()));
        return cells;
    }

    // The tags stand before the form, so the form is destroyed first and its pointers to them stay
    // valid for its whole life.
    TMP3ID3v1 v1;
    TMP3ID3v2 v2;
    TMP3ID3EditorForm form;
};

TEST_F(TMP3ID3EditorTest, OkHandsBackChangedTagsAndTheEnableBoxes)
{
    v1.SetEnabled(true);
    v1.SetTitle("First");
    // Cleared after the setup, so a flag found set after OK comes from the dialog.
    v1.SetModified(false);
    v2.SetTitle("Other");
    v2.SetComposer("Composer");
    v2.SetModified(false);
    Show();
    EXPECT_FALSE(form.SyncID3v1v2());                     // the tags differ
    EXPECT_EQ(form.pgc->currentWidget(), form.tsID3v1);   // the ID3v2 tag is off
    EXPECT_FALSE(form.pgc->isTabVisible(form.pgc->indexOf(form.tsID3v2Frames)));
    EXPECT_EQ(Shown(form.edv1Title->text()), "First");
    EXPECT_EQ(Shown(form.edv2Composer->text()), "Composer");

    // The blanks around the word are typed on purpose: the tag receives "Second" without them.
    Type(form.edv1Title, QStringLiteral("  Second "));
    form.cbv2Enabled->click();
    EXPECT_TRUE(form.pgc->isTabVisible(form.pgc->indexOf(form.tsID3v2Frames)));
    EXPECT_EQ(v1.Title(), "First");   // nothing reaches the caller before OK
    Ok();
    EXPECT_EQ(v1.Title(), "Second");
    EXPECT_TRUE(v1.Modified());
    EXPECT_TRUE(v1.Enabled());
    EXPECT_EQ(v2.Title(), "Other");   // untouched apart from the box
    EXPECT_FALSE(v2.Modified());
    EXPECT_TRUE(v2.Enabled());
}

TEST_F(TMP3ID3EditorTest, CancelLeavesTheCallersTagsAsTheyWere)
{
    v1.SetEnabled(true);
    v1.SetTitle("Keep");
    v2.SetTitle("Keep too");
    v2.SetModified(false);
    // Comparing the whole ID3v1 record and the serialised ID3v2 tag catches a change in any field,
    // not just in the titles.
    const auto record = v1.Record();
    const std::vector<uint8_t> tag = v2.TagBytes(v2.FramesSize());
    Show();
    Type(form.edv1Title, QStringLiteral("Changed"));
    // The titles differ, so the two boxes are not tied together: the first click turns ID3v1 off
    // and the second turns ID3v2 on, which brings up the frames page needed next.
    form.cbv1Enabled->click();
    form.cbv2Enabled->click();
    form.pgc->setCurrentWidget(form.tsID3v2Frames);
    AddFrame(QStringLiteral("TXXX"));
    // With the frames page in front this empties the dialog's ID3v2 data, the largest edit that
    // Cancel has to discard.
    QTest::mouseClick(form.BtnClear, Qt::LeftButton);
    QTest::mouseClick(form.BtnCancel, Qt::LeftButton);
    EXPECT_EQ(v1.Record(), record);
    EXPECT_TRUE(v1.Enabled());
    EXPECT_EQ(v2.TagBytes(v2.FramesSize()), tag);
    EXPECT_FALSE(v2.Enabled());
    EXPECT_FALSE(v2.Modified());
}

TEST_F(TMP3ID3EditorTest, TypingWithSyncKeepsBothTagsAlike)
{
    v1.SetEnabled(true);
    v2.SetEnabled(true);
    Show();
    ASSERT_TRUE(form.SyncID3v1v2());   // two empty tags agree
    EXPECT_EQ(form.pgc->currentWidget(), form.tsID3v2);
    EXPECT_EQ(form.cbSyncID3v1v2->parentWidget(), form.tsID3v2);

    form.pgc->setCurrentWidget(form.tsID3v1);
    EXPECT_EQ(form.cbSyncID3v1v2->parentWidget(), form.tsID3v1);   // the box goes with the page
    // Only ID3v1 fields are edited here, yet after OK the ID3v2 tag is checked: the number 7
    // becomes the text "7", and Rock becomes "(17)Rock", the ID3v1 genre number in brackets before
    // the name.
    Type(form.edv1Title, QStringLiteral("Song"));
    form.sedv1Track->SetValue(7);
    Choose(form.coboxv1Genre, QStringLiteral("Rock"));
    Ok();
    EXPECT_EQ(v2.Title(), "Song");
    EXPECT_EQ(v2.Track(), "7");
    EXPECT_EQ(v2.GetFrameText("TCON"), "(17)Rock");

    form.pgc->setCurrentWidget(form.tsID3v1);
    // Track 0 and the genre "---" both mean none. ID3v1 stores that genre as 255, while ID3v2
    // loses the two frames altogether instead of keeping empty ones.
    form.sedv1Track->SetValue(0);
    Choose(form.coboxv1Genre, QStringLiteral("---"));
    Ok();
    EXPECT_EQ(v1.Genre(), 255);
    EXPECT_EQ(v2.FindFrame("TRCK"), nullptr);
    EXPECT_EQ(v2.FindFrame("TCON"), nullptr);

    form.pgc->setCurrentWidget(form.tsID3v2);
    EXPECT_EQ(Shown(form.edv2Title->text()), "Song");   // the page shows what typing on the other did
    // 45 characters long; ID3v1 keeps the first 30, "A title that runs well past th".
    const QString longTitle = QStringLiteral("A title that runs well past thirty characters");
    Type(form.edv2Title, longTitle);
    Type(form.edv2Track, QStringLiteral("300"));   // no ID3v1 track: 0, unlike the copy button
    form.coboxv2Genre->setEditText(QStringLiteral("Jazz"));
    Ok();
    EXPECT_EQ(v1.Title(), Shown(longTitle.left(30)));
    EXPECT_EQ(v1.Track(), 0);
    EXPECT_EQ(v1.Genre(), 8);
    for (const char* noGenre : {"-", "---", "-----"}) {
        // Jazz goes in first in each round so that there is a genre to remove. Otherwise the
        // second and third spelling would pass on the state the first one left behind.
        form.coboxv2Genre->setEditText(QStringLiteral("Jazz"));
        form.coboxv2Genre->setEditText(QString::fromLatin1(noGenre));
        Ok();
        EXPECT_EQ(v2.FindFrame("TCON"), nullptr) << noGenre;
        EXPECT_EQ(v1.Genre(), 255) << noGenre;
    }
    // Unlike 300, the number 12 fits an ID3v1 track and is carried over as it is.
    Type(form.edv2Track, QStringLiteral("12"));
    form.memov2Comment->setPlainText(QStringLiteral("Comment"));
    Ok();
    EXPECT_EQ(v1.Track(), 12);
    EXPECT_EQ(v1.Comment(), "Comment");
}

TEST_F(TMP3ID3EditorTest, WithoutSyncEachTagKeepsItsOwnEdits)
{
    v1.SetEnabled(true);
    v1.SetTitle("One");
    v2.SetEnabled(true);
    v2.SetTitle("Two");
    Show();
    // Different titles on opening leave sync off, so each page can be edited in turn without one
    // title overwriting the other, even though the pages are switched in between.
    ASSERT_FALSE(form.SyncID3v1v2());
    form.pgc->setCurrentWidget(form.tsID3v1);
    Type(form.edv1Title, QStringLiteral("Uno"));
    form.pgc->setCurrentWidget(form.tsID3v2);
    Type(form.edv2Title, QStringLiteral("Dos"));
    Ok();
    EXPECT_EQ(v1.Title(), "Uno");
    EXPECT_EQ(v2.Title(), "Dos");
}

TEST_F(TMP3ID3EditorTest, CopyButtonsCopyOneTagIntoTheOther)
{
    v1.SetEnabled(true);
    v1.SetTitle("From one");
    v1.SetTrack(9);
    v1.SetGenre(17);
    v2.SetTitle("From two");
    v2.SetTrack("300");
    v2.SetGenre("Jazz");
    v2.SetComposer("Stays");
    Show();
    // Each copy button depends on its source tag being enabled: ID3v1 is on and can be copied,
    // ID3v2 is off and can't.
    ASSERT_TRUE(form.BtnV1ToV2->isEnabled());
    ASSERT_FALSE(form.BtnV2ToV1->isEnabled());   // the ID3v2 tag is off
    // Copying also ticks the box of the target tag. Title, track and genre are replaced, but the
    // composer has no ID3v1 counterpart and stays.
    QTest::mouseClick(form.BtnV1ToV2, Qt::LeftButton);
    EXPECT_TRUE(form.cbv2Enabled->isChecked());
    EXPECT_TRUE(form.BtnV2ToV1->isEnabled());
    EXPECT_EQ(Shown(form.edv2Title->text()), "From one");
    EXPECT_EQ(Shown(form.edv2Track->text()), "9");
    EXPECT_EQ(Shown(form.coboxv2Genre->currentText()), "Rock");
    EXPECT_EQ(Shown(form.edv2Composer->text()), "Stays");

    form.pgc->setCurrentWidget(form.tsID3v2);
    // The copy button limits a track that is too large to 255, the most one byte can hold, where
    // typing with sync gives 0. An unknown genre leaves the ID3v1 list without a choice and is
    // stored as 255.
    Type(form.edv2Track, QStringLiteral("300"));
    form.coboxv2Genre->setEditText(QStringLiteral("No such genre"));
    QTest::mouseClick(form.BtnV2ToV1, Qt::LeftButton);
    form.pgc->setCurrentWidget(form.tsID3v1);
    EXPECT_EQ(form.sedv1Track->Value(), 255);
    EXPECT_EQ(form.coboxv1Genre->currentIndex(), -1);
    Ok();
    EXPECT_EQ(v1.Track(), 255);
    EXPECT_EQ(v1.Genre(), 255);
    EXPECT_EQ(v2.Title(), "From one");
    EXPECT_EQ(v2.Composer(), "Stays");
    EXPECT_TRUE(v2.Enabled());
}

TEST_F(TMP3ID3EditorTest, OpensSynchronisedOnlyWhenTheTagsAgree)
{
    // The same title is 30 characters long in ID3v1 and 45 in ID3v2. The comparison on opening has
    // to allow for that cut, or long titles would always count as different.
    const std::string longTitle = "A title that runs well past thirty characters";
    v1.SetEnabled(true);
    v1.SetTitle(longTitle);   // cut to 30 characters
    v1.SetArtist("Artist");
    v2.SetEnabled(true);
    v2.SetTitle(longTitle);
    v2.SetArtist("Artist");
    v1.SetModified(false);
    v2.SetModified(false);
    Show();
    EXPECT_TRUE(form.SyncID3v1v2());
    EXPECT_EQ(form.pgc->currentWidget(), form.tsID3v2);
    EXPECT_FALSE(form.BtnV1ToV2->isEnabled());
    Ok();
    // The shortened ID3v1 title must not flow back into ID3v2, which is why v2 has to stay
    // unmodified.
    EXPECT_EQ(v1.Title(), longTitle.substr(0, 30));
    EXPECT_FALSE(v2.Modified());   // opening synchronised changed nothing

    form.hide();
    form.SetSyncID3v1v2(false);
    // ID3v2 now has a track while ID3v1 was never given one, so the tags no longer agree at the
    // second showing.
    v2.SetTrack("3/12");
    Show();
    EXPECT_FALSE(form.SyncID3v1v2());
}

TEST_F(TMP3ID3EditorTest, SwitchesEnableAndShowTheirControls)
{
    v1.SetEnabled(true);
    v2.SetEnabled(true);
    // Set before Show, so the switches must still hold once the dialog has loaded its tags. The
    // track is locked on both pages while the title stays editable.
    form.SetCanSetTrack(false);
    form.SetCanSelectSyncID3v1v2(false);
    Show();
    EXPECT_TRUE(form.edv1Title->isEnabled());
    EXPECT_FALSE(form.sedv1Track->isEnabled());
    EXPECT_FALSE(form.edv2Track->isEnabled());
    EXPECT_FALSE(form.cbSyncID3v1v2->isEnabled());
    // Both tags are empty and therefore synchronised. Unticking ID3v2 unticks ID3v1 too, which
    // disables its fields and hides the frames page.
    form.cbv2Enabled->click();   // with sync, the other box follows
    EXPECT_FALSE(form.cbv1Enabled->isChecked());
    EXPECT_FALSE(form.edv1Title->isEnabled());
    EXPECT_FALSE(form.pgc->isTabVisible(form.pgc->indexOf(form.tsID3v2Frames)));

    form.SetCanEdit(false);
    EXPECT_FALSE(form.tsID3v1->isEnabled());
    // Without the ID3v1 page there is nothing to synchronise with or copy to, so those controls go
    // as well.
    form.SetV1Visible(false);
    EXPECT_FALSE(form.pgc->isTabVisible(form.pgc->indexOf(form.tsID3v1)));
    // isHidden tells the control's own state. isVisible would also be false just because a parent
    // or the page isn't showing.
    EXPECT_TRUE(form.cbSyncID3v1v2->isHidden());
    EXPECT_TRUE(form.BtnV2ToV1->isHidden());
    form.SetV1Visible(true);
    EXPECT_FALSE(form.cbSyncID3v1v2->isHidden());
}

TEST_F(TMP3ID3EditorTest, FramesAreAddedRemovedAndMoved)
{
    v2.SetEnabled(true);
    v2.SetTitle("Title");
    Show();
    form.pgc->setCurrentWidget(form.tsID3v2Frames);
    EXPECT_EQ(GridColumn(0), std::vector<std::string>{"TIT2"});
    // The size is padded on the left to a fixed width. "Title" has 5 bytes and the encoding byte
    // of a text frame makes 6, so "6 Byte" gets 7 blanks.
    EXPECT_EQ(GridColumn(1), std::vector<std::string>{std::string(7, ' ') + "6 Byte"});   // 13 characters

    struct TCase {
        const char* Entry;
        const char* Error;   // empty: the frame is added
    };
    // The cases run in order on one dialog, and the last two leave their frames in the grid.
    // Entries are turned into capitals, so "tit2" collides with the TIT2 already there. "täst" has
    // four letters but five bytes in UTF-8 and is refused with the length message.
    const TCase cases[] = {
        {"ABC", "ID3 Tag Editor|Error: The Frame Ident must have 4 characters."},
        {"ABCDE", "ID3 Tag Editor|Error: The Frame Ident must have 4 characters."},
        {"tit2", "ID3 Tag Editor|TIT2\n\nError: The Frame already exists."},
        {"t\xC3\xA4st", "ID3 Tag Editor|Error: The Frame Ident must have 4 characters."},
        {"tcom", ""},
        {"txxx", ""},
    };
    for (const TCase& c : cases) {
        // Stays empty when no error is expected, which then matches the empty text in the case.
        std::string error;
        AddFrame(QString::fromUtf8(c.Entry), *c.Error ? &error : nullptr);
        EXPECT_EQ(error, c.Error) << c.Entry;
    }
    EXPECT_EQ(GridColumn(0), (std::vector<std::string>{"TIT2", "TCOM", "TXXX"}));
    EXPECT_EQ(GridColumn(2), (std::vector<std::string>{"Title", "new frame", "new frame"}));
    EXPECT_EQ(form.sgridv2->currentRow(), 2);   // the new frame is chosen

    // The selection travels with the frame: TXXX goes from row 2 to 1 to 0, and the third click
    // finds it already at the top.
    QTest::mouseClick(form.BtnUp, Qt::LeftButton);
    QTest::mouseClick(form.BtnUp, Qt::LeftButton);
    QTest::mouseClick(form.BtnUp, Qt::LeftButton);   // already first: nothing
    EXPECT_EQ(GridColumn(0), (std::vector<std::string>{"TXXX", "TIT2", "TCOM"}));
    EXPECT_EQ(form.sgridv2->currentRow(), 0);
    QTest::mouseClick(form.BtnDown, Qt::LeftButton);
    EXPECT_EQ(GridColumn(0), (std::vector<std::string>{"TIT2", "TXXX", "TCOM"}));
    // The menu action removes the selected row, which is TXXX in row 1 after the move down.
    form.pmRemoveFrame->trigger();
    EXPECT_EQ(GridColumn(0), (std::vector<std::string>{"TIT2", "TCOM"}));
    Ok();
    // The order of the grid becomes the order in the tag, so TCOM is frame 1. Composer() reads
    // that same frame and returns its placeholder text.
    ASSERT_EQ(v2.FrameCount(), 2);
    EXPECT_EQ(v2.GetFrame(1)->GetID(), "TCOM");
    EXPECT_EQ(v2.Composer(), "new frame");

    form.sgridv2->setCurrentCell(0, 2);
    QTest::mouseClick(form.BtnRemoveFrame, Qt::LeftButton);
    QTest::mouseClick(form.BtnRemoveFrame, Qt::LeftButton);
    QTest::mouseClick(form.BtnRemoveFrame, Qt::LeftButton);   // no frame left: nothing
    // An empty tag is shown as a single blank row, not as a grid without rows.
    EXPECT_EQ(GridColumn(0), std::vector<std::string>{""});   // one empty row
    Ok();
    EXPECT_TRUE(v2.IsEmpty());
}

TEST_F(TMP3ID3EditorTest, FrameTextFollowsTheCellAndFeedsTheSync)
{
    v1.SetEnabled(true);
    v2.SetEnabled(true);
    Show();
    ASSERT_TRUE(form.SyncID3v1v2());
    form.pgc->setCurrentWidget(form.tsID3v2);
    // Typing a title on the ID3v2 page creates the TIT2 frame that the grid must then list.
    Type(form.edv2Title, QStringLiteral("Old"));
    form.pgc->setCurrentWidget(form.tsID3v2Frames);
    ASSERT_EQ(GridColumn(0), std::vector<std::string>{"TIT2"});

    // 15 characters plus the encoding byte give 16, and with two digits the padding shrinks to 6
    // blanks. Waiting for the size therefore shows that the frame itself was updated, not just the
    // cell.
    TypeFrameText(0, QStringLiteral("Brand new title"));
    // The frame follows once the typing pauses; the size column with it.
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return Shown(form.sgridv2->item(0, 1)->text()) == std::string(6, ' ') + "16 Byte"; }, PatienceMs));
    form.pgc->setCurrentWidget(form.tsID3v1);
    EXPECT_EQ(Shown(form.edv1Title->text()), "Brand new title");

    // A text typed just before OK is taken without waiting for the timer.
    form.pgc->setCurrentWidget(form.tsID3v2Frames);
    TypeFrameText(0, QStringLiteral("Last"));
    Ok();
    EXPECT_EQ(v2.Title(), "Last");
    EXPECT_EQ(v1.Title(), "Last");
}

TEST_F(TMP3ID3EditorTest, ClearEmptiesTheTagOfThePage)
{
    v1.SetEnabled(true);
    v1.SetTitle("One");
    v2.SetEnabled(true);
    v2.SetTitle("Two");
    v2.SetAlbum("Album");
    // The titles differ, so sync is off and clearing one page can't empty the other tag by itself.
    v1.SetModified(false);
    Show();
    form.pgc->setCurrentWidget(form.tsID3v1);
    Type(form.edv1Title, QString());   // emptied by hand, then cleared: still a change
    QTest::mouseClick(form.BtnClear, Qt::LeftButton);
    form.pgc->setCurrentWidget(form.tsID3v2Frames);
    // The frames page belongs to ID3v2, so the button empties that whole tag, album included.
    QTest::mouseClick(form.BtnClear, Qt::LeftButton);
    EXPECT_EQ(GridColumn(0), std::vector<std::string>{""});
    Ok();
    EXPECT_TRUE(v1.IsEmpty());
    EXPECT_TRUE(v1.Modified());
    EXPECT_TRUE(v2.IsEmpty());
}

TEST_F(TMP3ID3EditorTest, BuiltInTextsInBothLanguages)
{
    struct TCase {
        int Language;
        const char* Clear;
        const char* CopyrightLabel;
        const char* AddFrameHint;
    };
    const TCase cases[] = {
        {0, "L\xC3\xB6schen", "CopyRight", "Neuen Frame hinzuf\xC3\xBCgen"},
        {1, "Clear", "CopyRight", "Add a new frame"},
    };
    for (const TCase& c : cases) {
        // A fresh form for each language, since the texts are loaded when it is shown.
        TMP3ID3EditorForm shown;
        shown.SetLanguage(c.Language);
        shown.show();
        EXPECT_EQ(Shown(shown.BtnClear->text()), c.Clear);
        EXPECT_EQ(Shown(shown.BtnAddFrame->toolTip()), c.AddFrameHint);
        // The label asks for its text in a different spelling from the key's, so the lookup must
        // ignore case. The label is found by its text among all those on the page.
        bool labelFound = false;
        for (const QLabel* label : shown.tsID3v2->findChildren<QLabel*>())
            labelFound = labelFound || Shown(label->text()) == c.CopyrightLabel;
        EXPECT_TRUE(labelFound) << "\"#Copyright\" finds the key CopyRight";
        EXPECT_EQ(UntranslatedTexts(&shown), std::vector<std::string>{}) << "language " << c.Language;
    }
}

// Tags set in the dialog, written into a real MP3 by the program's tag writer, read by an
// outside tool.
TEST(MP3ID3EditorFile, OutsideToolReadsTheTagsSetInTheDialog)
{
    ARV_SKIP_UNLESS_TOOLS("lame", "mid3v2");
    TTempDir dir;
    std::string why;
    // An empty path means the MP3 could not be made, and the reason is then in why.
    const std::string file = MakeMP3(dir, "song.mp3", {44100, 2, 1.0, {"-b", "128"}}, why);
    ASSERT_FALSE(file.empty()) << why;

    TMP3ID3v1 v1;
    TMP3ID3v2 v2;
    TMP3ID3EditorForm form;
    form.SetLanguage(1);
    form.SetID3v1(&v1);
    form.SetID3v2(&v2);
    form.show();
    QApplication::processEvents();
    ASSERT_TRUE(form.SyncID3v1v2());
    // Both tags start empty and disabled, so they agree, and one click enables the pair.
    form.cbv1Enabled->click();   // the ID3v2 box follows
    ASSERT_TRUE(form.cbv2Enabled->isChecked());
    form.pgc->setCurrentWidget(form.tsID3v2);
    // The literal is split after \x9F because the following "e" is a hex digit and would be read
    // as part of the escape.
    form.edv2Title->setText(QString::fromUtf8("Gr\xC3\xBC\xC3\x9F"
                                              "e aus K\xC3\xB6ln"));
    form.edv2Artist->setText(QStringLiteral("The Artist"));
    form.edv2Track->setText(QStringLiteral("7"));
    form.coboxv2Genre->setEditText(QStringLiteral("Jazz"));
    form.edv2Composer->setText(QStringLiteral("Composer"));
    QTest::mouseClick(form.BtnOk, Qt::LeftButton);
    ASSERT_TRUE(v1.Enabled());
    ASSERT_TRUE(v2.Enabled());
    // OK only fills v1 and v2; the file itself is first changed here.
    ASSERT_TRUE(WriteFileTags(file, 3, v1, v2));

    const TToolResult listed = RunTool("mid3v2", {"--list", file});
    ASSERT_EQ(listed.ExitCode, 0) << listed.Err;
    for (const char* line : {"TIT2=Gr\xC3\xBC\xC3\x9F"
                             "e aus K\xC3\xB6ln",
                             "TPE1=The Artist", "TRCK=7", "TCOM=Composer"})
        EXPECT_NE(listed.Out.find(line), std::string::npos) << line << " in\n" << listed.Out;
    // The genre is checked in two parts, so the test doesn't depend on how the tool words the rest
    // of the line.
    EXPECT_NE(listed.Out.find("TCON="), std::string::npos) << listed.Out;
    EXPECT_NE(listed.Out.find("Jazz"), std::string::npos) << listed.Out;

    // The ID3v1 trailer, read straight from the file: title in 8-bit text, track, genre 8.
    const std::string tail = FileBytes(file, int64_t(ReadFileBytes(file).size()) - 128);
    ASSERT_EQ(tail.substr(0, 3), "TAG");
    // The 14 characters take one byte each here, whereas the same title needs 17 bytes in UTF-8.
    EXPECT_EQ(tail.substr(3, 14), "Gr\xFC\xDF"
                                  "e aus K\xF6ln");
    // Track and genre are the last two of the 128 bytes. The cast keeps values above 127 from
    // turning negative where char is signed.
    EXPECT_EQ(uint8_t(tail[126]), 7);
    EXPECT_EQ(uint8_t(tail[127]), 8);
}

}   // namespace
