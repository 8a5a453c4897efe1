// The focus hold of the time track bar: a user who clicks it may use its keys for a few seconds,
// after which the keys go back to the window (Space plays, the arrows seek). The forms of the
// effects panel hand the keys back to the window as they go.
#include "mainwindow/MainForm.h"

#include <QApplication>

namespace {

constexpr int FocusHoldTicks = 5;   // counted on every other housekeeping tick

}   // namespace

void TMainForm::WatchFocusHold()
{
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* aNow) {
        if (aNow && aNow->objectName() == QLatin1String("TimeTrackBar") && aNow->window() == this)
            focusHold = FocusHoldTicks;
    });
    // Leaving the window leaves the track bar too.
    connect(qApp, &QApplication::applicationStateChanged, this, [this](Qt::ApplicationState aState) {
        if (aState != Qt::ApplicationActive)
            ReleaseFocusHold();
    });
}

void TMainForm::CountDownFocusHold()
{
    focusHoldTick = !focusHoldTick;
    if (focusHoldTick && focusHold > 0 && --focusHold == 0)
        ReleaseFocusHold();
}

void TMainForm::TakeFocusFrom(const QWidget& aLeaving)
{
    // Left to itself, the focus would pass on to the next control in the window, which may be in
    // another document's window and would make that document the current one.
    if (aLeaving.isAncestorOf(QApplication::focusWidget()))
        focusDummy->setFocus();
}

void TMainForm::ReleaseFocusHold()
{
    focusHold = 0;
    if (const QWidget* focused = QApplication::focusWidget();
        focused && focused->objectName() == QLatin1String("TimeTrackBar") && focused->window() == this)
        focusDummy->setFocus();
}
