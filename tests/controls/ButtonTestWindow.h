#pragma once
#include "support/Patience.h"

#include <QColor>
#include <QCursor>
#include <QTest>
#include <QWidget>

#include <string>

// Colours compare as "#rrggbb", which a failing check prints readably.
inline std::string Hex(const QColor& c) { return c.name().toStdString(); }

// A window of a known colour for the buttons of a test; pixels are read as the window shows them.
class TButtonTestWindow : public QWidget {
public:
    static inline const QColor Behind{212, 208, 200};

    TButtonTestWindow(int aWidth, int aHeight)
    {
        QPalette colours = palette();
        colours.setColor(QPalette::Window, Behind);
        colours.setColor(QPalette::ButtonText, Qt::black);
        setPalette(colours);
        setAutoFillBackground(true);
        resize(aWidth, aHeight);
    }
    // Shows the window away from wherever an earlier test left the mouse, so no button starts
    // out hovered; false when it does not become active.
    bool ShowActive()
    {
        move(0, QCursor::pos().y() < 300 ? 320 : 0);
        show();
        return QTest::qWaitForWindowActive(this, PatienceMs);
    }
    std::string PixelAt(const QWidget* aChild, int x, int y)
    {
        return Hex(grab().toImage().pixelColor(aChild->pos() + QPoint(x, y)));
    }
};
