// A user moves the control bar to the bottom from its context menu, finds it there at the next
// start, and closes an editor with File > Close.
#include "mainwindow/MenuJourney.h"

#include "platform/IniFile.h"
#include "support/Patience.h"

#include <QMdiArea>
#include <QPointer>
#include <QStatusBar>

namespace {

// The right button on the bar's free space, between its last buttons.
QMenu* OpenControlBarMenu(TMainForm& aForm)
{
    auto* bar = aForm.findChild<QWidget*>("ToolBarPanel");
    auto* menu = aForm.findChild<QMenu*>("ControlBarPopupMenu");
    // ASSERT_TRUE can't be used in a function that returns a value, so the failure is recorded
    // here and the null return lets the caller stop.
    EXPECT_TRUE(bar && menu);
    if (!bar || !menu)
        return nullptr;
    const QWidget* help = bar->findChild<QWidget*>("BtnHelp");
    // Six pixels left of the help button at half the bar's height: with the button at x = 700 and
    // a bar 30 high, the point is (694, 15).
    const QPoint free(help->geometry().left() - 6, bar->height() / 2);
    // The click goes to the native window, so Qt delivers it as it would a real one, including the
    // context menu request that a click sent straight to the widget wouldn't raise.
    QTest::mouseClick(aForm.windowHandle(), Qt::RightButton, {}, InWindow(*bar, free));
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, PatienceMs)) << "the bar's menu opens";
    return menu->isVisible() ? menu : nullptr;
}

void ChooseFromControlBarMenu(TMainForm& aForm, const char* aItem)
{
    QMenu* menu = OpenControlBarMenu(aForm);
    ASSERT_NE(menu, nullptr);
    auto* item = menu->findChild<QAction*>(aItem);
    ASSERT_NE(item, nullptr) << aItem;
    Click(*menu, menu->actionGeometry(item).center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }, PatienceMs));
}

// Where the bar lies: below the document area and on the status line, or above the documents.
bool BarAtTheBottom(TMainForm& aForm)
{
    const auto* bar = aForm.findChild<QWidget*>("ToolBarPanel");
    // Both rectangles are mapped into the form's coordinates, as positions relative to different
    // parents couldn't be compared.
    const QRect barRect(bar->mapTo(&aForm, QPoint(0, 0)), bar->size());
    const QRect documents(aForm.MDIClient()->mapTo(&aForm, QPoint(0, 0)), aForm.MDIClient()->size());
    const int statusTop = aForm.statusBar()->mapTo(&aForm, QPoint(0, 0)).y();
    // QRect::bottom() is the last row inside, so touching areas pass: documents ending at 499, a
    // bar of 30 rows from 500 to 529 and a status line at 530 give true.
    return barRect.top() > documents.bottom() && barRect.bottom() < statusTop;
}

}   // namespace

TEST_F(EditorJourney, TheControlBarMovesToTheBottomAndStaysThere)
{
    {
        TMainForm form;
        Start(form);
        EXPECT_FALSE(BarAtTheBottom(form)) << "a fresh start has the bar at the top";
        ChooseFromControlBarMenu(form, "MnuControlBarAlignBottom");
        EXPECT_TRUE(QTest::qWaitFor([&] { return BarAtTheBottom(form); }, PatienceMs));
        // The default passed is the opposite of the expected value, so a missing key fails the
        // check. The form is still open here, so the choice has to be written at once and not on
        // closing.
        EXPECT_FALSE(TIniFile(ConfigFileName()).ReadBool("Flags", "MainControlPanelAlignTop", true));
    }
    TMainForm again;
    Start(again);
    EXPECT_TRUE(BarAtTheBottom(again)) << "the next start keeps the bar at the bottom";
    ChooseFromControlBarMenu(again, "MnuControlBarAlignTop");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !BarAtTheBottom(again); }, PatienceMs));
    EXPECT_TRUE(TIniFile(ConfigFileName()).ReadBool("Flags", "MainControlPanelAlignTop", false));
}

TEST_F(EditorJourney, FileCloseClosesTheActiveEditor)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string file = dir.File("close.wav");
    Sox({"-n", "-r", "8000", "-c", "1", "-b", "16", file, "synth", "0.5", "sine", "300"});
    TMainForm form;
    TWavEditor* editor = OpenWithF3(form, file);
    ASSERT_NE(editor, nullptr);
    auto* close = form.findChild<QAction*>("MnuFileClose");
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return close->isEnabled(); }, PatienceMs));
    // QPointer turns null when the editor is deleted, so the wait below can test it whether
    // closing destroys the editor or just hides it.
    const QPointer<TWavEditor> watched(editor);
    ChooseMenuItem(form, "MnuFile", "MnuFileClose");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !watched || !watched->isVisible(); }, PatienceMs)) << "the editor closed";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !close->isEnabled(); }, PatienceMs)) << "no editor, nothing to close";
}
