/*
 * Drives the dialog in which a help author ties a key to a page and anchor, with real clicks on
 * its lists and buttons. EditLink blocks until the dialog closes, so each test passes its clicks
 * as a function that Edit queues beforehand and that runs inside the dialog's event loop. That
 * function must close the dialog in the end, or EditLink would not return. Message boxes block in
 * the same way, so their answer is set up before the click that opens them. Results are read back
 * from the context files on disk.
 */
#include "help/HtmlHelpDevelopmentKit.h"

#include "controls/VclxButton.h"
#include "help/HtmlHelpBrowser.h"
#include "help/HtmlHelpContext.h"
#include "help/WebBrowserControl.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;

// A help folder of three pages, an installed context file that knows one key, and the author's
// own file beside it, where the kit writes.
class DevelopmentKit : public testing::Test {
protected:
    DevelopmentKit()
    {
        fs::create_directories(dir.Path() / "Help01");
        Page("helpcontent.htm", "<p>content</p><a href=\"play.htm\">Playing</a> <a href=\"Record.htm\">Recording</a>");
        Page("play.htm", "<a name=\"start\"></a><p>playing</p><a name=\"loop\"></a><p>looping</p>"
                         "<a href=\"Record.htm\">Recording</a>");
        Page("Record.htm", "<p>recording</p>");
        WriteFileBytes(dir.File("installed.hcx"), "[helpcontext]\nMainForm=play.htm#loop\n");
        // The home page and the context files must be set before EditLink runs: a key without a
        // page starts on HomeURL.
        kit.HomeURL = QString::fromStdString(dir.File("Help01/helpcontent.htm"));
        kit.SetContextFiles(QString::fromStdString(dir.File("installed.hcx")), UserFile());
    }
    void Page(const char* aName, const char* aBody)
    {
        WriteFileBytes(dir.File(std::string("Help01/") + aName),
                       std::string("<html><body>") + aBody + "</body></html>");
    }
    QString UserFile() const { return QString::fromStdString(dir.File("user.hcx")); }
    // Opens the files anew on each call, so it sees what was written and not what the kit holds in
    // memory.
    QString StoredPage(const char* aKey) const
    {
        return THelpContextFiles(QString::fromStdString(dir.File("installed.hcx")), UserFile()).Page(aKey);
    }
    // Runs EditLink for Key with Act done once the kit shows its first page.
    bool Edit(const char* aKey, const std::function<void()>& aAct)
    {
        // The kit is used for several runs in one test. Without this the wait below would be met
        // by the address left from the run before.
        kit.URLLabel->clear();
        // A timer of 0 ms fires only once an event loop runs, which is the one that EditLink
        // starts.
        QTimer::singleShot(0, &kit, [this, aAct] {
            // If no page shows within 5 seconds, reject ends the dialog, so the test fails instead
            // of hanging.
            if (QTest::qWaitFor([this] { return !kit.URLLabel->text().isEmpty(); }, 5000))
                aAct();
            else
                kit.reject();
        });
        return kit.EditLink(QString::fromLatin1(aKey));
    }
    QStringList Entries(const QListWidget* aList) const
    {
        QStringList entries;
        for (int i = 0; i < aList->count(); ++i)
            entries << aList->item(i)->text();
        return entries;
    }
    void ClickEntry(QListWidget* aList, const QString& aText)
    {
        // The text must match one entry exactly. On a failure ASSERT_EQ leaves only this method,
        // and the calling test goes on.
        const QList<QListWidgetItem*> found = aList->findItems(aText, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << aText.toStdString();
        // A list takes mouse events on its viewport, and visualItemRect is given in the viewport's
        // coordinates.
        QTest::mouseClick(aList->viewport(), Qt::LeftButton, {}, aList->visualItemRect(found.front()).center());
    }
    // Clicks a link of the list and waits for its page.
    void FollowLink(const QString& aEntry)
    {
        ClickEntry(kit.LinksListBox, aEntry);
        // Takes the file name before " = ", so "play.htm = Playing" waits for an address ending in
        // "/play.htm". The slash keeps a longer name with the same ending from matching.
        const QString page = "/" + aEntry.left(aEntry.indexOf(" = "));
        EXPECT_TRUE(QTest::qWaitFor([&] { return kit.URLLabel->text().endsWith(page); }, PatienceMs))
            << aEntry.toStdString();
    }

    // Declared before kit, so it is destroyed after it and the folder outlives the dialog that
    // shows its pages.
    TTempDir dir;
    THtmlHelpDevelopmentKitForm kit{nullptr};
};

// A key without a page: the kit starts on the content page and lists its links and anchors; a
// page chosen from the list with one of its anchors is saved after the question.
TEST_F(DevelopmentKit, ANewKeyGetsThePageAndAnchorTheAuthorPicks)
{
    QStringList links, anchors;
    QString info, asked;
    const bool confirmed = Edit("MainForm.BtnPlay", [&] {
        info = kit.InfoPanel->text();
        links = Entries(kit.LinksListBox);
        FollowLink("play.htm = Playing");
        anchors = Entries(kit.AnchorListBox);
        ClickEntry(kit.AnchorListBox, "start");
        // Must come before the click on OK, which returns only after the question has been
        // answered.
        AnswerNextMessageBox([&](QMessageBox* aBox) {
            asked = aBox->text();
            ClickMessageBox(aBox, QMessageBox::Yes);
        });
        QTest::mouseClick(kit.BtnOk, Qt::LeftButton);
    });
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(info, "new item");
    // The page shown comes first as SELF, then its links in the order of the page.
    EXPECT_EQ(links, (QStringList{"helpcontent.htm = SELF", "play.htm = Playing", "Record.htm = Recording"}));
    // Sorted because the order of the anchors is not part of what is checked.
    anchors.sort();
    EXPECT_EQ(anchors, (QStringList{"loop", "start"}));
    EXPECT_EQ(asked, "Save modified link \"MainForm.BtnPlay -> play.htm#start\" ?");
    EXPECT_EQ(StoredPage("MainForm.BtnPlay"), "play.htm#start");
}

// A known key opens on its page; OK without a change asks nothing, a changed page answered No
// or Cancel writes nothing, and Cancel or Escape close without OK.
TEST_F(DevelopmentKit, AKnownKeyOpensOnItsPageAndOnlyAChangeIsSaved)
{
    QString shown;
    EXPECT_TRUE(Edit("MainForm", [&] {
        shown = kit.URLLabel->text();
        QTest::mouseClick(kit.BtnOk, Qt::LeftButton);
    }));
    EXPECT_TRUE(shown.endsWith("/play.htm#loop")) << shown.toStdString();
    EXPECT_FALSE(fs::exists(UserFile().toStdString())) << "nothing changed, nothing written";

    // Confirmed is the result expected from EditLink. No still counts as confirmed, since the
    // dialog closes through OK; only the writing is left out.
    const struct {
        const char* Name;
        QMessageBox::StandardButton Answer;
        bool Confirmed;
    } answers[] = {{"No: closes, writes nothing", QMessageBox::No, true},
                   {"Cancel: stays open", QMessageBox::Cancel, false}};
    for (const auto& a : answers) {
        SCOPED_TRACE(a.Name);
        bool openAfter = false;
        EXPECT_EQ(Edit("MainForm",
                       [&] {
                           FollowLink("Record.htm = Recording");
                           AnswerNextMessageBox([&](QMessageBox* aBox) { ClickMessageBox(aBox, a.Answer); });
                           QTest::mouseClick(kit.BtnOk, Qt::LeftButton);
                           // After Cancel in the question the dialog is still open and has to be
                           // closed here, which Escape does without confirming.
                           openAfter = kit.isVisible();
                           if (openAfter)
                               QTest::keyClick(kit.BtnCancel, Qt::Key_Escape);
                       }),
                  a.Confirmed);
        EXPECT_EQ(openAfter, !a.Confirmed);
        // The installed entry still shows through, so nothing was written over it.
        EXPECT_EQ(StoredPage("MainForm"), "play.htm#loop");
    }
}

TEST_F(DevelopmentKit, DeleteRemovesTheKeyAndAFailedWriteSaysSoAndStaysOpen)
{
    WriteFileBytes(dir.File("user.hcx"), "[helpcontext]\nMainForm.Panel=Record.htm\n");
    // The fixture named these files before user.hcx existed, so the kit is given them again now
    // that it has content.
    kit.SetContextFiles(QString::fromStdString(dir.File("installed.hcx")), UserFile());
    EXPECT_FALSE(Edit("MainForm.Panel", [&] {
        AnswerNextMessageBox([](QMessageBox* aBox) { ClickMessageBox(aBox, QMessageBox::Yes); });
        QTest::mouseClick(kit.BtnDelete, Qt::LeftButton);
    })) << "a deleted key shows no page";
    EXPECT_EQ(StoredPage("MainForm.Panel"), "");

    // The author's file is a folder here: it cannot be written.
    fs::remove(dir.File("user.hcx"));
    // Opening a folder for writing fails for every user, even one whom file permissions would not
    // stop.
    fs::create_directories(dir.Path() / "user.hcx");
    QString failure;
    bool openAfter = false;
    EXPECT_FALSE(Edit("MainForm.Other", [&] {
        FollowLink("Record.htm = Recording");
        AnswerNextMessageBox([&](QMessageBox* aBox) {
            // The answer to the error box is set up inside the answer to the question, because the
            // error follows as soon as Yes is clicked and would block with nobody to close it.
            AnswerNextMessageBox([&](QMessageBox* aError) {
                failure = aError->text();
                ClickMessageBox(aError, QMessageBox::Ok);
            });
            ClickMessageBox(aBox, QMessageBox::Yes);
        });
        QTest::mouseClick(kit.BtnOk, Qt::LeftButton);
        // Read before the click on Cancel, which closes the dialog in any case.
        openAfter = kit.isVisible();
        QTest::mouseClick(kit.BtnCancel, Qt::LeftButton);
    }));
    EXPECT_TRUE(openAfter);
    EXPECT_TRUE(failure.contains("cannot be written")) << failure.toStdString();
}

// Only pages of the help folder can become a key's page.
TEST_F(DevelopmentKit, PagesOutsideTheHelpFolderAreNotShown)
{
    WriteFileBytes(dir.File("secret.htm"), "<html><body>classified</body></html>");
    QString shown;
    Edit("MainForm.X", [&] {
        // Navigate reports the refusal by its result, and the label must go on showing the page
        // that was there before.
        EXPECT_FALSE(kit.Browser->Navigate(QUrl::fromLocalFile(QString::fromStdString(dir.File("secret.htm")))));
        EXPECT_FALSE(kit.Browser->Navigate(QUrl("http://example.org/")));
        shown = kit.URLLabel->text();
        kit.reject();
    });
    EXPECT_TRUE(shown.endsWith("/helpcontent.htm")) << shown.toStdString();
}

}   // namespace
