/*
 * Paints the tool-bar button as a flat face with a frame that appears under the mouse or while
 * pressed. Brightness-scaled shades of the button's colour supply border and gradient, so a new
 * colour restyles each state.
 */
#include "controls/VclxToolBarButton.h"

#include "controls/VclxButtonUtils.h"

#include <QPainter>

TVclxToolBarButton::TVclxToolBarButton(QWidget* aOwner) : TVclxGlyphLayoutButton(aOwner)
{
    SetColor(palette().color(QPalette::Button));
    UpdateFocusPolicy();
}

void TVclxToolBarButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width(), h = height();
    const bool enabled = isEnabled();
    const QColor face = Color();
    const bool pressed = PressedLook(downShowing);
    const bool hot = MouseInside();
    const auto shade = [&face](float aFactor) { return ScaleColorBrightness(face, aFactor); };
    const QColor border = shade(enabled ? 0.6f : 0.8f);
    QColor top, bottom;
    // A disabled button gets equal ends, so its gradient comes out as one even tone.
    if (!enabled) {
        top = bottom = shade(1.2f);
    } else if (!pressed) {
        top = shade(1.4f);
        bottom = shade(1.1f);
    } else if (hot) {
        top = shade(0.9f);
        bottom = shade(1.5f);
    } else {
        top = shade(0.8f);
        bottom = shade(1.1f);
    }
    if (pressed || hot) {
        // The inset of 2 keeps the gradient off the frame: a button 24 wide is shaded over 20.
        DrawGradientLines(p, 2, 2, w - 4, h - 4, top, bottom, true);
        DrawVclxButtonFrame(p, w, h, face, border, top, bottom, Style().testFlag(bsRound), enabled, !parentBackground);
    } else if (!parentBackground) {
        p.fillRect(rect(), face);
    }
    DrawContent(p, border);
}
