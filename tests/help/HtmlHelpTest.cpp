/*
 * Drives the help component with real key and mouse events and checks which page opens, in which
 * window, and which events are swallowed. The fixture writes a small help folder whose context
 * file maps dotted object names to pages, builds a window whose object names match those keys, and
 * installs the component as an event filter on the application. A test asks for help by key, click
 * or direct call, lets the event loop run so that the help window can start, and then compares the
 * window's address with the expected path. Settings and the current help window are reached
 * through Handler(), so settings are changed before the request they should affect.
 */
#include "help/HtmlHelp.h"

#include "controls/FireTimer.h"
#include "controls/VclxToolBarButton.h"
#include "help/HtmlHelpButtonForm.h"
#include "help/HtmlHelpSearch.h"
#include "help/HtmlHelpSelect.h"
#include "help/WebBrowserControl.h"
#include "support/OutsideUrls.h"
#include "support/Patience.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Counts the mouse presses that reach a widget.
class TPressCounter : public QObject {
public:
    int Presses = 0;

protected:
    // Returning false passes the event on, so counting changes nothing for the widget. Qt runs
    // filters on the application before filters on the object itself, so a press that the help
    // component swallows is not counted here.
    bool eventFilter(QObject*, QEvent* aEvent) override
    {
        if (aEvent->type() == QEvent::MouseButtonPress)
            ++Presses;
        return false;
    }
};

// A help folder with its context file, a window of named controls and the help component
// watching every event of the program, as the main window installs it.
class THtmlHelpTest : public testing::Test {
protected:
    THtmlHelpTest()
    {
        // The folder has to exist before Page writes into it.
        fs::create_directories(dir.Path() / "Help01");
        Page("helpcontent.htm", "<p>content</p><a href=\"play.htm\">Play</a>");
        Page("main.htm", "<p>main window</p>");
        Page("panel.htm", "<p>the panel</p>");
        // Edit1's context key points at the anchor "loop", so the fragment must survive the whole
        // way from the context file to the browser. The second link climbs out of the help folder.
        Page("play.htm", "<p>playing</p><a href=\"http://example.org/\">web</a> <a href=\"../secret.htm\">secret</a>"
                         "<br><br><a name=\"loop\"></a><p>looping</p>");
        // This lies beside Help01, not in it. Because the file really exists, a refusal to show it
        // cannot be mistaken for a missing page.
        WriteFileBytes(dir.File("secret.htm"), "<html><body>classified</body></html>");
        // Keys are object names joined by dots, from the window down to the control. Edit2 and
        // Edit3 have no entry on purpose: Edit3 must climb to its parent Panel1 and get panel.htm,
        // and Edit2 must climb to MainForm and get main.htm.
        WriteFileBytes(dir.File("Help01/helpcontext.hcx"),
                       "[helpcontext]\nMainForm=main.htm\nMainForm.Panel1=panel.htm\nMainForm.Edit1=play.htm#loop\n"
                       "MainForm.Outside=../secret.htm\n");
        help.Handler().SetPath(QString::fromStdString(dir.File("Help01")));
        // Language 1 is English; the tests compare captions such as "&Content" and the text "Help
        // topic not found." literally.
        help.Handler().Language = 1;
        window.setObjectName("MainForm");
        auto* panel = new QFrame(&window);
        panel->setObjectName("Panel1");
        panel->setGeometry(0, 0, 200, 100);
        label = new QLabel("label", panel);
        label->setObjectName("Label1");
        label->setGeometry(10, 10, 80, 20);
        edit3 = new QLineEdit(panel);
        edit3->setObjectName("Edit3");
        edit3->setGeometry(10, 40, 80, 20);
        edit1 = new QLineEdit(&window);
        edit1->setObjectName("Edit1");
        edit1->setGeometry(0, 110, 80, 20);
        edit2 = new QLineEdit(&window);
        edit2->setObjectName("Edit2");
        edit2->setGeometry(0, 140, 80, 20);
        outside = new QLineEdit(&window);
        outside->setObjectName("Outside");
        outside->setGeometry(0, 170, 80, 20);
        window.resize(300, 220);
        window.show();
        // Installed last, on the application object, so that the component sees events of all
        // widgets, also those of windows the tests open later.
        qApp->installEventFilter(&help);
    }
    // Runs before the members are destroyed, so events sent while the window is torn down no
    // longer reach the component.
    ~THtmlHelpTest() override { qApp->removeEventFilter(&help); }
    void Page(const char* aName, const char* aBody)
    {
        WriteFileBytes(dir.File(std::string("Help01/") + aName),
                       std::string("<html><body>") + aBody + "</body></html>");
    }
    // The canonical path has symbolic links resolved, so it can be compared as text with the
    // address of the help window. fs::canonical throws when the page does not exist, so write the
    // page first.
    QString PagePath(const char* aName) const
    {
        return QString::fromStdString(fs::canonical(dir.Path() / "Help01" / aName).string());
    }
    THelpBrowserForm* HelpWindow() { return help.Handler().HelpWindow(); }
    // The help window after its start message has run.
    THelpBrowserForm* StartedHelpWindow()
    {
        // Runs the messages posted by the request. The result is still null when the request
        // opened no window, which some tests check for.
        QCoreApplication::processEvents();
        return HelpWindow();
    }

    // Declared first and so destroyed last: the help files outlive the component and the window
    // that use them.
    TTempDir dir;
    THtmlHelp help{nullptr};
    QWidget window;
    // The controls belong to the window or its panel, which delete them; these pointers only look.
    QLabel* label;
    QLineEdit* edit1;
    QLineEdit* edit2;
    QLineEdit* edit3;
    QLineEdit* outside;
    TOutsideUrls outsideUrls{{"http"}};   // the desktop's browser
};

TEST_F(THtmlHelpTest, HotKeysAskForThePageOfTheFocusedControlItsWindowOrTheContent)
{
    struct TCase {
        const char* Name;
        QLineEdit* Control;
        Qt::KeyboardModifiers Modifiers;
        QString Expected;   // empty: no help window
    };
    // The handler shows this built-in page in place of one it will not open.
    const QString message = THtmlHelpHandler::MessagePageUrl().toString();
    // The same key gives different pages by modifier: for edit1, plain F1 gives play.htm#loop,
    // Ctrl+F1 skips the control's own key and gives the window's main.htm, and Shift+F1 ignores
    // the context and gives helpcontent.htm. The outside entry is found in the context file but
    // its page lies out of the folder, so the message page comes instead.
    const TCase cases[] = {
        {"F1OnAControlWithAKey", edit1, Qt::NoModifier, PagePath("play.htm") + "#loop"},
        {"F1ClimbsToThePanel", edit3, Qt::NoModifier, PagePath("panel.htm")},
        {"F1ClimbsToTheWindow", edit2, Qt::NoModifier, PagePath("main.htm")},
        {"CtrlF1GivesTheWindow", edit1, Qt::ControlModifier, PagePath("main.htm")},
        {"ShiftF1GivesTheContent", edit1, Qt::ShiftModifier, PagePath("helpcontent.htm")},
        {"APageOutsideTheFolderIsRefused", outside, Qt::NoModifier, message},
        {"AltF1IsNoHotKey", edit1, Qt::AltModifier, QString()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QLineEdit* control = c.Control;
        control->setFocus();
        QTest::keyClick(control, Qt::Key_F1, c.Modifiers);
        THelpBrowserForm* w = StartedHelpWindow();
        if (c.Expected.isEmpty()) {
            EXPECT_EQ(w, nullptr);
            continue;
        }
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->URL, c.Expected);
        // URL holds the address as text, LocationURL a QUrl; HelpAddressToUrl joins the two,
        // fragment included.
        EXPECT_EQ(w->WebBrowser->LocationURL(), HelpAddressToUrl(c.Expected));
        // The next case must start without a help window. The last one expects null and would
        // otherwise find the window of the case before it.
        delete w;
    }
}

TEST_F(THtmlHelpTest, AKeyWithoutAPageShowsTheNotFoundPage)
{
    // The key is looked up exactly as given. MainForm has a page, yet ShowContext does not climb
    // to it; climbing belongs to the hot keys, which start from a control.
    help.Handler().ShowContext("MainForm.Nothing");
    THelpBrowserForm* w = StartedHelpWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->URL, THtmlHelpHandler::MessagePageUrl().toString());
    const QString text = w->WebBrowser->toPlainText();
    EXPECT_TRUE(text.contains("Help topic not found.")) << text.toStdString();
    EXPECT_TRUE(text.contains("MainForm.Nothing"));
}

TEST_F(THtmlHelpTest, ARequestWaitsForItsTimerAndASecondOneMeanwhileIsIgnored)
{
    // With a main window set, the request is held until the timer fires. Tests that leave it unset
    // see the effect directly after the key.
    help.MainWindow = &window;
    // Only the test fires the timer: a busy machine must not let it run out between the steps.
    help.DeferTimer()->setInterval(60000);
    edit1->setFocus();
    QTest::keyClick(edit1, Qt::Key_F1);
    EXPECT_TRUE(help.Busy());
    // Ctrl+F1 would lead to main.htm. The page found at the end is still play.htm#loop, which
    // shows that the second request was dropped and neither queued nor put in place of the first.
    QTest::keyClick(edit1, Qt::Key_F1, Qt::ControlModifier);
    EXPECT_EQ(HelpWindow(), nullptr);
    FireTimer(help.DeferTimer());
    EXPECT_FALSE(help.Busy());
    ASSERT_NE(StartedHelpWindow(), nullptr);
    EXPECT_EQ(HelpWindow()->URL, PagePath("play.htm") + "#loop");
}

TEST_F(THtmlHelpTest, ShiftCtrlRightClickOpensTheChoiceAtTheClickAndSwallowsIt)
{
    TPressCounter presses;
    // The counter sits on the control itself, behind the component's filter, so it tells whether
    // the click got through: 0 presses after Shift+Ctrl, 1 after the same click with Ctrl alone.
    edit2->installEventFilter(&presses);
    QTest::mouseClick(edit2, Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier, QPoint(5, 5));
    EXPECT_EQ(presses.Presses, 0);
    TArvHelpSelectForm* select = help.Handler().SelectForm();
    ASSERT_NE(select, nullptr);
    EXPECT_TRUE(select->isVisible());
    EXPECT_EQ(select->Window, edit2);
    EXPECT_EQ(select->BtnContent->text(), QStringLiteral("&Content"));
    QTest::mouseClick(edit2, Qt::RightButton, Qt::ControlModifier, QPoint(5, 5));
    EXPECT_EQ(presses.Presses, 1);

    // The choice remembers the clicked control, and this button asks for the page of that
    // control's window, hence main.htm. The form is hidden by the click and can still be read
    // afterwards.
    QTest::mouseClick(select->BtnWindow, Qt::LeftButton);
    EXPECT_FALSE(select->isVisible());
    ASSERT_NE(StartedHelpWindow(), nullptr);
    EXPECT_EQ(HelpWindow()->URL, PagePath("main.htm"));
}

TEST_F(THtmlHelpTest, EscapeClosesTheHelpWindow)
{
    help.ShowContent();
    ASSERT_NE(StartedHelpWindow(), nullptr);
    edit1->setFocus();
    // The key goes to the main window's field, not to the help window: the application-wide filter
    // is what catches it. The window may vanish a little later, so the test polls until the
    // pointer is null.
    QTest::keyClick(edit1, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([this] { return HelpWindow() == nullptr; }, PatienceMs));
}

// The help window, border and all, lies in the bottom-right corner of the screen it opens on,
// also where the screen is no larger than the size the window would take.
TEST_F(THtmlHelpTest, TheHelpWindowFitsTheScreenItOpensOn)
{
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, PatienceMs));
    // The expected place is worked out from the available area, which leaves out task bars and the
    // like, on the screen of the active main window.
    const QRect area = window.screen()->availableGeometry();
    const QSize largest(help.Handler().BrowserWidth, help.Handler().BrowserHeight);
    help.ShowContent();
    THelpBrowserForm* w = StartedHelpWindow();
    ASSERT_NE(w, nullptr);
    // The size of the window's border is known only once the window system has shown it. The extra
    // event pass lets position changes that follow from it arrive before the frame is measured.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, PatienceMs));
    QCoreApplication::processEvents();
    const QRect frame = w->frameGeometry();
    EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
                                      << " on " << area.width() << "x" << area.height();
    EXPECT_EQ(frame.bottomRight(), area.bottomRight());
    // boundedTo takes the smaller value for width and height separately: a wanted 800x600 on an
    // area of 1024x500 would give 800x500.
    EXPECT_EQ(frame.size(), largest.boundedTo(area.size()));
}

// A phrase typed into the search page at a person's pace: the list of words that the typing
// shows below the field leaves the phrase as it was typed, and Enter keeps it and lists the
// pages that hold all its words.
TEST_F(THtmlHelpTest, APhraseTypedIntoTheSearchPageIsNotReplacedByTheList)
{
    // Only this page holds both "noise" and "profile" as whole words. The next one has "Noisy",
    // "noises" and "profiled", so a search that matched word beginnings or parts would list two
    // pages. Both must be written before the search page builds its index.
    Page("noise.htm", "<p>Take a noise profile from a quiet part.</p>");
    Page("records.htm", "<p>Noisy records hold noises, and a profiled cut helps.</p>");
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, PatienceMs));
    help.ShowSearch();
    ASSERT_TRUE(QTest::qWaitFor([this] { return HelpWindow() != nullptr; }, PatienceMs));
    THelpBrowserForm* w = HelpWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, PatienceMs));
    ASSERT_TRUE(QTest::qWaitFor([w] { return w->SearchForm() && w->SearchForm()->Index(); }, PatienceMs));
    TArvHelpSearchForm& search = *w->SearchForm();
    // The letters below are sent to the window, which hands them to the focused widget, so the
    // field must have the focus first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return search.IndexList->lineEdit()->hasFocus(); }, PatienceMs));

    const QString phrase = QStringLiteral("noise profile");
    // The delay of 150 ms before each key lets the word list react between letters, which is when
    // it could overwrite the typed text.
    for (const QChar typed : phrase)
        QTest::keyClick(w->windowHandle(), typed.toLatin1(), Qt::NoModifier, 150);
    EXPECT_EQ(search.IndexList->currentText(), phrase);
    QTest::keyClick(w->windowHandle(), Qt::Key_Return);
    EXPECT_EQ(search.IndexList->currentText(), phrase);
    ASSERT_EQ(search.RefList->count(), 1);
    EXPECT_EQ(search.RefList->itemText(0), QStringLiteral("noise.htm"));
}

TEST_F(THtmlHelpTest, BackForwardAndHomeOfTheHelpWindow)
{
    // The topic is given without its ending; the page opened is play.htm.
    help.ShowTopic("play");
    THelpBrowserForm* w = StartedHelpWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("HTML Help"));
    EXPECT_EQ(w->BtnBack->toolTip(), QStringLiteral("back"));
    // Adds a second page to the history after play.htm, so that Back and Forward each have
    // somewhere to go.
    ASSERT_TRUE(w->WebBrowser->Navigate(HelpAddressToUrl(PagePath("panel.htm"))));
    QTest::mouseClick(w->BtnBack, Qt::LeftButton);
    EXPECT_EQ(w->URL, PagePath("play.htm"));
    QTest::mouseClick(w->BtnForward, Qt::LeftButton);
    EXPECT_EQ(w->URL, PagePath("panel.htm"));
    QTest::mouseClick(w->BtnHome, Qt::LeftButton);
    EXPECT_EQ(w->WebBrowser->LocationURL(), HelpAddressToUrl(PagePath("helpcontent.htm")));
    EXPECT_TRUE(w->WebBrowser->toPlainText().contains("content"));
}

TEST_F(THtmlHelpTest, LinksLeadOnlyToPagesOfTheFolderAndWebLinksGoToTheDesktop)
{
    help.ShowTopic("play.htm");
    THelpBrowserForm* w = StartedHelpWindow();
    ASSERT_NE(w, nullptr);
    // Emitting the signal stands for a click on a link, with no need to find the link's place on
    // the page. The checks can follow directly.
    emit w->WebBrowser->anchorClicked(QUrl("http://example.org/"));
    EXPECT_EQ(outsideUrls.Urls, QList<QUrl>{QUrl("http://example.org/")});
    // Neither a relative path that climbs out of the folder nor an absolute file address may
    // change the page. The link to panel.htm afterwards shows that ordinary links are still
    // followed.
    emit w->WebBrowser->anchorClicked(QUrl("../secret.htm"));
    emit w->WebBrowser->anchorClicked(QUrl("file:///etc/passwd"));
    EXPECT_EQ(w->URL, PagePath("play.htm"));
    EXPECT_FALSE(w->WebBrowser->toPlainText().contains("classified"));
    emit w->WebBrowser->anchorClicked(QUrl("panel.htm"));
    EXPECT_EQ(w->URL, PagePath("panel.htm"));
}

// A modal dialog blocks every window made before it: help asked for from the dialog must come in
// a window the dialog leaves usable, though a stay-on-top help window was open already.
TEST_F(THtmlHelpTest, HelpAskedForInAModalDialogTakesClicksBesideIt)
{
    help.Handler().FormStyleOnTop = true;
    help.ShowContent();
    ASSERT_NE(StartedHelpWindow(), nullptr);
    ASSERT_TRUE(HelpWindow()->StayOnTop());

    QDialog dialog(&window);
    dialog.setObjectName("Dialog");
    auto* field = new QLineEdit(&dialog);
    QString reached;
    // Queued before exec, so it runs inside the dialog's own event loop, when the dialog is
    // already modal.
    QTimer::singleShot(0, &dialog, [&] {
        QTest::keyClick(dialog.windowHandle(), Qt::Key_F1, Qt::ShiftModifier);   // the content
        THelpBrowserForm* w = StartedHelpWindow();
        if (w && QTest::qWaitForWindowExposed(w, PatienceMs)) {
            // The content page's link, clicked where it is shown.
            QTextCursor link = w->WebBrowser->document()->find(QStringLiteral("Play"));
            // Puts the cursor two letters into "Play" and drops the selection, so the middle of
            // the cursor rectangle lies on the link's text and not at its edge.
            link.setPosition(link.selectionStart() + 2);
            // cursorRect counts from the viewport, the click from the help window's corner, hence
            // the mapping.
            const QPoint at = w->WebBrowser->viewport()->mapTo(w, w->WebBrowser->cursorRect(link).center());
            // Sent to the native window, the click takes the path on which Qt holds back input to
            // windows blocked by a modal dialog. If it is blocked, the address stays at the
            // content page.
            QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, at);
            reached = w->URL;
        }
        // Ends exec whether or not the help window appeared; without it the test would hang. In
        // that case the empty string in "reached" makes the check fail.
        dialog.reject();
    });
    field->setFocus();
    dialog.exec();
    EXPECT_EQ(reached, PagePath("play.htm"));
}

TEST_F(THtmlHelpTest, TheIndexIsReloadedOnEveryVisitTheContentOnlyOnce)
{
    help.ShowIndex();
    THelpBrowserForm* w = StartedHelpWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->pgc->currentWidget(), w->tsIndex);
    EXPECT_TRUE(w->WebBrowserIndex->toPlainText().contains("Play"));
    // The spies start after the first visit to the index, so that load is not counted.
    QSignalSpy content(w->WebBrowser, &TWebBrowserControl::NavigateComplete);
    QSignalSpy index(w->WebBrowserIndex, &TWebBrowserControl::NavigateComplete);
    QTest::mouseClick(w->BtnContent, Qt::LeftButton);
    QTest::mouseClick(w->BtnContent, Qt::LeftButton);
    EXPECT_EQ(content.count(), 1);
    EXPECT_EQ(w->URL, PagePath("helpcontent.htm"));
    // Index, content, index: two more loads of the index, none of the content, which was loaded by
    // the first of the two clicks above.
    QTest::mouseClick(w->BtnIndex, Qt::LeftButton);
    QTest::mouseClick(w->BtnContent, Qt::LeftButton);
    QTest::mouseClick(w->BtnIndex, Qt::LeftButton);
    EXPECT_EQ(index.count(), 2);
    EXPECT_EQ(content.count(), 1);
    QTest::mouseClick(w->BtnHome, Qt::LeftButton);
    EXPECT_EQ(w->pgc->currentWidget(), w->tsBrowser);
}

TEST_F(THtmlHelpTest, TheStayOnTopButtonShowsOnlyOnTheContentPageWhenOffered)
{
    for (const bool offered : {false, true}) {
        SCOPED_TRACE(offered);
        help.Handler().SetCanChangeFormStyle(offered);
        help.ShowContent();
        THelpBrowserForm* w = StartedHelpWindow();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->BtnStayOnTop->isVisible(), offered);
        QTest::mouseClick(w->BtnIndex, Qt::LeftButton);
        EXPECT_FALSE(w->BtnStayOnTop->isVisible());
        // The next round must open a new window under the other setting.
        delete w;
    }
}

TEST_F(THtmlHelpTest, ButtonsAreAtLeastTwentyPixels)
{
    // 10 is raised to 20 by the handler, and the help window takes over the corrected size.
    help.Handler().SetButtonSize(10);
    EXPECT_EQ(help.Handler().ButtonSize(), 20);
    help.ShowContent();
    ASSERT_NE(StartedHelpWindow(), nullptr);
    EXPECT_EQ(HelpWindow()->ButtonSize(), 20);
}

TEST_F(THtmlHelpTest, TheDevelopmentKitComesFirstAndCancellingShowsNothing)
{
    QStringList asked;
    bool confirm = false;
    help.Handler().DevelopmentKit = true;
    // The callback gets the key of the request before a page is shown, and false cancels the
    // request. It reads "confirm" by reference, so changing the variable later changes its answer.
    help.Handler().EditLink = [&](const QString& aKey) {
        asked.append(aKey);
        return confirm;
    };
    edit2->setFocus();
    QTest::keyClick(edit2, Qt::Key_F1);
    // Edit2 has no entry of its own, yet its full key is asked for, not the MainForm key that the
    // page lookup would climb to.
    EXPECT_EQ(asked, QStringList{"MainForm.Edit2"});
    EXPECT_EQ(StartedHelpWindow(), nullptr);
    confirm = true;
    QTest::keyClick(edit1, Qt::Key_F1, Qt::ControlModifier);
    EXPECT_EQ(asked.back(), QStringLiteral("MainForm"));
    ASSERT_NE(StartedHelpWindow(), nullptr);
    EXPECT_EQ(HelpWindow()->URL, PagePath("main.htm"));
}

TEST_F(THtmlHelpTest, WithoutTheBrowserPagesGoToTheDesktopAndSearchIsRefused)
{
    QList<QUrl> opened;
    QStringList errors;
    help.Handler().CanActiveX = false;
    // Both callbacks only record, so no desktop browser or message box opens during the test.
    help.Handler().OpenOutside = [&opened](const QUrl& aUrl) { opened.append(aUrl); };
    help.Handler().ShowError = [&errors](const QString&, const QString& aText) { errors.append(aText); };
    edit1->setFocus();
    QTest::keyClick(edit1, Qt::Key_F1);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.front(), HelpAddressToUrl(PagePath("play.htm") + "#loop"));
    // A page can be handed to the desktop, but the search needs the built-in browser, so the
    // request ends in one error and no window.
    help.Handler().ShowSearch(false);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(HelpWindow(), nullptr);
}

TEST_F(THtmlHelpTest, TheFloatingButtonSitsWhereItIsToldAndAsksForTheClickedControl)
{
    // Here 100 and 50 are taken as the position. The later call with 1, 3, 0 puts the button into
    // the bottom-right corner of the available area instead.
    help.ShowHelpButton(true, 16, 100, 50, nullptr);
    ASSERT_NE(help.HelpButton(), nullptr);
    EXPECT_EQ(help.HelpButton()->pos(), QPoint(100, 50));
    // Hiding clears the pointer, so it has to be fetched again after the next show.
    help.ShowHelpButton(false, 0, 0, 0, nullptr);
    EXPECT_EQ(help.HelpButton(), nullptr);

    help.ShowHelpButton(true, 1, 3, 0, nullptr);
    THelpButtonForm* button = help.HelpButton();
    ASSERT_NE(button, nullptr);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(button->frameGeometry().bottomRight(), area.bottomRight());

    QTest::mouseClick(button->Panel1, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    ASSERT_NE(button->SubForm(), nullptr);
    EXPECT_TRUE(button->Active());
    QTest::mouseClick(button->SubForm()->BtnHelpCtrl, Qt::LeftButton);
    QCoreApplication::processEvents();
    TPressCounter presses;
    edit1->installEventFilter(&presses);
    // This click only picks the control: it is swallowed before the field sees it, ends the
    // button's active state and opens the page of edit1's key.
    QTest::mouseClick(edit1, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(presses.Presses, 0);
    EXPECT_FALSE(button->Active());
    ASSERT_NE(StartedHelpWindow(), nullptr);
    EXPECT_EQ(HelpWindow()->URL, PagePath("play.htm") + "#loop");
}

}   // namespace
