#pragma once
// The Window menu's list of document windows: the first nine by number, the active one ticked,
// and an entry that picks any of them from a list when there are more.
#include <QObject>
#include <QPointer>

#include <array>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QWidget;

class TMainWindowList : public QObject {
    Q_OBJECT
public:
    TMainWindowList(QWidget& aWindow, QMdiArea& aMDIClient);

    // Appends the separator, the nine entries and the picker to the menu.
    void Build(QMenu* aMenu);
    // From the housekeeping timer: the entries follow the windows.
    void UpdateWindowMenu();
    // From the housekeeping timer: whether the active document window is maximised goes into the
    // settings when it changes, so the next start opens documents the same way.
    void TrackMDIChildState();

private:
    void Activate(QMdiSubWindow* aChild);
    void MnuWindowMdiChildSelectClick();

    QWidget& window;
    QMdiArea& mdiClient;
    QAction* separator = nullptr;
    std::array<QAction*, 9> children{};
    std::array<QPointer<QMdiSubWindow>, 9> childWindows;   // the window each entry shows
    QAction* select = nullptr;
    // What the entries show now: the number of windows and the active one.
    int shownCount = -1;
    QPointer<QMdiSubWindow> shownActive;
    bool childMaximized = false;   // as the settings say
};
