// A user asks for help with F1 in the main window and again in the open dialog, and reads, scrolls
// and closes the help page while the dialog stays open.
#include "mainwindow/MainFormFixture.h"

#include "controls/VclxToolBarButton.h"
#include "help/HtmlHelp.h"
#include "help/HtmlHelpBrowser.h"
#include "help/HtmlHelpHandler.h"
#include "help/WebBrowserControl.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QWindow>

namespace {

// Clicks a point of a widget the way the mouse does: on the window it is shown in.
void ClickOn(QWidget* aWidget, QPoint aAt)
{
    QWidget* window = aWidget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, aWidget->mapTo(window, aAt));
}

// The help window once it shows a page whose address ends in Page.
THelpBrowserForm* HelpShowing(TMainForm& aForm, const QString& aPage)
{
    const auto showing = [&] {
        THelpBrowserForm* w = aForm.Help()->Handler().HelpWindow();
        return w && w->isVisible() && w->WebBrowser->LocationURL().path().endsWith(aPage);
    };
    if (!QTest::qWaitFor(showing, PatienceMs))
        return nullptr;
    THelpBrowserForm* w = aForm.Help()->Handler().HelpWindow();
    return QTest::qWaitForWindowExposed(w, PatienceMs) ? w : nullptr;
}

// Clicks the link to Target on the help page, where it is shown.
void ClickLink(THelpBrowserForm* aHelp, const QString& aTarget)
{
    QTextDocument* page = aHelp->WebBrowser->document();
    for (QTextBlock block = page->begin(); block.isValid(); block = block.next()) {
        for (auto part = block.begin(); !part.atEnd(); ++part) {
            const QTextFragment text = part.fragment();
            if (text.charFormat().anchorHref() != aTarget)
                continue;
            QTextCursor link(page);
            link.setPosition(text.position() + text.length() / 2);
            ClickOn(aHelp->WebBrowser->viewport(), aHelp->WebBrowser->cursorRect(link).center());
            return;
        }
    }
    ADD_FAILURE() << "no link to " << aTarget.toStdString();
}

// Clicks the lower part of the page's scroll bar, which scrolls down by a page; the position after.
int ScrollDown(THelpBrowserForm* aHelp)
{
    QScrollBar* bar = aHelp->WebBrowser->verticalScrollBar();
    ClickOn(bar, QPoint(bar->width() / 2, bar->height() - bar->width() - 4));
    QTest::qWait(50);
    return bar->value();
}

}   // namespace

TEST_F(MainFormFixture, JourneyHelpBesideTheOpenDialog)
{
    TMainForm form;
    Start(form);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, PatienceMs));

    // F1 in the main window: its page, in a window that stays on top.
    QTest::keyClick(form.windowHandle(), Qt::Key_F1);
    QPointer<THelpBrowserForm> first = HelpShowing(form, "/mainwindow.htm");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->StayOnTop());

    // The open dialog; F1 there gives its page beside it.
    bool dialogShown = false, usableBeside = false, closedBeside = false;
    int scrolled = 0;
    AnswerNextModal([&](QWidget* aDialog) {
        dialogShown = qobject_cast<QFileDialog*>(aDialog) != nullptr;
        QTest::keyClick(aDialog->windowHandle(), Qt::Key_F1);
        THelpBrowserForm* help = HelpShowing(form, "/opendialog.htm");
        if (help) {
            // The page's link to the contents, then down the longer page by its scroll bar.
            ClickLink(help, "helpcontent.htm");
            usableBeside = QTest::qWaitFor(
                [&] { return help->WebBrowser->LocationURL().path().endsWith("/helpcontent.htm"); }, 3000);
            if (help->WebBrowser->verticalScrollBar()->maximum() > 0)
                scrolled = ScrollDown(help);
            ClickOn(help->BtnClose, help->BtnClose->rect().center());
            closedBeside = QTest::qWaitFor([&] { return form.Help()->Handler().HelpWindow() == nullptr; }, 3000);
        }
        QAbstractButton* cancel = aDialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel);
        ClickOn(cancel, cancel->rect().center());
    });
    // The help window has the keys now: the user opens the dialog from the menu with the mouse.
    QMenuBar* menus = form.menuBar();
    auto* file = form.findChild<QMenu*>("MnuFile");
    ASSERT_NE(file, nullptr);
    ClickOn(menus, menus->actionGeometry(file->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return file->isVisible(); }, PatienceMs));
    ClickOn(file, file->actionGeometry(form.findChild<QAction*>("MnuFileOpen")).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogShown && !QApplication::activeModalWidget(); }, PatienceMs));
    EXPECT_TRUE(usableBeside) << "a click on the help page's link reaches it while the dialog is open";
    EXPECT_GT(scrolled, 0) << "the page scrolls";
    EXPECT_TRUE(closedBeside) << "its close button works while the dialog is open";
}
