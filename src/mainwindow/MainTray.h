#pragma once
// The tray icon of a program hidden from the desktop; where the desktop has no tray, a small
// button in the corner of the screen, on top of the other windows, stands in for it. Either
// brings the program back.
#include <QObject>

#include <functional>

class QSystemTrayIcon;
class QToolButton;
class QWidget;

class TMainTray : public QObject {
public:
    // StartupComplete: a stand-in button is shown only once the window was placed. The tray is a
    // member of the window, not its child.
    TMainTray(QWidget& aWindow, std::function<bool()> aStartupComplete);

    // Every window of the program goes into the tray.
    void HideToTray();
    void RemoveTrayIcon();
    // Out of the tray or the minimised state, in front of the other windows (a second start
    // of the program asks for it).
    void BringToFront();

private:
    void AddTrayIcon();
    void AddTrayStandIn();

    QWidget& window;
    std::function<bool()> startupComplete;
    QSystemTrayIcon* trayIcon = nullptr;
    QToolButton* trayStandIn = nullptr;
};
