// The tray icon of a program hidden from the desktop.
#include "mainwindow/MainForm.h"

#include "mainwindow/ShowAllWindows.h"

#include <QApplication>
#include <QSystemTrayIcon>

void TMainForm::HideToTray()
{
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        AddTrayIcon();
        if (trayIcon->isVisible()) {
            ShowAllWindows(false);
            return;
        }
        RemoveTrayIcon();   // a tray that is announced but does not take the icon
    }
    // Without a tray there would be no way back to hidden windows: the window is only minimised
    // (a quiet start's window when it is placed).
    if (startupComplete)
        showMinimized();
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
        BringToFront();
    });
    trayIcon->show();
}

void TMainForm::BringToFront()
{
    RemoveTrayIcon();
    ShowAllWindows(true);
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void TMainForm::RemoveTrayIcon()
{
    if (!trayIcon)
        return;
    trayIcon->hide();
    trayIcon->deleteLater();   // it may be the sender of the click being answered
    trayIcon = nullptr;
}
