#pragma once
#include <QPoint>
#include <QRect>

class QWidget;

// Frame moved inside Area, and shrunk to it first where it is larger.
QRect FitFrameIntoArea(const QRect& aFrame, const QRect& aArea);

// Moves a top-level window, and shrinks it where it is larger, so that its whole frame lies in
// the work area of the screen it opens on (the screen under its centre, else its own). Every
// window that restores or chooses its place ends with this. A window system that tells the
// frame's size only once the window is up gets the window fitted again then.
void KeepWindowOnScreen(QWidget& aWindow);

// Moves a top-level window's top-left corner to TopLeft, then keeps it on its screen as above.
void PlaceWindowOnScreen(QWidget& aWindow, const QPoint& aTopLeft);
