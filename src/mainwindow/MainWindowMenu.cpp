// The Window menu over the document windows, and the view requests that the housekeeping timer
// carries out once the start is complete.
#include "mainwindow/MainForm.h"

#include "controls/SettingsNotWritten.h"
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

std::vector<QMdiSubWindow*> ShownWindows(const QMdiArea& aArea)
{
    std::vector<QMdiSubWindow*> shown;
    for (QMdiSubWindow* window : aArea.subWindowList())
        if (window->isVisible())
            shown.push_back(window);
    return shown;
}

}   // namespace

void TMainForm::BuildWindowMenu(QMenuBar* aMainMenu)
{
    QMenu* menu = AddMenu(aMainMenu, "MnuWindow");
    connect(AddItem(menu, "MnuWindowCloseAll", "MnuWindowCloseAll"), &QAction::triggered, this,
            &TMainForm::MnuWindowCloseAllClick);
    menu->addSeparator();
    connect(AddItem(menu, "MnuWindowCascade", "MnuWindowCascade"), &QAction::triggered, mdiClient,
            &QMdiArea::cascadeSubWindows);
    connect(AddItem(menu, "MnuWindowHTile", "MnuWindowHTile"), &QAction::triggered, this,
            [this] { TileDocumentWindows(Qt::Horizontal); });
    connect(AddItem(menu, "MnuWindowVTile", "MnuWindowVTile"), &QAction::triggered, this,
            [this] { TileDocumentWindows(Qt::Vertical); });
    connect(AddItem(menu, "MnuWindowArrange", "MnuWindowArrange"), &QAction::triggered, this,
            &TMainForm::RequestArrangeIcons);
    connect(AddItem(menu, "MnuWindowMinimize", "MnuWindowMinimize"), &QAction::triggered, this,
            &TMainForm::MnuWindowMinimizeClick);
    windowList = new TMainWindowList(*this, *mdiClient);
    windowList->Build(menu);
    aMainMenu->addMenu(menu);
}

void TMainForm::MnuWindowCloseAllClick()
{
    // A window that stays open (an editor whose question was cancelled) ends the round.
    for (std::vector<QMdiSubWindow*> shown = ShownWindows(*mdiClient); !shown.empty();) {
        shown.front()->close();
        QApplication::processEvents();
        const size_t before = shown.size();
        shown = ShownWindows(*mdiClient);
        if (shown.size() == before)
            break;
    }
    UpdateInfoTexts();
    UpdateControlStates(controlsEnabled);
}

void TMainForm::TileDocumentWindows(Qt::Orientation aOrientation)
{
    // The document area tiles in one pattern of its own: both directions are laid out here.
    std::vector<QMdiSubWindow*> tiled;
    for (QMdiSubWindow* window : ShownWindows(*mdiClient))
        if (!window->isMinimized())
            tiled.push_back(window);
    const QSize area = mdiClient->viewport()->size();
    const int count = int(tiled.size());
    for (int i = 0; i < count; ++i) {
        QMdiSubWindow* window = tiled[size_t(i)];
        if (window->isMaximized())
            window->showNormal();
        if (aOrientation == Qt::Horizontal) {
            const int top = area.height() * i / count;
            window->setGeometry(0, top, area.width(), area.height() * (i + 1) / count - top);
        } else {
            const int left = area.width() * i / count;
            window->setGeometry(left, 0, area.width() * (i + 1) / count - left, area.height());
        }
    }
}

void TMainForm::ArrangeIcons()
{
    // Minimised windows in a row along the bottom, from the left.
    const QSize area = mdiClient->viewport()->size();
    int left = 0;
    for (QMdiSubWindow* window : ShownWindows(*mdiClient)) {
        if (!window->isMinimized())
            continue;
        window->move(left, area.height() - window->height());
        left += window->width();
    }
}

void TMainForm::MnuWindowMinimizeClick()
{
    for (QMdiSubWindow* window : ShownWindows(*mdiClient))
        window->showMinimized();
}

void TMainForm::RequestArrangeIcons() { arrangeIconsRequest = true; }

void TMainForm::RequestDefaultView() { defaultViewRequest = 1; }

void TMainForm::ApplyDefaultView()
{
    if (!isMaximized() && width() < minimumWidth())
        resize(minimumWidth(), height());
    const QList<int> sizes = toolDockSplitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    toolDockSplitter->setSizes({std::max(0, total - DefaultToolDockHeight), DefaultToolDockHeight});
    StoreToolDockHeight(DefaultToolDockHeight);
}

void TMainForm::StoreToolDockHeight(int aHeight)
{
    if (!WriteToolDockHeight(aHeight))
        ShowSettingsNotWritten(this, windowTitle(), ConfigFileName());
}

void TMainForm::RunViewRequests()
{
    if (!startupComplete)
        return;
    if (std::exchange(arrangeIconsRequest, false))
        ArrangeIcons();
    if (defaultViewRequest > 0) {
        defaultViewRequest = 0;
        ApplyDefaultView();
    }
}
