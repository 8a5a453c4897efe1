/*
 * Paints a button from one picture per state. CurrentState chooses the state from enablement,
 * press, pointer and focus, and paintEvent draws its picture, or a plain framed box where the
 * state has none, then the dotted focus rectangle and the caption. The masked pixmap is cached for
 * a single state, so a changed picture must reset maskedState.
 */
#include "controls/VclxGlyphButton.h"

#include "controls/VclxButton.h"
#include "controls/VclxButtonUtils.h"

#include <QPainter>

TVclxGlyphButton::TVclxGlyphButton(QWidget* aOwner) : TVclxCustomButton(aOwner)
{
    SetStyle(bsHover);
    UpdateFocusPolicy();
}

const QImage& TVclxGlyphButton::StateGlyph(TGlyphState aState)
{
    // Filling the slot makes Present true, so CurrentState may pick this state from now on and the
    // framed box is no longer drawn for it.
    if (!glyphs[aState])
        glyphs[aState].emplace();
    return *glyphs[aState];
}

void TVclxGlyphButton::SetStateGlyph(TGlyphState aState, const QImage& aValue)
{
    glyphs[aState] = aValue;
    // Without this the next paint in the same state would still show the old picture's masked
    // copy.
    maskedState = -1;
    update();
}

void TVclxGlyphButton::SetFocusStyle(TVclxGlyphButtonFocusStyle aValue)
{
    Change(focusStyle, aValue);
    UpdateFocusPolicy();
}

TVclxGlyphButton::TGlyphState TVclxGlyphButton::CurrentState() const
{
    if (!isEnabled())
        return gsDisabled;
    const bool focused = hasFocus() && focusStyle != TVclxGlyphButtonFocusStyle::bfNone;
    if (PressedLook(true)) {
        if (MouseInside() && Present(gsHoverDown))
            return gsHoverDown;
        if (focused && Present(gsFocusDown))
            return gsFocusDown;
        // Returned even without a picture, as gsDisabled is; the paint then falls back to the
        // framed box.
        return gsDown;
    }
    if (MouseInside() && Present(gsHover))
        return gsHover;
    if (focused && Present(gsFocus))
        return gsFocus;
    return gsNormal;
}

void TVclxGlyphButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width(), h = height();
    const TGlyphState state = CurrentState();
    if (state != maskedState) {
        maskedState = state;
        maskedGlyph = Present(state) && !glyphs[state]->isNull()
                          ? QPixmap::fromImage(MaskTransparentColor(*glyphs[state]))
                          : QPixmap();
    }
    if (Present(state)) {
        if (transparent)
            p.drawPixmap(0, 0, maskedGlyph);
        else
            p.drawImage(0, 0, *glyphs[state]);
    } else {
        p.fillRect(rect(), Color());
        p.setPen(ScaleColorBrightness(Color(), 0.8f));
        p.drawRect(0, 0, w - 1, h - 1);
    }
    const bool dotFocus =
        focusStyle == TVclxGlyphButtonFocusStyle::bfDot || focusStyle == TVclxGlyphButtonFocusStyle::bfDotGlyph;
    if (hasFocus() && dotFocus)
        DrawDottedFocusRect(p, 2, 2, w - 2, h - 2);
    const QString caption = text();
    if (caption.isEmpty())
        return;
    // The caption is centred in and clipped to this area: 80 wide with a 30 wide text gives x = 2
    // + 38 - 15 = 25.
    const QRect area(2, 2, w - 4, h - 4);
    const QSize t = fontMetrics().size(Qt::TextSingleLine, caption);
    const int x = area.left() + area.width() / 2 - t.width() / 2;
    const int y = area.top() + area.height() / 2 - t.height() / 2;
    p.setClipRect(area);
    p.setPen(isEnabled() ? palette().color(QPalette::ButtonText) : QColor(128, 128, 128));
    p.drawText(QRect(x, y, t.width(), t.height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption);
}
