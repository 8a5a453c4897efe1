#include "controls/ActiveWindowKeeper.h"

#include <QApplication>
#include <QTimer>

TActiveWindowKeeper::TActiveWindowKeeper() : active(QApplication::activeWindow()) {}

TActiveWindowKeeper::~TActiveWindowKeeper()
{
    if (!active)
        return;
    // The window system tells of the closed window's lost activation after this: look once the
    // events waiting now are through.
    QWidget* window = active;
    QTimer::singleShot(0, window, [window] {
        if (window->isVisible() && !QApplication::activeWindow())
            window->activateWindow();
    });
}
