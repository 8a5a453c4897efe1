/*
 * Tests the folder dialog by queueing an answer before the blocking call that opens it.
 */
#include "controls/FolderPicker.h"

#include "support/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {
// Runs `answer` on the folder dialog once it is open.
void AnswerDialog(const std::function<void(QFileDialog*)>& aAnswer)
{
    // The zero timer fires only once an event loop runs, here the dialog's own, so AnswerDialog
    // must be called before BrowseForFolder. The answer is copied into the lambda because
    // AnswerDialog has returned by then.
    QTimer::singleShot(0, [aAnswer] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        aAnswer(dialog);
    });
}

TEST(FolderPicker, CancelGivesNothingAndKeepsTheCurrentFolder)
{
    TTempDir dir;
    const QString before = QDir::currentPath();
    AnswerDialog([](QFileDialog* d) { d->reject(); });
    EXPECT_TRUE(BrowseForFolder(QString(), QString::fromStdString(dir.Path().string())).isEmpty());
    EXPECT_EQ(QDir::currentPath(), before);
}

TEST(FolderPicker, ChosenFolderEndsInASlash)
{
    TTempDir dir;
    const QString root = QString::fromStdString(dir.Path().string());
    QDir(root).mkdir(QStringLiteral("Takes"));
    AnswerDialog([root](QFileDialog* d) {
        d->setDirectory(root + QStringLiteral("/Takes"));
        // accept() is protected in QFileDialog but public in QDialog; the virtual call still
        // reaches the file dialog's version.
        static_cast<QDialog*>(d)->accept();
    });
    EXPECT_EQ(BrowseForFolder(QStringLiteral("Folder"), root), root + QStringLiteral("/Takes/"));
}

TEST(FolderPicker, AMissingRootOpensNoDialog)
{
    // No answer is queued here: a dialog that opened would wait with nothing to close it.
    EXPECT_TRUE(BrowseForFolder(QString(), QStringLiteral("/no/such/folder")).isEmpty());
}
}   // namespace
