/*
 * Drives the search window from the typed word to the marked page. StartupTimer builds the index,
 * a chosen word fills the list of pages, and RefChangeTimer and then BrowseTimer bring the page
 * into the browser. The tests fire these timers themselves, so each step is done when the next
 * check runs. The marked word is a picture held by the browser's document, so its width tells
 * which text was drawn.
 */
#include "help/HtmlHelpSearch.h"

#include "controls/FireTimer.h"
#include "support/OutsideUrls.h"
#include "support/TestEnv.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

const QUrl WordPicture(QStringLiteral("arvhelpsearch:word"));

class SearchPage : public testing::Test {
protected:
    SearchPage()
    {
        WriteFileBytes(dir.File("p1.htm"), "<html><head><title>Filter</title></head><body>\n"
                                           "<p>Intro text with Filter, and more Filter.</p>\n"
                                           "<p>Trip to K&ouml;ln.</p></body></html>\n");
        WriteFileBytes(dir.File("p2.htm"), "<html><body><p>Filter first</p></body></html>\n");
        form = new TArvHelpSearchForm;
        // The folder must be known before StartupTimer fires, as the index is built from it then.
        form->SetHelpFolder(dir.Path().string());
        form->show();
    }
    // Once the form has freed itself the pointer is null, and deleting null does nothing.
    ~SearchPage() override { delete form.data(); }

    // Types Text into the word box and presses Enter, then lets the page timers run.
    void Choose(const char* aText)
    {
        form->IndexList->lineEdit()->setFocus();
        form->IndexList->lineEdit()->clear();
        QTest::keyClicks(form->IndexList->lineEdit(), aText);
        // An open completer popup would take the Return key for itself, so it is hidden first.
        if (QCompleter* completer = form->IndexList->completer())
            completer->popup()->hide();
        QTest::keyClick(form->IndexList->lineEdit(), Qt::Key_Return);
        form->RefList->hidePopup();
        FireTimer(form->RefChangeTimer);
        FireTimer(form->BrowseTimer);
    }
    QImage Picture() const
    {
        // If the document has no such picture, the result is a null image of width 0 and the width
        // checks fail.
        return form->Browser->document()->resource(QTextDocument::ImageResource, WordPicture).value<QImage>();
    }
    static int PictureWidth(const QString& aText)
    {
        // Measures the text in the font of the picture and adds its margin of 4 pixels.
        return QFontMetrics(QFont(QStringLiteral("Arial"), 10)).horizontalAdvance(aText) + 4;
    }

    TTempDir dir;
    QPointer<TArvHelpSearchForm> form;
};

TEST_F(SearchPage, EnterPicksTheNearestWordAndShowsItsFirstPageMarked)
{
    // Taken before the index is built, so that files left by indexing would show up as well as
    // those left by showing a page.
    const auto before = FileNamesIn(dir.Path());
    const auto tempBefore = FileNamesIn(std::getenv("TMPDIR"));
    FireTimer(form->StartupTimer);
    ASSERT_NE(form->Index(), nullptr);
    EXPECT_EQ(form->IndexList->count(), int(form->Index()->GetWords().size()));

    Choose("filt");
    EXPECT_EQ(form->IndexList->currentText(), "Filter");
    ASSERT_EQ(form->RefList->count(), 2);
    // Pages are listed by their titles; a page without one by its name.
    EXPECT_EQ(form->RefList->itemText(0), "Filter");
    EXPECT_EQ(form->RefList->itemText(1), "p2.htm");
    EXPECT_EQ(form->RefList->currentIndex(), 0);

    // The comma behind the first "Filter" of the body is marked with it; the title's is not the hit.
    const QString html = form->Browser->toHtml();
    EXPECT_TRUE(html.contains("_htmlhelp_16101965_")) << html.toStdString();
    EXPECT_TRUE(html.contains("arvhelpsearch:word"));
    // The body has the word twice. The first is now a picture and no longer counts as text.
    EXPECT_EQ(form->Browser->toPlainText().count("Filter"), 1);
    EXPECT_EQ(Picture().width(), PictureWidth("Filter,"));
    EXPECT_EQ(Picture().pixelColor(0, 0), QColor(Qt::blue));

    // The marked page and its picture live in memory: no file appears anywhere.
    EXPECT_EQ(FileNamesIn(dir.Path()), before);
    EXPECT_EQ(FileNamesIn(std::getenv("TMPDIR")), tempBefore);
}

TEST_F(SearchPage, AWordWrittenWithAnEntityShowsDecodedInThePicture)
{
    FireTimer(form->StartupTimer);
    Choose("Koeln");
    EXPECT_EQ(form->IndexList->currentText(), "Koeln");
    EXPECT_EQ(Picture().width(), PictureWidth(QStringLiteral("Köln")));
    // Makes sure that the check above can tell the two apart: with equal widths it would pass for
    // the undecoded entity too.
    EXPECT_NE(PictureWidth(QStringLiteral("Köln")), PictureWidth(QStringLiteral("K&ouml;ln")));
}

TEST_F(SearchPage, ChoosingAnotherPageShowsItWithTheSameWordMarked)
{
    FireTimer(form->StartupTimer);
    Choose("Filter");
    // Entry 1 is p2.htm. There the word is followed by a blank, so the picture shows "Filter"
    // without a comma.
    form->RefList->setCurrentIndex(1);
    FireTimer(form->RefChangeTimer);
    FireTimer(form->BrowseTimer);
    EXPECT_TRUE(form->Browser->toPlainText().contains("first"));
    EXPECT_EQ(Picture().width(), PictureWidth("Filter"));
}

// The found page is shown from memory; its links still lead only where the help window's do.
TEST_F(SearchPage, LinksOfAFoundPageGoToTheDesktopOrStayInTheHelpFolder)
{
    // Added after the form was made but before StartupTimer fires, so the page still gets into the
    // index.
    WriteFileBytes(dir.File("p3.htm"), "<html><body><p>Rumble: <a href=\"http://example.org/\">web</a> "
                                       "<a href=\"../secret.htm\">secret</a> <a href=\"file:///etc/hostname\">host</a> "
                                       "<a href=\"p2.htm\">next</a></p></body></html>\n");
    FireTimer(form->StartupTimer);
    Choose("Rumble");
    ASSERT_TRUE(form->Browser->toPlainText().contains("web"));
    const TOutsideUrls desktop({"http", "https"});
    // Clicks a link where it is shown, as the user does.
    const auto click = [this](const char* aText) {
        QTextCursor link = form->Browser->document()->find(QString::fromLatin1(aText));
        // Moves the cursor one character into the found text and drops the selection, so the click
        // lands inside the link and not at its edge.
        link.setPosition(link.selectionStart() + 1);
        QTest::mouseClick(form->Browser->viewport(), Qt::LeftButton, {}, form->Browser->cursorRect(link).center());
    };

    click("web");
    EXPECT_EQ(desktop.Urls, QList<QUrl>{QUrl("http://example.org/")});
    // The found word itself is shown as a picture: the other links tell that the page stays.
    EXPECT_TRUE(form->Browser->toPlainText().contains("secret")) << "the page stays";
    // One link climbs out of the folder and the other names a file elsewhere. Both must leave the
    // page as it is, which the text of the last link shows.
    for (const char* refused : {"secret", "host"}) {
        SCOPED_TRACE(refused);
        click(refused);
        EXPECT_TRUE(form->Browser->toPlainText().contains("next")) << "nothing outside the folder is shown";
    }
    click("next");
    EXPECT_TRUE(form->Browser->toPlainText().contains("Filter first")) << "a page of the help folder is shown";
}

TEST_F(SearchPage, AKeyPressedWhileIndexingCancelsIt)
{
    // The key waits in the event queue, so it arrives when indexing lets events through. Qt takes
    // ownership of the posted event.
    QCoreApplication::postEvent(form->IndexList, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
    FireTimer(form->StartupTimer);
    ASSERT_NE(form->Index(), nullptr);
    EXPECT_TRUE(form->Index()->Cancelled());
    // The index object exists after a cancelled run, but none of its words are offered.
    EXPECT_EQ(form->IndexList->count(), 0);
}

TEST_F(SearchPage, ClosingTellsTheOwnerAndFreesTheForm)
{
    bool told = false;
    form->OnCloseNotify = [&] { told = true; };
    form->close();
    // The form is freed by a deferred deletion, which needs an event loop. None runs here, so the
    // pending deletions are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(told);
    EXPECT_TRUE(form.isNull());
}

}   // namespace
