/*
 * Paints a push button with a gradient face, a border, hover and focus marks, and a glyph beside,
 * above or below its caption. The button's paintEvent picks colours from its state and draws from
 * the face outwards and upwards, with the content last. The glyph comes from the button's own
 * image or from an image list; setters mark the cached pixmap stale, and the next paint rebuilds
 * it through ShownGlyph.
 */
#include "controls/VclxButton.h"

#include "controls/VclxButtonUtils.h"

#include <QPainter>
#include <QStyleOption>

#include <algorithm>

namespace {
void Pixel(QPainter& p, int x, int y, const QColor& c) { p.fillRect(x, y, 1, 1, c); }
// Both ends included.
void HLine(QPainter& p, int x1, int x2, int y, const QColor& c)
{
    // Tiny buttons can produce reversed ends; such a line is skipped.
    if (x2 >= x1)
        p.fillRect(x1, y, x2 - x1 + 1, 1, c);
}
void VLine(QPainter& p, int x, int y1, int y2, const QColor& c)
{
    if (y2 >= y1)
        p.fillRect(x, y1, 1, y2 - y1 + 1, c);
}
// Start of a run of size pixels centred over span pixels from origin.
int Centred(int aSpan, int aSize, int aOrigin) { return (aSpan - aSize + 1) / 2 + aOrigin; }
}   // namespace

// Draws the border one pixel inside the edge. With aOuterPixels the outermost ring is drawn as
// well, as a light and a dark line around the border; without it that ring is left untouched.
void DrawVclxButtonFrame(QPainter& p, int w, int h, const QColor& aBehind, const QColor& aBorder, const QColor& aTop,
                         const QColor& aBottom, bool aRound, bool aEnabled, bool aOuterPixels)
{
    // Corner pixels get the background first, so the light and dark lines further down can cover
    // the ones they need.
    if (aOuterPixels) {
        const int corners[][2] = {{0, 0},     {1, 0},     {0, 1},         {w - 1, 0},     {w - 2, 0},
                                  {w - 1, 1}, {w - 1, 2}, {w - 1, h - 1}, {w - 1, h - 2}, {w - 2, h - 1},
                                  {0, h - 1}, {0, h - 2}, {1, h - 1},     {2, h - 1}};
        for (const auto& c : corners)
            Pixel(p, c[0], c[1], aBehind);
    }
    if (aRound) {
        // The straight runs stop 4 pixels short of the corners, columns 4 to 70 at a width of 75.
        // The blended pixels below round off the rest.
        HLine(p, 4, w - 5, 1, aBorder);
        HLine(p, 4, w - 5, h - 2, aBorder);
        VLine(p, 1, 4, h - 5, aBorder);
        VLine(p, w - 2, 4, h - 5, aBorder);
        struct TBlend {
            QColor Color;
            int Points[8][2];
            // Shorter point lists are filled up with zeros, so without the count the pixel at 0, 0
            // would be painted too.
            int Count;
        };
        const TBlend blends[] = {
            {BlendColors(aBorder, aBehind, 0.8f),
             {{3, 1}, {1, 3}, {w - 4, 1}, {w - 2, 3}, {3, h - 2}, {1, h - 4}, {w - 4, h - 2}, {w - 2, h - 4}},
             8},
            {BlendColors(aBorder, aBehind, 0.5f),
             {{1, 2}, {2, 1}, {w - 2, 2}, {w - 3, 1}, {1, h - 3}, {2, h - 2}, {w - 2, h - 3}, {w - 3, h - 2}},
             8},
            {BlendColors(aTop, aBorder, 0.5f), {{2, 2}, {w - 3, 2}}, 2},
            {BlendColors(aBottom, aBorder, 0.5f), {{2, h - 3}, {w - 3, h - 3}}, 2},
            {BlendColors(aTop, aBorder, 0.8f), {{2, 3}, {3, 2}, {w - 3, 3}, {w - 4, 2}}, 4},
            {BlendColors(aBottom, aBorder, 0.8f), {{2, h - 4}, {3, h - 3}, {w - 3, h - 4}, {w - 4, h - 3}}, 4},
        };
        for (const auto& b : blends)
            for (int i = 0; i < b.Count; ++i)
                Pixel(p, b.Points[i][0], b.Points[i][1], b.Color);
    } else {
        HLine(p, 1, w - 2, 1, aBorder);
        HLine(p, 1, w - 2, h - 2, aBorder);
        VLine(p, 1, 1, h - 2, aBorder);
        VLine(p, w - 2, 1, h - 2, aBorder);
    }
    if (!aOuterPixels)
        return;
    // When disabled, both lines take the background colour and the ring disappears.
    const QColor light = aEnabled ? BlendColors(aBehind, aBorder, 0.9f) : aBehind;
    const QColor dark = aEnabled ? ScaleColorBrightness(aBehind, 1.3f) : aBehind;
    if (aRound) {
        HLine(p, 2, w - 3, 0, light);
        VLine(p, 0, 2, h - 3, light);
        Pixel(p, 1, 1, light);
        Pixel(p, w - 2, 1, light);
        Pixel(p, 1, h - 2, light);
        HLine(p, 3, w - 3, h - 1, dark);
        VLine(p, w - 1, 3, h - 3, dark);
        Pixel(p, w - 2, h - 2, dark);
    } else {
        HLine(p, 0, w - 1, 0, light);
        VLine(p, 0, 0, h - 1, light);
        Pixel(p, 1, 0, light);
        Pixel(p, w - 1, 1, light);
        Pixel(p, 1, h - 1, light);
        HLine(p, 2, w - 1, h - 1, dark);
        VLine(p, w - 1, 2, h - 1, dark);
    }
}

// Right and bottom are excluded. An empty rectangle draws nothing.
void DrawDottedFocusRect(QPainter& p, int aLeft, int aTop, int aRight, int aBottom)
{
    if (aRight <= aLeft || aBottom <= aTop)
        return;
    p.save();
    // Inverts what is already there, so the dots show on light and dark faces alike and the black
    // passed to fillRect has no effect.
    p.setCompositionMode(QPainter::RasterOp_NotDestination);
    const auto dot = [&p](int x, int y) {
        // Taking the parity from both coordinates keeps the dots alternating around the corners.
        if ((x + y) % 2 == 0)
            p.fillRect(x, y, 1, 1, Qt::black);
    };
    for (int x = aLeft; x < aRight; ++x) {
        dot(x, aTop);
        if (aBottom - 1 > aTop)
            dot(x, aBottom - 1);
    }
    // Leaves out the corner rows already done above: inverting a pixel twice would make its dot
    // vanish.
    for (int y = aTop + 1; y < aBottom - 1; ++y) {
        dot(aLeft, y);
        if (aRight - 1 > aLeft)
            dot(aRight - 1, y);
    }
    p.restore();
}

TVclxGlyphLayoutButton::TVclxGlyphLayoutButton(QWidget* aOwner) : TVclxCustomButton(aOwner) {}

const QImage& TVclxGlyphLayoutButton::Glyph()
{
    if (!glyph)
        glyph.emplace();
    return *glyph;
}

void TVclxGlyphLayoutButton::SetGlyph(const QImage& aValue)
{
    glyph = aValue;
    // A strip of square pictures tells its own count: 64 by 16 gives 4, and larger counts are
    // limited to 4. Other proportions keep the count set before. The null test also prevents a
    // division by zero.
    if (!aValue.isNull() && aValue.width() % aValue.height() == 0)
        numGlyphs = std::clamp(aValue.width() / aValue.height(), 1, 4);
    GlyphChanged();
}

void TVclxGlyphLayoutButton::SetNumGlyphs(int aValue)
{
    aValue = std::clamp(aValue, 1, 4);
    if (aValue == numGlyphs)
        return;
    numGlyphs = aValue;
    GlyphChanged();
}

void TVclxGlyphLayoutButton::SetLayout(TButtonLayout aValue) { Change(layout, aValue); }

void TVclxGlyphLayoutButton::SetImages(TImageList* aValue)
{
    // The base class has to take the new list before the glyph is marked stale and the size asked
    // for again.
    TVclxCustomButton::SetImages(aValue);
    GlyphChanged();
}

void TVclxGlyphLayoutButton::SetImageIndex(int aValue)
{
    TVclxCustomButton::SetImageIndex(aValue);
    GlyphChanged();
}

void TVclxGlyphLayoutButton::GlyphChanged()
{
    shownGlyphStale = true;
    // The size hint depends on the glyph, so layouts must ask for it again.
    updateGeometry();
    update();
}

QImage TVclxGlyphLayoutButton::GlyphSource(int& aCount) const
{
    aCount = 1;
    // An image set on the button, even an empty one, goes before the image list. Only such an
    // image is a strip; a picture from the list counts as one.
    if (glyph) {
        aCount = numGlyphs;
        return *glyph;
    }
    if (Images() && ImageIndex() >= 0 && ImageIndex() < Images()->Count())
        return Images()->Image(ImageIndex());
    return QImage();
}

const QPixmap& TVclxGlyphLayoutButton::ShownGlyph()
{
    if (!shownGlyphStale)
        return shownGlyph;
    shownGlyphStale = false;
    int count;
    const QImage source = GlyphSource(count);
    // Only the first picture of the strip is shown. Masking runs on the whole strip, before the
    // cut.
    shownGlyph =
        source.isNull()
            ? QPixmap()
            : QPixmap::fromImage(MaskTransparentColor(source).copy(0, 0, source.width() / count, source.height()));
    return shownGlyph;
}

QSize TVclxGlyphLayoutButton::sizeHint() const
{
    const QString caption = text();
    const QSize t = caption.isEmpty() ? QSize() : fontMetrics().size(Qt::TextShowMnemonic, caption);
    int count;
    // Reads the source directly, as filling the pixmap cache is not possible in a const method.
    const QImage source = GlyphSource(count);
    const QSize g = source.isNull() ? QSize() : QSize(source.width() / count, source.height());
    const int gap = !t.isEmpty() && !g.isEmpty() ? 2 : 0;
    const bool beside = layout == TButtonLayout::blGlyphLeft || layout == TButtonLayout::blGlyphRight;
    const QSize content = beside ? QSize(t.width() + gap + g.width(), std::max(t.height(), g.height()))
                                 : QSize(std::max(t.width(), g.width()), t.height() + gap + g.height());
    // Caption 60 by 13 with a 16 by 16 glyph beside it: 60 + 2 + 16 + 12 gives 90 wide, and 16 +
    // 10 gives 26 high. Nothing goes below 75 by 25.
    return QSize(std::max(75, content.width() + 12), std::max(25, content.height() + 10));
}

void TVclxGlyphLayoutButton::DrawContent(QPainter& p, const QColor& aDisabledText)
{
    const int areaLeft = 4, areaTop = 4, areaRight = width() - 4, areaBottom = height() - 4;
    const int aw = areaRight - areaLeft, ah = areaBottom - areaTop;
    const QString caption = text();
    const QSize t = caption.isEmpty() ? QSize(0, 0) : fontMetrics().size(Qt::TextShowMnemonic, caption);
    const QPixmap& g = ShownGlyph();
    const int gw = g.width(), gh = g.height();
    const bool hasGlyph = !g.isNull();

    int gx = 0, gy = 0, tx = 0, ty = 0, textRight = areaRight;
    if (!hasGlyph) {
        tx = Centred(aw, t.width(), areaLeft);
        ty = Centred(ah, t.height(), areaTop);
    } else if (caption.isEmpty()) {
        gx = Centred(aw, gw, areaLeft);
        gy = Centred(ah, gh, areaTop);
    } else {
        switch (layout) {
        case TButtonLayout::blGlyphLeft:
            // Glyph, gap and caption are centred as one block. At a button width of 75 the area is
            // 67; with a glyph of 16 and a caption of 30 the glyph starts at 14 and the text at
            // 32.
            gx = (aw - t.width() - gw - 1) / 2 + areaLeft;
            tx = gx + gw + 2;
            break;
        case TButtonLayout::blGlyphRight:
            tx = (aw - t.width() - gw - 1) / 2 + areaLeft;
            gx = tx + t.width() + 2;
            // Ends the text rectangle at the glyph, so that the caption is not drawn across it.
            textRight = gx;
            break;
        case TButtonLayout::blGlyphTop:
            gy = (ah - t.height() - gh - 1) / 2 + areaTop;
            ty = gy + gh + 2;
            break;
        case TButtonLayout::blGlyphBottom:
            ty = (ah - t.height() - gh - 1) / 2 + areaTop;
            gy = ty + t.height() + 2;
            break;
        }
        // The switch sets only the axis along which the two are stacked; the other axis centres
        // each on its own.
        if (layout == TButtonLayout::blGlyphLeft || layout == TButtonLayout::blGlyphRight) {
            gy = Centred(ah, gh, areaTop);
            ty = Centred(ah, t.height(), areaTop);
        } else {
            gx = Centred(aw, gw, areaLeft);
            tx = Centred(aw, t.width(), areaLeft);
        }
    }

    if (hasGlyph) {
        if (isEnabled()) {
            p.drawPixmap(gx, gy, g);
        } else {
            // The widget style generates the greyed picture, so no separate disabled glyph is
            // taken from the strip.
            QStyleOption option;
            option.initFrom(this);
            p.drawPixmap(gx, gy, style()->generatedIconPixmap(QIcon::Disabled, g, &option));
        }
    }
    if (!caption.isEmpty()) {
        p.setPen(isEnabled() ? palette().color(QPalette::ButtonText) : aDisabledText);
        p.drawText(QRect(tx, ty, textRight - tx, areaBottom - ty), Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic,
                   caption);
    }
}

TVclxButton::TVclxButton(QWidget* aOwner) : TVclxGlyphLayoutButton(aOwner) { UpdateFocusPolicy(); }

void TVclxButton::SetFocusStyle(TVclxButtonFocusStyle aValue)
{
    Change(focusStyle, aValue);
    UpdateFocusPolicy();
}

void TVclxButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width(), h = height();
    const bool enabled = isEnabled();
    const QColor behind = palette().color(QPalette::Window);
    const QColor face = Color();
    const QColor border = enabled ? borderColor : ScaleColorBrightness(behind, 0.8f);
    QColor top = colorHi, bottom = face;
    if (!enabled) {
        // Equal ends turn the gradient into a flat face.
        top = bottom = ScaleColorBrightness(behind, 1.2f);
    } else if (PressedLook(true)) {
        // Pressing turns the gradient round, with the face colour now on top, and darkens both
        // ends.
        top = ScaleColorBrightness(face, 0.9f);
        bottom = ScaleColorBrightness(colorHi, 0.9f);
    }
    DrawGradientLines(p, 2, 2, w - 4, h - 4, top, bottom, true);
    // Must follow the gradient, since the rounded corners repaint some of its pixels.
    DrawVclxButtonFrame(p, w, h, behind, border, top, bottom, Style().testFlag(bsRound), enabled, true);

    const bool focused = hasFocus();
    const bool colorFocus =
        focusStyle == TVclxButtonFocusStyle::bfColor || focusStyle == TVclxButtonFocusStyle::bfDotColor;
    const bool dotFocus = focusStyle == TVclxButtonFocusStyle::bfDot || focusStyle == TVclxButtonFocusStyle::bfDotColor;
    // Stays invalid when no frame is wanted. Hover goes before focus when both apply.
    QColor frame;
    // A disabled button keeps a flat face even under the mouse.
    if (MouseInside() && Style().testFlag(bsHover) && enabled)
        frame = hoverColor;
    else if (focused && colorFocus)
        frame = focusColor;
    if (frame.isValid()) {
        // Two pixels thick on each side. The lines start at 3, which leaves the blended corner
        // pixels of the border visible.
        for (int y : {2, 3, h - 3, h - 4})
            HLine(p, 3, w - 4, y, frame);
        for (int x : {2, 3, w - 3, w - 4})
            VLine(p, x, 3, h - 5, frame);
    }
    // Comes after the coloured frame, because the dots invert whatever lies beneath them.
    if (focused && dotFocus)
        DrawDottedFocusRect(p, 3, 3, w - 3, h - 3);
    // The border colour doubles as the caption colour of a disabled button, where it is a shade of
    // the background.
    DrawContent(p, border);
}
