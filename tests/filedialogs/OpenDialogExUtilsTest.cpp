/*
 * Checks the folder list that the open and save dialogs offer: how the history is kept, how named
 * and recent folders fill the combo box, and how the box and the dialog follow each other. The
 * first tests call the helper functions on plain lists, the later ones use a real dialog on
 * temporary folders. Signals that Qt sends only for a user's action are emitted by hand after the
 * matching setter.
 */
#include "filedialogs/OpenDialogExUtils.h"

#include "support/TestEnv.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Creates the folder and returns it with a closing slash, the form the lists use. absolutePath()
// has no such slash, so the tests append one before comparing.
QString Folder(const TTempDir& aDir, const char* aName)
{
    std::filesystem::create_directories(aDir.Path() / aName);
    return QString::fromStdString((aDir.Path() / aName).string()) + "/";
}

}   // namespace

TEST(PathHistory, NewFoldersGoFirstAndTheListKeepsItsSize)
{
    QStringList history;
    // Only the folder part is kept, so the list runs from /f9/ at the front to /f0/ at the end.
    for (int i = 0; i < 10; ++i)
        AddToPathHistory(history, 10, QString("/f%1/a.wav").arg(i));
    ASSERT_EQ(history.size(), 10);
    AddToPathHistory(history, 10, "/new/b.wav");
    EXPECT_EQ(history.front(), "/new/");
    EXPECT_EQ(history.size(), 10);
    EXPECT_FALSE(history.contains("/f0/")) << "the oldest is dropped";
    // A folder already listed moves to the front instead of appearing twice.
    AddToPathHistory(history, 10, "/f5/c.wav");
    EXPECT_EQ(history.front(), "/f5/");
    EXPECT_EQ(history.count("/f5/"), 1);
    // Names that differ in case are different folders here.
    AddToPathHistory(history, 10, "/F5/c.wav");
    EXPECT_EQ(history.front(), "/F5/");
    EXPECT_TRUE(history.contains("/f5/"));
}

TEST(FolderCombo, NamedFoldersThenRecentOnesAndSizeZeroShowsNoneOfThose)
{
    TTempDir dir;
    TUserPathList named;
    // The caption loses its outer blanks. A missing folder or a blank path is refused and leaves
    // the list unchanged.
    EXPECT_TRUE(AddUserPathItem(named, Folder(dir, "save"), " Save "));
    EXPECT_TRUE(AddUserPathItem(named, Folder(dir, "load"), ""));
    EXPECT_FALSE(AddUserPathItem(named, QString::fromStdString(dir.File("missing")), "Missing"));
    EXPECT_FALSE(AddUserPathItem(named, "  ", "Blank"));
    QComboBox combo;
    // Two named folders plus a limit of two recent ones make four entries, and /r3/ is left out.
    FillFolderCombo(&combo, named, {"/r1/", "/r2/", "/r3/"}, 2);
    ASSERT_EQ(combo.count(), 4);
    EXPECT_EQ(combo.itemText(0), "Save");
    EXPECT_EQ(combo.itemText(1), Folder(dir, "load")) << "no caption: the folder itself";
    EXPECT_EQ(combo.itemText(3), "/r2/");
    FillFolderCombo(&combo, named, {"/r1/"}, 0);
    EXPECT_EQ(combo.count(), 2);
}

TEST(FolderCombo, ChoosingAFolderMovesTheDialogAndKeepsTheTypedName)
{
    TTempDir dir;
    TSaveDialogEx dialog;
    dialog.setDirectory(QString::fromStdString(dir.Path().string()));
    dialog.AddUserPath(Folder(dir, "save"), "Save");
    dialog.AddUserPath(Folder(dir, "load"), "Load");
    dialog.show();
    QComboBox* combo = dialog.FolderPanel()->Combo();
    ASSERT_EQ(combo->count(), 2);
    auto* fileName = dialog.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(fileName, nullptr);
    fileName->setText("take 3.wav");
    combo->setCurrentIndex(1);
    // setCurrentIndex doesn't emit activated, which is kept for a user's choice, so the test sends
    // it.
    emit combo->activated(1);
    EXPECT_EQ(dialog.directory().absolutePath() + "/", Folder(dir, "load"));
    EXPECT_EQ(fileName->text(), "take 3.wav");

    // The dialog moved by other means: a listed folder selects its entry, any other clears it.
    dialog.setDirectory(Folder(dir, "save"));
    // setDirectory alone doesn't emit directoryEntered either.
    emit dialog.directoryEntered(Folder(dir, "save"));
    EXPECT_EQ(combo->currentText(), "Save");
    dialog.setDirectory(Folder(dir, "other"));
    emit dialog.directoryEntered(Folder(dir, "other"));
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_EQ(dialog.directory().absolutePath() + "/", Folder(dir, "other"));
}

TEST(FolderCombo, AFolderGoneSinceFillingClearsTheChoice)
{
    TTempDir dir;
    TOpenDialogEx dialog;
    const QString gone = Folder(dir, "gone");
    dialog.AddUserPath(gone, "Gone");
    dialog.setDirectory(QString::fromStdString(dir.Path().string()));
    dialog.show();
    // Deleted after the list was filled, so the entry can still be chosen but leads nowhere.
    std::filesystem::remove(dir.Path() / "gone");
    QComboBox* combo = dialog.FolderPanel()->Combo();
    combo->setCurrentIndex(0);
    emit combo->activated(0);
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_NE(dialog.directory().absolutePath() + "/", gone);
}

TEST(FolderCombo, ThePromptGetsItsColon)
{
    TOpenDialogEx dialog;
    dialog.SetPathHistoryPrompt("Folders");
    // Only the label carries the colon; the property returns the text as it was set, and an empty
    // prompt gets no colon.
    EXPECT_EQ(dialog.FolderPanel()->Label()->text(), "Folders:");
    EXPECT_EQ(dialog.PathHistoryPrompt(), "Folders");
    dialog.SetPathHistoryPrompt("");
    EXPECT_TRUE(dialog.FolderPanel()->Label()->text().isEmpty());
}
