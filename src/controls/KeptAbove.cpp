/*
 * Brings a window's stay-on-top flag into line with a visible companion's and returns early when
 * they already agree, since setting the flag would hide a shown window for nothing.
 */
#include "controls/KeptAbove.h"

#include <QWidget>

void OpenAboveKept(QWidget& aWindow, const QWidget* aKeptAbove)
{
    const bool above =
        aKeptAbove && aKeptAbove->isVisible() && aKeptAbove->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    if (aWindow.windowFlags().testFlag(Qt::WindowStaysOnTopHint) == above)
        return;
    // New flags take the window off the screen.
    const bool shown = aWindow.isVisible();
    aWindow.setWindowFlag(Qt::WindowStaysOnTopHint, above);
    if (shown) {
        aWindow.show();
        aWindow.raise();
        aWindow.activateWindow();
    }
}
