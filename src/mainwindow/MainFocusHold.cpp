#include "mainwindow/MainFocusHold.h"

#include <QApplication>
#include <QWidget>

namespace {

constexpr int FocusHoldTicks = 5;   // counted on every other housekeeping tick

bool IsTimeTrackBarOf(const QWidget* aWidget, const QWidget& aWindow)
{
    return aWidget && aWidget->objectName() == QLatin1String("TimeTrackBar") && aWidget->window() == &aWindow;
}

}   // namespace

TMainFocusHold::TMainFocusHold(QWidget& aWindow, QWidget* aBody)
    : QObject(&aWindow), window(aWindow), focusDummy(new QWidget(aBody))
{
    focusDummy->setObjectName("FocusDummy");
    focusDummy->setFocusPolicy(Qt::StrongFocus);
    focusDummy->setGeometry(0, -100, 1, 1);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* aNow) {
        if (IsTimeTrackBarOf(aNow, window))
            hold = FocusHoldTicks;
    });
    // Leaving the window leaves the track bar too.
    connect(qApp, &QApplication::applicationStateChanged, this, [this](Qt::ApplicationState aState) {
        if (aState != Qt::ApplicationActive)
            Release();
    });
}

void TMainFocusHold::CountDown()
{
    tick = !tick;
    if (tick && hold > 0 && --hold == 0)
        Release();
}

void TMainFocusHold::TakeFocusFrom(const QWidget& aLeaving)
{
    // Left to itself, the focus would pass on to the next control in the window, which may be in
    // another document's window and would make that document the current one.
    if (aLeaving.isAncestorOf(QApplication::focusWidget()))
        focusDummy->setFocus();
}

void TMainFocusHold::FocusWindow() { focusDummy->setFocus(); }

void TMainFocusHold::Release()
{
    hold = 0;
    if (IsTimeTrackBarOf(QApplication::focusWidget(), window))
        focusDummy->setFocus();
}
