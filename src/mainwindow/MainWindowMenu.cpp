/*
 * Builds the Window menu and carries out its commands on the visible subwindows of the document
 * area. Most commands act at once, while arranging the icons and the default view only raise a
 * flag. TmrCheckTimer lowers the flags and does the work once the start is complete, and also
 * drives the window list. Build must run before the first tick, because it creates that list.
 */
#include "mainwindow/MainWindowMenu.h"

#include "controls/SettingsNotWritten.h"
#include "mainwindow/MainWindowLink.h"
#include "mainwindow/MainWindowList.h"
#include "mainwindow/MenuItems.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr int DefaultToolDockHeight = 150;

// A copy of the list as it stands now, so callers may close, move or minimise windows while they
// walk through it. Hidden subwindows are left out.
std::vector<QMdiSubWindow*> ShownWindows(const QMdiArea& aArea)
{
    std::vector<QMdiSubWindow*> shown;
    for (QMdiSubWindow* window : aArea.subWindowList())
        if (window->isVisible())
            shown.push_back(window);
    return shown;
}

}   // namespace

TMainWindowMenu::TMainWindowMenu(TMainWindowLink& aWindow, QSplitter& aToolDockSplitter,
                                 std::function<bool()> aStartupComplete)
    : QObject(&aWindow.Window()), window(aWindow), toolDockSplitter(aToolDockSplitter),
      startupComplete(std::move(aStartupComplete))
{
}

void TMainWindowMenu::Build(QMenuBar* aMainMenu)
{
    QMdiArea* mdiClient = window.MDIClient();
    QMenu* menu = AddMenu(aMainMenu, "MnuWindow");
    connect(AddItem(menu, "MnuWindowCloseAll", "MnuWindowCloseAll"), &QAction::triggered, this,
            &TMainWindowMenu::MnuWindowCloseAllClick);
    menu->addSeparator();
    connect(AddItem(menu, "MnuWindowCascade", "MnuWindowCascade"), &QAction::triggered, mdiClient,
            &QMdiArea::cascadeSubWindows);
    connect(AddItem(menu, "MnuWindowHTile", "MnuWindowHTile"), &QAction::triggered, this,
            [this] { TileDocumentWindows(Qt::Horizontal); });
    connect(AddItem(menu, "MnuWindowVTile", "MnuWindowVTile"), &QAction::triggered, this,
            [this] { TileDocumentWindows(Qt::Vertical); });
    connect(AddItem(menu, "MnuWindowArrange", "MnuWindowArrange"), &QAction::triggered, this,
            [this] { arrangeIconsRequest = true; });
    connect(AddItem(menu, "MnuWindowMinimize", "MnuWindowMinimize"), &QAction::triggered, this,
            &TMainWindowMenu::MnuWindowMinimizeClick);
    // Owned by the main window, as this object is; the pointer here only reaches it.
    windowList = new TMainWindowList(window.Window(), *mdiClient);
    windowList->Build(menu);
    aMainMenu->addMenu(menu);
}

void TMainWindowMenu::MnuWindowCloseAllClick()
{
    // A window that stays open (an editor whose question was cancelled) ends the round.
    for (std::vector<QMdiSubWindow*> shown = ShownWindows(*window.MDIClient()); !shown.empty();) {
        shown.front()->close();
        // Pending events run before the windows are listed again; the old copy is not used after
        // this, since its pointers may no longer hold.
        QApplication::processEvents();
        const size_t before = shown.size();
        shown = ShownWindows(*window.MDIClient());
        // An unchanged count means that the front window refused to close; without this test the
        // loop would ask it again forever.
        if (shown.size() == before)
            break;
    }
    window.UpdateInfoTexts();
    // The present state is passed back in, so the controls are refreshed without being switched on
    // or off.
    window.UpdateControlStates(window.ControlsEnabled());
}

void TMainWindowMenu::TileDocumentWindows(Qt::Orientation aOrientation)
{
    // The document area tiles in one pattern of its own: both directions are laid out here.
    std::vector<QMdiSubWindow*> tiled;
    for (QMdiSubWindow* window : ShownWindows(*window.MDIClient()))
        if (!window->isMinimized())
            tiled.push_back(window);
    const QSize area = window.MDIClient()->viewport()->size();
    const int count = int(tiled.size());
    for (int i = 0; i < count; ++i) {
        QMdiSubWindow* window = tiled[size_t(i)];
        // A maximised window goes back to normal first, so that the geometry set below is that of
        // an ordinary window.
        if (window->isMaximized())
            window->showNormal();
        if (aOrientation == Qt::Horizontal) {
            // Each edge is computed from the whole height, so rounding leaves no gap: three
            // windows in 100 pixels start at 0, 33 and 66 and are 33, 33 and 34 high. With no
            // windows the loop does not run, so nothing is divided by zero.
            const int top = area.height() * i / count;
            window->setGeometry(0, top, area.width(), area.height() * (i + 1) / count - top);
        } else {
            const int left = area.width() * i / count;
            window->setGeometry(left, 0, area.width() * (i + 1) / count - left, area.height());
        }
    }
}

void TMainWindowMenu::ArrangeIcons()
{
    // Minimised windows in a row along the bottom, from the left.
    const QSize area = window.MDIClient()->viewport()->size();
    int left = 0;
    for (QMdiSubWindow* window : ShownWindows(*window.MDIClient())) {
        if (!window->isMinimized())
            continue;
        // The bottom edges line up even when the heights differ, and each window starts where the
        // previous one ends.
        window->move(left, area.height() - window->height());
        left += window->width();
    }
}

void TMainWindowMenu::MnuWindowMinimizeClick()
{
    for (QMdiSubWindow* window : ShownWindows(*window.MDIClient()))
        window->showMinimized();
}

void TMainWindowMenu::RequestDefaultView() { defaultViewRequest = true; }

void TMainWindowMenu::ApplyDefaultView()
{
    QWidget& form = window.Window();
    // Only a width below the minimum is corrected; a maximised window keeps its size.
    if (!form.isMaximized() && form.width() < form.minimumWidth())
        form.resize(form.minimumWidth(), form.height());
    const QList<int> sizes = toolDockSplitter.sizes();
    const int total = sizes.value(0) + sizes.value(1);
    // The dock gets its fixed height and the document area the rest: a total of 600 gives 450 and
    // 150. With a total under 150 the first share stays at 0 instead of going negative.
    toolDockSplitter.setSizes({std::max(0, total - DefaultToolDockHeight), DefaultToolDockHeight});
    StoreToolDockHeight(DefaultToolDockHeight);
}

void TMainWindowMenu::StoreToolDockHeight(int aHeight)
{
    if (!WriteToolDockHeight(aHeight))
        ShowSettingsNotWritten(&window.Window(), window.Window().windowTitle(), ConfigFileName());
}

void TMainWindowMenu::TmrCheckTimer()
{
    if (startupComplete()) {
        // A request waits here until the start is complete, and several made meanwhile count as
        // one. The flag is lowered before the work, so a tick that arrives during it does not
        // start it again.
        if (std::exchange(arrangeIconsRequest, false))
            ArrangeIcons();
        if (std::exchange(defaultViewRequest, false))
            ApplyDefaultView();
    }
    // Not tied to the start being complete: the entries and the maximised state are followed from
    // the first tick.
    windowList->UpdateWindowMenu();
    windowList->TrackMDIChildState();
}
