#include "mainwindow/MainTray.h"

#include "controls/WindowOnScreen.h"
#include "foundation/ArvCfg.h"
#include "mainwindow/ShowAllWindows.h"

#include <QApplication>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QToolButton>

#include <utility>

TMainTray::TMainTray(QWidget& aWindow, std::function<bool()> aStartupComplete)
    : window(aWindow), startupComplete(std::move(aStartupComplete))
{
}

void TMainTray::HideToTray()
{
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        AddTrayIcon();
        if (trayIcon->isVisible()) {
            ShowAllWindows(false);
            return;
        }
        RemoveTrayIcon();   // a tray that is announced but does not take the icon
    }
    // Without a tray there would be no way back to hidden windows but for the button that stands
    // in for the icon (a quiet start's window is minimised when it is placed).
    if (!startupComplete())
        return;
    AddTrayStandIn();
    ShowAllWindows(false);
    trayStandIn->show();
    trayStandIn->raise();
}

void TMainTray::AddTrayStandIn()
{
    if (trayStandIn)
        return;
    trayStandIn = new QToolButton(&window);
    trayStandIn->setObjectName(QStringLiteral("TrayStandIn"));
    trayStandIn->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    trayStandIn->setIcon(QApplication::windowIcon());
    trayStandIn->setText(QString::fromStdString(ProductName()));
    trayStandIn->setToolTip(trayStandIn->text());
    trayStandIn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    trayStandIn->adjustSize();
    connect(trayStandIn, &QToolButton::clicked, this, &TMainTray::BringToFront);
    const QRect area = window.screen()->availableGeometry();
    trayStandIn->move(area.bottomRight() - QPoint(trayStandIn->width(), trayStandIn->height()));
    KeepWindowOnScreen(*trayStandIn);
}

void TMainTray::AddTrayIcon()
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

void TMainTray::BringToFront()
{
    RemoveTrayIcon();
    ShowAllWindows(true);
    if (window.isMinimized())
        window.showNormal();
    window.show();
    window.raise();
    window.activateWindow();
}

void TMainTray::RemoveTrayIcon()
{
    // Either may be the sender of the click being answered.
    if (trayIcon) {
        trayIcon->hide();
        trayIcon->deleteLater();
        trayIcon = nullptr;
    }
    if (trayStandIn) {
        trayStandIn->hide();
        trayStandIn->deleteLater();
        trayStandIn = nullptr;
    }
}
