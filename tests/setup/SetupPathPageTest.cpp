/*
 * Drives the folders page inside the whole settings dialog: the tests type into its edits, click
 * its boxes and press OK, then read the paths from dialog->Cfg. They cover how typed folders are
 * completed, how a missing folder keeps the dialog open, how the boxes and their edits follow each
 * other, and what is asked when the dialog opens at start. Settings a test needs go into cfg
 * before Open, and Page() is used after it, because it reaches the page through the dialog.
 */
#include "setup/SetupPathPage.h"

#include "setup/DlgSetupFixture.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/ScopedEnv.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {

class SetupPathPage : public DlgSetupFixture {
protected:
    void Retype(QLineEdit* aEdit, const std::string& aText)
    {
        // Key events make a QLineEdit emit textEdited, which setText does not, so the page sees
        // this as typing by the user. For an empty text the Delete alone does the work.
        aEdit->selectAll();
        QTest::keyClick(aEdit, Qt::Key_Delete);
        QTest::keyClicks(aEdit, QString::fromStdString(aText));
    }
    TSetupPathPage& Page() const { return *dialog->PathPage; }
};

TEST_F(SetupPathPage, EmptyTemporaryAndPeakFoldersBecomeTheDefaultTemporaryFolder)
{
    ASSERT_TRUE(Open());
    Retype(Page().edTempPath, "");
    // Blanks alone count as no folder.
    Retype(Page().edPeakPath, "   ");
    ASSERT_TRUE(PressOk());
    EXPECT_EQ(dialog->Cfg.PathTemp, DefaultTempFolder());
    EXPECT_EQ(dialog->Cfg.PathPeak, DefaultTempFolder());
}

TEST_F(SetupPathPage, FoldersKeepTheirLetterCaseAndGetTheirSlash)
{
    const std::string mixed = dir.File("Mixed") + "/Case";
    // OK refuses a folder that is missing, so it has to exist first.
    std::filesystem::create_directories(mixed);
    ASSERT_TRUE(Open());
    Retype(Page().edLoadPath, mixed);
    Retype(Page().edRecorderPath, mixed + "/");
    ASSERT_TRUE(PressOk());
    // Typed once without and once with the slash, both folders are stored ending in exactly one.
    EXPECT_EQ(dialog->Cfg.PathLoad, mixed + "/");
    EXPECT_EQ(dialog->Cfg.PathRecorder, mixed + "/");
}

// Also where the pages are locked: the folders page comes up for the folder to be put right.
class SetupPathPageMissing : public SetupPathPage, public testing::WithParamInterface<int> {};

TEST_P(SetupPathPageMissing, KeepsTheDialogOpenWithTheFocusOnTheMissingFolder)
{
    // True for omEditorPage and false for omAllPages; its opposite goes into both flags of Open.
    const bool locked = GetParam() != TDlgSetup::omAllPages;
    ASSERT_TRUE(Open(GetParam(), !locked, !locked));
    // Two folders are missing at once, so the focus shows which of them is reported first.
    dialog->PathPage->edSavePath->setText(QString::fromStdString(dir.File("gone")));
    dialog->PathPage->edPeakPath->setText(QString::fromStdString(dir.File("gone too")));
    QString said;
    // Set up before OK is pressed, since the message box holds up PressOk until it is answered.
    AnswerNextMessageBox([&](QMessageBox* aBox) {
        said = aBox->text();
        ClickMessageBox(aBox, QMessageBox::Ok);
    });
    EXPECT_FALSE(PressOk());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(said.isEmpty());
    EXPECT_EQ(dialog->pgcMain->currentWidget(), dialog->TabPath);
    EXPECT_EQ(dialog->focusWidget(), Page().edSavePath) << "the first missing folder in the order of the page";
}

INSTANTIATE_TEST_SUITE_P(Modes, SetupPathPageMissing, testing::Values(TDlgSetup::omAllPages, TDlgSetup::omEditorPage));

TEST_F(SetupPathPage, TheDocumentsFolderTypedByHandIsTickedAfterReopening)
{
    ASSERT_TRUE(Open());
    std::string documents = Page().DocumentsFolder();
    ASSERT_FALSE(documents.empty());
    std::filesystem::create_directories(documents);
    documents.pop_back();   // typed without its slash: the same folder
    Retype(Page().edLoadPath, documents);
    EXPECT_FALSE(Page().cbUsePersonalDirLoad->isChecked()) << "typing never ticks the box";
    ASSERT_TRUE(PressOk());
    // Carries the accepted settings over, so that the second Open starts from them.
    cfg = dialog->Cfg;
    ASSERT_TRUE(Open());
    EXPECT_TRUE(Page().cbUsePersonalDirLoad->isChecked());
    EXPECT_FALSE(Page().cbUsePersonalDirSave->isChecked());
}

TEST_F(SetupPathPage, TheBoxFillsItsFolderAndEditingUnticksIt)
{
    ASSERT_TRUE(Open());
    dialog->pgcMain->setCurrentWidget(dialog->TabPath);
    // The click writes both the edit and the settings copy at once, without waiting for OK.
    ClickButton(Page().cbUseWinTmp);
    EXPECT_EQ(Page().edTempPath->text().toStdString(), DefaultTempFolder());
    EXPECT_EQ(dialog->Cfg.PathTemp, DefaultTempFolder());
    QTest::keyClick(Page().edTempPath, Qt::Key_X);
    EXPECT_FALSE(Page().cbUseWinTmp->isChecked());
    // The typed X has unticked the box, so the first click ticks it and brings the default folder
    // back, and the second unticks it and leaves that folder in place.
    ClickButton(Page().cbUseWinTmp);
    ClickButton(Page().cbUseWinTmp);
    EXPECT_EQ(dialog->Cfg.PathTemp, DefaultTempFolder()) << "unticking changes nothing";
}

// Opened for missing folders at start: with some folders set the page says what to do; with
// none it offers the documents folder.
TEST_F(SetupPathPage, AtStartWithFoldersSetItAsksToChooseThemAndCancelEnds)
{
    // A folder that is set but does not exist is enough for the request to choose folders, as
    // opposed to the offer of the documents folder.
    cfg.PathRecorder = dir.File("gone") + "/";
    for (const auto button : {QMessageBox::Ok, QMessageBox::Cancel}) {
        QString said;
        AnswerNextMessageBox([&](QMessageBox* aBox) {
            said = aBox->text();
            ClickMessageBox(aBox, button);
        });
        const bool opened = Open(TDlgSetup::omPathPage, true, true);
        // The message may come after Open has returned, so the test waits for its text before
        // looking at the dialog.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !said.isEmpty(); }, PatienceMs));
        EXPECT_EQ(dialog->pgcMain->currentWidget(), dialog->TabPath);
        if (button == QMessageBox::Ok) {
            EXPECT_TRUE(opened);
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(dialog->focusWidget(), Page().edLoadPath);
        } else {
            EXPECT_FALSE(dialog->isVisible());
            EXPECT_EQ(dialog->result(), QDialog::Rejected);
        }
    }
}

TEST_F(SetupPathPage, AtStartWithoutFoldersYesTakesTheDocumentsFolder)
{
    // A new user's home, without a documents folder yet.
    const TTempDir home;
    // Both variables point into the temporary home, so the documents folder comes out as Documents
    // below it, whatever the machine's own user has set up.
    const TScopedEnv homeEnv("HOME", home.Path().c_str());
    const TScopedEnv userDirs("XDG_CONFIG_HOME", home.File(".config").c_str());
    cfg.PathLoad.clear();
    cfg.PathSave.clear();
    cfg.PathRecorder.clear();
    AnswerNextMessageBox([](QMessageBox* aBox) { ClickMessageBox(aBox, QMessageBox::Yes); });
    ASSERT_TRUE(Open(TDlgSetup::omPathPage, true, true));
    // PathLoad was cleared above, so a value in it shows that the Yes has been carried out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->Cfg.PathLoad.empty(); }, PatienceMs));
    const std::string documents = Page().DocumentsFolder();
    EXPECT_EQ(dialog->Cfg.PathLoad, documents);
    EXPECT_EQ(dialog->Cfg.PathSave, documents);
    EXPECT_EQ(dialog->Cfg.PathRecorder, documents);
    EXPECT_EQ(Page().edRecorderPath->text().toStdString(), documents);
    EXPECT_EQ(documents, home.File("Documents") + "/");
    EXPECT_TRUE(PressOk()) << "the folder offered is there to be taken";
}

}   // namespace
