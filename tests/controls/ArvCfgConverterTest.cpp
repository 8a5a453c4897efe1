/*
 * Drives the form that moves settings files from an old program folder to the user's configuration
 * folder, with optional backups in the documents folder. The tests lay out these folders in a
 * temporary directory, show the form, click its buttons and then look at the files, the report
 * text and the form's result. The OK button has two stages: the first click converts and leaves
 * the form open, the second closes it with mrOk. Failures are provoked through the file system, by
 * a missing folder, a file in place of a folder or a write-protected folder.
 */
#include "controls/ArvCfgConverter.h"

#include "controls/VclxButton.h"
#include "support/TestEnv.h"
#include "support/TxrCoverage.h"

#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// The initialiser registers the texts before any test runs; the variable only gives the call a
// place at namespace scope.
const bool keys =
    RegisterTxrKeys("arvcfgconverter.txr",
                    {"Done", "text0", "text1", "text2", "text3", "text4", "convert", "backup", "copy", "ok", "error",
                     "ErrDeleteFile", "UseExplorerToDeleteFiles", "InfoThisDialogWillAppearAgainUntilFilesDeleted"});
const bool window = RegisterTxrWindow("TArvCfgConverterForm", [] {
    return std::make_unique<TArvCfgConverterForm>(nullptr, TArvCfgConverterForm::TFolders{"/nonexistent/", "", ""});
});

// An old installation: a program folder and the user's configuration folder. The documents
// folder does not exist yet, as a fresh XDG documents folder need not.
class TConverterTest : public testing::Test {
protected:
    TConverterTest()
    {
        for (const char* f : {"prog", "config"})
            fs::create_directories(dir.Path() / f);
    }
    // The trailing slash is needed because file names are appended to the folder directly.
    std::string Folder(const char* aName) const { return dir.File(aName) + "/"; }
    TArvCfgConverterForm::TFolders Folders() const { return {Folder("prog"), Folder("config"), Folder("docs")}; }
    void Old(const std::string& aName, const std::string& aText) const
    {
        WriteFileBytes(Folder("prog") + aName, aText);
    }

    // Shows the form as the main window does, modal.
    void Show(TArvCfgConverterForm& aForm) const
    {
        aForm.setModal(true);
        // Unlike exec(), show() returns at once even for a modal form, so the test can go on and
        // click.
        aForm.show();
        QApplication::processEvents();
    }
    static void Click(TVclxButton* aButton)
    {
        QTest::mouseClick(aButton, Qt::LeftButton);
        QApplication::processEvents();
    }
    static QString Report(const TArvCfgConverterForm& aForm) { return aForm.Memo->toPlainText(); }

    TTempDir dir;
};

TEST_F(TConverterTest, NothingToConvertWithoutOldFiles)
{
    TArvCfgConverterForm form(nullptr, Folders());
    EXPECT_FALSE(form.OldFilesExist());
    WriteFileBytes(Folder("config") + "aurivestra.ini", "[New]\n");
    // A file in the configuration folder is a target, not an old file. The same form answers
    // differently below, so the folder is looked at on each call.
    EXPECT_FALSE(form.OldFilesExist());
    Old("cddb.ini", "x");
    EXPECT_TRUE(form.OldFilesExist());
}

TEST_F(TConverterTest, ReportNamesEveryOldFileAndItsTarget)
{
    Old("timer.lst", "t");
    Old("aurivestra.ini", "i");
    TArvCfgConverterForm form(nullptr, Folders());
    Show(form);
    const QString report = Report(form);
    // Gives -1 for a missing text. The first check requires a position of at least 0, so the
    // greater-than checks after it prove presence as well as order.
    const auto at = [&](const std::string& aText) { return report.indexOf(QString::fromStdString(aText)); };
    EXPECT_GE(at(Folder("prog") + "aurivestra.ini"), 0);
    EXPECT_GT(at(Folder("prog") + "timer.lst"), at(Folder("prog") + "aurivestra.ini"));
    EXPECT_GT(at(Folder("config") + "aurivestra.ini"), at(Folder("prog") + "timer.lst"));
    EXPECT_LT(at(Folder("prog") + "cddb.ini"), 0);
    EXPECT_FALSE(report.contains(QLatin1Char('#')));
    EXPECT_FALSE(form.windowTitle().startsWith(QLatin1Char('#')));
}

TEST_F(TConverterTest, ConvertsWithBackupsThenDoneContinues)
{
    Old("aurivestra.ini", "[Default]\nLanguage=1\n");
    Old("timer.lst", "timer");
    WriteFileBytes(Folder("config") + "timer.lst", "older");
    // The existing target is write-protected and must be replaced all the same.
    chmod((Folder("config") + "timer.lst").c_str(), 0444);
    TArvCfgConverterForm form(nullptr, Folders());
    Show(form);
    const QString convertCaption = form.BtnOk->text();
    Click(form.BtnOk);

    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(ReadFileBytes(Folder("config") + "aurivestra.ini"), "[Default]\nLanguage=1\n");
    EXPECT_EQ(ReadFileBytes(Folder("config") + "timer.lst"), "timer");
    EXPECT_EQ(ReadFileBytes(Folder("docs") + "aurivestra.ini.bak"), "[Default]\nLanguage=1\n");
    // The backup holds the old program file, not the overwritten target with "older". Names
    // without the product prefix get it, so timer.lst becomes aurivestra.timer.lst.bak.
    EXPECT_EQ(ReadFileBytes(Folder("docs") + "aurivestra.timer.lst.bak"), "timer");
    EXPECT_FALSE(fs::exists(Folder("prog") + "aurivestra.ini"));
    EXPECT_FALSE(fs::exists(Folder("prog") + "timer.lst"));
    EXPECT_FALSE(form.OldFilesExist());
    EXPECT_FALSE(form.BtnCancel->isEnabled());
    EXPECT_NE(form.BtnOk->text(), convertCaption);
    EXPECT_FALSE(Report(form).contains(QStringLiteral("?(")));

    Click(form.BtnOk);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), mrOk);
}

TEST_F(TConverterTest, FailedBackupLeavesCancelButDoneStillContinues)
{
    Old("cddb.ini", "cd");
    TArvCfgConverterForm::TFolders folders = Folders();
    WriteFileBytes(dir.File("docs-file"), "");
    folders.DocumentsFolder = dir.File("docs-file") + "/";   // a file where the folder should be
    TArvCfgConverterForm form(nullptr, folders);
    int errors = 0;
    // Replaces the message, so that the test can count the calls. A failed backup must not raise
    // one, and the conversion still goes through.
    form.ShowError = [&](const QString&, const QString&) { ++errors; };
    Show(form);
    Click(form.BtnOk);
    EXPECT_EQ(ReadFileBytes(Folder("config") + "cddb.ini"), "cd");
    EXPECT_FALSE(fs::exists(Folder("prog") + "cddb.ini"));
    EXPECT_TRUE(form.BtnCancel->isEnabled());
    EXPECT_EQ(errors, 0);
    Click(form.BtnOk);
    EXPECT_EQ(form.result(), mrOk);
}

TEST_F(TConverterTest, FailedCopyKeepsTheOldFile)
{
    Old("aurivestra.lst", "songs");
    TArvCfgConverterForm::TFolders folders = Folders();
    folders.ConfigFolder = dir.File("missing") + "/";
    TArvCfgConverterForm form(nullptr, folders);
    // Without a backup the copy is the only step that can fail.
    form.cbBackup->setChecked(false);
    Show(form);
    Click(form.BtnOk);
    // The old file may go only after its copy has succeeded, otherwise the settings would be lost.
    EXPECT_EQ(ReadFileBytes(Folder("prog") + "aurivestra.lst"), "songs");
    EXPECT_FALSE(fs::exists(Folder("docs") + "aurivestra.lst.bak"));
    EXPECT_TRUE(form.BtnCancel->isEnabled());
    EXPECT_TRUE(form.OldFilesExist());
}

TEST_F(TConverterTest, UndeletableOldFileIsReported)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "running as root, which may delete files in any folder";
    Old("aurivestra.ini", "i");
    // Deleting a file needs write permission on its folder, not on the file. With 0555 the copy
    // can still be read, but the original cannot be removed.
    chmod(Folder("prog").c_str(), 0555);
    TArvCfgConverterForm form(nullptr, Folders());
    QString message;
    form.ShowError = [&](const QString&, const QString& aText) { message = aText; };
    Show(form);
    Click(form.BtnOk);
    // Restored before the checks, so that the temporary folder can be emptied whatever they find.
    chmod(Folder("prog").c_str(), 0755);
    EXPECT_TRUE(message.startsWith(QString::fromStdString(Folder("prog") + "aurivestra.ini")));
    EXPECT_EQ(ReadFileBytes(Folder("config") + "aurivestra.ini"), "i");
}

TEST_F(TConverterTest, CancelBeforeConvertingEndsWithoutOk)
{
    Old("aurivestra.ini", "i");
    TArvCfgConverterForm form(nullptr, Folders());
    Show(form);
    Click(form.BtnCancel);
    EXPECT_FALSE(form.isVisible());
    EXPECT_NE(form.result(), mrOk);
    EXPECT_TRUE(fs::exists(Folder("prog") + "aurivestra.ini"));
    EXPECT_FALSE(fs::exists(Folder("config") + "aurivestra.ini"));
}

}   // namespace
