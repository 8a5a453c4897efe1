// The local CD database and its editor, driven as a user drives it; the files it leaves are read
// back with Python's configparser.
#include "cdtools/ArvCDROMDBEditor.h"

#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/Python.h"
#include "support/TestEnv.h"
#include "support/Tools.h"
#include "support/TxrCoverage.h"

#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace {

// The database is static because the editor goes on using it after this function has returned.
const bool cdDbEditorForm = RegisterTxrWindow("TCDROMDBEditorForm", [] {
    static TCDROMDatabase database(TCDROMDatabase::DefaultFileName());
    return std::make_unique<TCDROMDBEditorForm>(nullptr, database);
});
const bool cdDbEditorKeys = RegisterTxrKeys(
    "arvcdromdbeditor.txr", {"NewCDROM", "QueryDelete", "QuerySaveChanges", "QueryDeleteCDROMS", "CDTitle"});

// Each section tests something: Config and Notes are no disc ids and must survive a save, 1234abcd
// is in lower case and has no title, 0A0B0C0D has titles 0 and 7 with a gap between them, and
// 00C0FFEE starts with zeros. The order is not that of the titles, so sorting shows.
const std::string CdDbFile = "[Config]\nDrive=0\n\n"
                             "[0A0B0C0D]\nDISCID=0A0B0C0D\nDTITLE=Zeta / Last\nTTITLE0=First\nTTITLE7=Eighth\nEXTD=\n"
                             "GENRE=rock\n\n"
                             "[Notes]\nText=hello\n\n"
                             "[1234abcd]\nEXTD=YEAR: 1999\n\n"
                             "[00C0FFEE]\nDTITLE=Alpha / Beta\nTTITLE0=Song\nGENRE=jazz\n";

// Every section of an ini file and its keys in order, as configparser reads them: "[S] k=v k=v".
std::vector<std::string> CdDbSections(const std::string& aFile)
{
    // A second reader checks the file, so a mistake shared by the program's own reading and
    // writing cannot hide. Interpolation is off to take percent signs literally, and optionxform
    // keeps the case of the keys, which configparser would otherwise lower. A repeated section or
    // key makes configparser fail, which shows in the exit code.
    const TToolResult r =
        RunTool(Python3(), {"-c",
                            "import configparser, sys\n"
                            "ini = configparser.ConfigParser(interpolation=None)\n"
                            "ini.optionxform = str\n"
                            "ini.read(sys.argv[1], encoding='utf-8')\n"
                            "for s in ini.sections():\n"
                            "    print('[' + s + ']' + ''.join(' ' + k + '=' + v for k, v in ini.items(s)))\n",
                            aFile});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    std::vector<std::string> lines;
    // Cuts the output at each line break; text after the last one would be dropped, but print ends
    // each section with one.
    for (size_t start = 0, end; (end = r.Out.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(r.Out.substr(start, end - start));
    return lines;
}

std::vector<std::string> CdDbCaptions(const QComboBox& aBox)
{
    std::vector<std::string> captions;
    for (int i = 0; i < aBox.count(); ++i)
        captions.push_back(aBox.itemText(i).toStdString());
    return captions;
}

std::vector<std::string> CdDbTitles(const QTableWidget& aGrid)
{
    std::vector<std::string> rows;
    // Joins the number and the title of a row, as in "2 Track02". Both cells must hold an item,
    // because item() returns null for an empty cell.
    for (int r = 0; r < aGrid.rowCount(); ++r)
        rows.push_back(aGrid.item(r, 0)->text().toStdString() + " " + aGrid.item(r, 1)->text().toStdString());
    return rows;
}

void CdDbTypeTitle(QTableWidget& aGrid, int aRow, const QString& aText)
{
    // The position of the cell and the mouse events need a window that is on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(aGrid.window(), PatienceMs));
    const QPoint cell = aGrid.visualItemRect(aGrid.item(aRow, 1)).center();
    QTest::mouseClick(aGrid.viewport(), Qt::LeftButton, {}, cell);
    // The double click opens the cell's editor, which then exists as a child of the viewport and
    // is looked up there.
    QTest::mouseDClick(aGrid.viewport(), Qt::LeftButton, {}, cell);
    auto* editor = aGrid.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // Selects the old title so that the typed text replaces it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, aText);
    QTest::keyClick(editor, Qt::Key_Return);
    // The view takes the text from its editor once the events have run.
    EXPECT_TRUE(QTest::qWaitFor([&] { return aGrid.item(aRow, 1)->text() == aText; }, PatienceMs));
}

// An editor on a copy of the file above, opened on a disc.
class CdDbEditor : public testing::Test {
protected:
    // Without a file name a fresh copy of the sample file is written, so a test may call this
    // again to start over. A given name is used as it is and nothing is written there.
    void Open(uint32_t aDiscId, int aTrackCount, const std::string& aFile = {})
    {
        file = aFile.empty() ? dir.File("cddb.ini") : aFile;
        if (aFile.empty())
            WriteFileBytes(file, CdDbFile);
        database = std::make_unique<TCDROMDatabase>(file);
        form = std::make_unique<TCDROMDBEditorForm>(nullptr, *database);
        // The disc and its track count are set before the window is shown, so that it opens on the
        // entry of that disc.
        form->CurrentDiscId = aDiscId;
        form->CurrentTrackCount = aTrackCount;
        form->show();
    }

    TTempDir dir;
    std::string file;
    // Declared before the form, so that the form, which works on it, is destroyed first.
    std::unique_ptr<TCDROMDatabase> database;
    std::unique_ptr<TCDROMDBEditorForm> form;
};

TEST_F(CdDbEditor, ListsOnlyHexadecimalSectionsAndTitlesTheUntitled)
{
    // Id 0 matches no entry, so the window opens with nothing selected.
    Open(0, 0);
    // Sorted by caption and not by the order in the file. An entry without a title is named after
    // its section, in the spelling of the file.
    EXPECT_EQ(CdDbCaptions(*form->cboxCDROM),
              (std::vector<std::string>{"Alpha / Beta", "CDROM 1234abcd", "Zeta / Last"}));
    EXPECT_EQ(form->cboxCDROM->currentIndex(), -1);
    EXPECT_FALSE(form->sgTitles->isEnabled());
    EXPECT_FALSE(form->BtnDelete->isEnabled());
    QTest::mouseClick(form->BtnCancel, Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
    // With nothing changed, Cancel asks nothing and leaves each byte of the file as it was.
    EXPECT_EQ(ReadFileBytes(file), CdDbFile);
}

TEST_F(CdDbEditor, ShowsDefaultTitlesBetweenStoredOnes)
{
    Open(0x0A0B0C0D, 3);
    EXPECT_EQ(form->cboxCDROM->currentText(), "Zeta / Last");
    EXPECT_EQ(form->lblDiscIDValue->text(), "0A0B0C0D");
    EXPECT_EQ(form->edGenre->text(), "rock");
    // The grid has eight rows although the disc has three tracks, because TTITLE7 is the highest
    // stored title. Keys count from 0 and rows from 1, so TTITLE7 is row 8, and the gap is filled
    // with default names.
    EXPECT_EQ(CdDbTitles(*form->sgTitles),
              (std::vector<std::string>{"1 First", "2 Track02", "3 Track03", "4 Track04", "5 Track05", "6 Track06",
                                        "7 Track07", "8 Eighth"}));
    // The filled-in names do not count as a change by the user.
    EXPECT_FALSE(form->Modified());
}

TEST_F(CdDbEditor, UntitledEntrySavedKeepsItsCaptionAsTitle)
{
    // The id is compared as a number, so the section in lower case is found.
    Open(0x1234ABCD, 0);
    EXPECT_EQ(form->cboxCDROM->currentText(), "CDROM 1234abcd");
    // With no stored titles and a track count of 0 the grid still has one row.
    EXPECT_EQ(form->sgTitles->rowCount(), 1);
    QTest::keyClicks(form->edGenre, "pop");
    // Has to be set up before the click, which does not return until the message box is answered.
    // The returned list collects the texts of the boxes.
    const auto asked = AnswerMessageBoxes({QMessageBox::Yes});
    QTest::mouseClick(form->BtnOk, Qt::LeftButton);
    EXPECT_EQ(asked->size(), 1);
    EXPECT_FALSE(form->isVisible());
    // The saved entry moves to the end under an id in capitals and gains DISCID and DTITLE, while
    // the old section is gone. The caption keeps its lower-case id, as it is now a plain title.
    // The other sections keep their order and content, those without a disc id included.
    EXPECT_EQ(CdDbSections(file),
              (std::vector<std::string>{
                  "[Config] Drive=0",
                  "[0A0B0C0D] DISCID=0A0B0C0D DTITLE=Zeta / Last TTITLE0=First TTITLE7=Eighth EXTD= GENRE=rock",
                  "[Notes] Text=hello", "[00C0FFEE] DTITLE=Alpha / Beta TTITLE0=Song GENRE=jazz",
                  "[1234ABCD] DISCID=1234ABCD DTITLE=CDROM 1234abcd EXTD=YEAR: 1999 GENRE=pop"}));
}

TEST_F(CdDbEditor, NewEntryForTheDiscInTheDriveIsOfferedOnOk)
{
    Open(0x10021302, 3);
    const QString caption = form->cboxCDROM->currentText();
    // Only the end of the caption is checked, the id in eight digits; the text before it is left
    // open.
    EXPECT_TRUE(caption.endsWith(" 10021302")) << caption.toStdString();
    EXPECT_EQ(CdDbTitles(*form->sgTitles), (std::vector<std::string>{"1 Track01", "2 Track02", "3 Track03"}));
    // The offered entry is no change by the user, yet OK asks whether to store it.
    EXPECT_FALSE(form->Modified());
    const auto asked = AnswerMessageBoxes({QMessageBox::Yes});
    QTest::mouseClick(form->BtnOk, Qt::LeftButton);
    ASSERT_EQ(asked->size(), 1);
    EXPECT_TRUE(asked->front().endsWith(caption));
    // The new section is added at the end, and the empty EXTD and GENRE are written as well.
    EXPECT_EQ(CdDbSections(file).back(), "[10021302] DISCID=10021302 DTITLE=" + caption.toStdString() +
                                             " TTITLE0=Track01 TTITLE1=Track02 TTITLE2=Track03 EXTD= GENRE=");
}

// An answer to the question about unsaved changes and what must follow from it. Extd is the value
// in the database object, not the text in the window.
struct CdDbCloseCase {
    const char* Name;
    QMessageBox::StandardButton Answer;
    bool Closed;
    const char* Extd;   // EXTD of the entry afterwards
};

// GoogleTest finds this function by the type of its argument and prints the name in its messages
// instead of the bytes of the struct.
void PrintTo(const CdDbCloseCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

// Adds the parameter to the existing fixture, which the TEST_F tests go on using without one.
class CdDbEditorCancel : public CdDbEditor, public testing::WithParamInterface<CdDbCloseCase> {};

TEST_P(CdDbEditorCancel, StillAsksAboutUnsavedChanges)
{
    const CdDbCloseCase& c = GetParam();
    Open(0x0A0B0C0D, 0);
    QTest::keyClicks(form->edExtd, "YEAR: 2020");
    const auto asked = AnswerMessageBoxes({c.Answer});
    QTest::mouseClick(form->BtnCancel, Qt::LeftButton);
    EXPECT_EQ(asked->size(), 1);
    EXPECT_EQ(form->isVisible(), !c.Closed);
    // After No and Cancel the entry still holds the empty EXTD of the file, so typing alone does
    // not reach the database.
    EXPECT_EQ(database->Entry(0x0A0B0C0D)->Extd, c.Extd);
    if (c.Answer != QMessageBox::Yes) {
        EXPECT_EQ(ReadFileBytes(file), CdDbFile);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, CdDbEditorCancel,
                         testing::Values(CdDbCloseCase{"YesSaves", QMessageBox::Yes, true, "YEAR: 2020"},
                                         CdDbCloseCase{"NoDiscards", QMessageBox::No, true, ""},
                                         CdDbCloseCase{"CancelStays", QMessageBox::Cancel, false, ""}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST_F(CdDbEditor, DeletionTakesEffectOnlyWhenConfirmedOnClosing)
{
    // Open writes the sample file anew in each round, so the second one does not depend on the
    // first.
    for (const QMessageBox::StandardButton onClosing : {QMessageBox::No, QMessageBox::Yes}) {
        Open(0x0A0B0C0D, 0);
        // The first answer confirms the Delete button, the second belongs to the question on
        // closing.
        const auto asked = AnswerMessageBoxes({QMessageBox::Yes, onClosing});
        QTest::mouseClick(form->BtnDelete, Qt::LeftButton);
        // Checked with ASSERT, as front() needs at least one text.
        ASSERT_EQ(asked->size(), 1);
        EXPECT_TRUE(asked->front().startsWith("0A0B0C0D\nZeta / Last\n\n")) << asked->front().toStdString();
        EXPECT_EQ(CdDbCaptions(*form->cboxCDROM), (std::vector<std::string>{"Alpha / Beta", "CDROM 1234abcd"}));
        EXPECT_FALSE(form->sgTitles->isEnabled());
        EXPECT_EQ(ReadFileBytes(file), CdDbFile) << "nothing deleted before closing";
        // Even Cancel has to ask here, because the deletion is still pending.
        QTest::mouseClick(form->BtnCancel, Qt::LeftButton);
        EXPECT_EQ(asked->size(), 2);
        EXPECT_FALSE(form->isVisible());
        if (onClosing == QMessageBox::No) {
            EXPECT_EQ(ReadFileBytes(file), CdDbFile);
        } else {
            // Only the deleted section is missing. The entry 1234abcd keeps its lower-case name,
            // as it was not saved itself.
            EXPECT_EQ(CdDbSections(file),
                      (std::vector<std::string>{"[Config] Drive=0", "[Notes] Text=hello", "[1234abcd] EXTD=YEAR: 1999",
                                                "[00C0FFEE] DTITLE=Alpha / Beta TTITLE0=Song GENRE=jazz"}));
        }
    }
}

TEST_F(CdDbEditor, ChoosingAnotherDiscAsksBeforeEditedTitlesGo)
{
    Open(0x0A0B0C0D, 0);
    // Rows count from 0 here, so this is the second track, shown until now with the default name
    // Track02.
    CdDbTypeTitle(*form->sgTitles, 1, "Second");
    EXPECT_TRUE(form->Modified());
    const auto asked = AnswerMessageBoxes({QMessageBox::Yes});
    QTest::keyClick(form->cboxCDROM, Qt::Key_Up);   // the sorted box: "CDROM 1234abcd" lies above
    EXPECT_EQ(asked->size(), 1);
    EXPECT_EQ(form->cboxCDROM->currentText(), "CDROM 1234abcd");
    EXPECT_EQ(form->edExtd->text(), "YEAR: 1999");
    // The window already shows the other disc, but the edit has to land in the entry it was made
    // in.
    EXPECT_EQ(database->Entry(0x0A0B0C0D)->TrackTitles[1], "Second");
    EXPECT_EQ(database->Entry(0x0A0B0C0D)->TrackTitles[2], "Track03") << "the default titles are stored with it";
}

TEST_F(CdDbEditor, RenamedEntryIsSortedAndStoredUnderItsNewTitle)
{
    Open(0x0A0B0C0D, 0);
    // Waits for the input dialog in particular and prepares its answer before the click on Rename
    // opens it.
    AnswerModalWhen([](QWidget* w) { return qobject_cast<QInputDialog*>(w) != nullptr; },
                    [](QWidget* w) {
                        auto* box = static_cast<QInputDialog*>(w);
                        EXPECT_EQ(box->textValue(), "Zeta / Last");
                        // The blanks at both ends must not become part of the title.
                        box->setTextValue("  Beta / First ");
                        box->accept();
                    });
    QTest::mouseClick(form->BtnRename, Qt::LeftButton);
    // The box is sorted again at once: the entry moves from the last place to the one between
    // "Alpha" and "CDROM".
    EXPECT_EQ(CdDbCaptions(*form->cboxCDROM),
              (std::vector<std::string>{"Alpha / Beta", "Beta / First", "CDROM 1234abcd"}));
    EXPECT_EQ(form->cboxCDROM->currentText(), "Beta / First");
    // A new title counts as an unsaved change, so OK asks before storing it.
    const auto asked = AnswerMessageBoxes({QMessageBox::Yes});
    QTest::mouseClick(form->BtnOk, Qt::LeftButton);
    EXPECT_EQ(asked->size(), 1);
    EXPECT_EQ(database->Entry(0x0A0B0C0D)->DTitle, "Beta / First");
}

TEST_F(CdDbEditor, UnwritableDatabaseIsSaidAndTheWindowStays)
{
    // The folder "missing" does not exist, so the file cannot be created when the entry is saved.
    Open(0x10021302, 2, dir.File("missing/cddb.ini"));
    // Yes agrees to saving; Ok closes the message that it failed, which must name the file.
    const auto asked = AnswerMessageBoxes({QMessageBox::Yes, QMessageBox::Ok});
    QTest::mouseClick(form->BtnOk, Qt::LeftButton);
    ASSERT_EQ(asked->size(), 2);
    EXPECT_TRUE(asked->back().contains("missing/cddb.ini")) << asked->back().toStdString();
    EXPECT_TRUE(form->isVisible());
    // The entry still counts as unsaved, so the user's work is not lost and saving can be tried
    // again.
    EXPECT_TRUE(form->Modified());
}

}   // namespace
