// The tray icon of a program hidden from the desktop.
#include "mainwindow/MainForm.h"

#include "mainwindow/ShowAllWindows.h"

#include <QApplication>
#include <QSystemTrayIcon>

void TMainForm::HideToTray()
{
    // Without a tray there would be no way back to hidden windows: the window is only minimised
    // (a quiet start's window when it is placed).
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        if (startupComplete)
            showMinimized();
        return;
    }
    AddTrayIcon();
    ShowAllWindows(false);
}

void TMainForm::AddTrayIcon()
{
    if (trayIcon)
        return;
    trayIcon = new QSystemTrayIcon(QApplication::windowIcon(), this);
    trayIcon->setToolTip(QString::fromStdString(ProductName()));
    connect(trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason aReason) {
        if (aReason != QSystemTrayIcon::Trigger && aReason != QSystemTrayIcon::DoubleClick &&
            aReason != QSystemTrayIcon::Context)
            return;
        RemoveTrayIcon();
        ShowAllWindows(true);
        show();
        raise();
        activateWindow();
    });
    trayIcon->show();
}

void TMainForm::RemoveTrayIcon()
{
    if (!trayIcon)
        return;
    trayIcon->hide();
    trayIcon->deleteLater();   // it may be the sender of the click being answered
    trayIcon = nullptr;
}
