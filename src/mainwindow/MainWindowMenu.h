#pragma once
// The Window menu over the document windows: close all, cascade, tile, arrange the icons, minimise
// all, and the list of the windows; and the view requests (the icons arranged, the default view)
// that the housekeeping timer carries out once the start is complete.
#include <QObject>

#include <functional>

class QMenuBar;
class QSplitter;
class TMainWindowLink;
class TMainWindowList;

class TMainWindowMenu : public QObject {
public:
    // ToolDockSplitter holds the document area above the tool dock.
    TMainWindowMenu(TMainWindowLink& aWindow, QSplitter& aToolDockSplitter, std::function<bool()> aStartupComplete);

    void Build(QMenuBar* aMainMenu);
    void RequestDefaultView();
    // The tool dock's height for the next start.
    void StoreToolDockHeight(int aHeight);
    // From the housekeeping timer: the requests carried out, the list following the windows.
    void TmrCheckTimer();

private:
    void MnuWindowCloseAllClick();
    // Horizontal: one above the other.
    void TileDocumentWindows(Qt::Orientation aOrientation);
    void ArrangeIcons();
    void MnuWindowMinimizeClick();
    void ApplyDefaultView();

    TMainWindowLink& window;
    QSplitter& toolDockSplitter;
    std::function<bool()> startupComplete;
    TMainWindowList* windowList = nullptr;
    bool arrangeIconsRequest = false;
    bool defaultViewRequest = false;
};
