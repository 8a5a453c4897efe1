/*
 * Paints the small button pictures with QPainter and builds the square tool buttons that carry
 * them. A picture starts as a transparent image, and its measures are fractions of the side, so
 * one drawing serves different sizes. The helpers leave their own pen and brush set on the
 * painter, so a case that draws more after them inherits whatever it does not set again.
 */
#include "waveview/WavSubEditorGlyphs.h"

#include "controls/VclxToolBarButton.h"

#include <QPainter>
#include <QPolygonF>

namespace {

const QColor Ink(30, 40, 60);

// A magnifier with a sign inside: '+', '-', or none.
void Magnifier(QPainter& p, double s, char aSign)
{
    // The lens spans 0.08 to 0.68 of the side, so its centre is at 0.38 and its rim crosses the
    // diagonal near 0.59, where the handle starts.
    const QRectF lens(s * 0.08, s * 0.08, s * 0.6, s * 0.6);
    p.setPen(QPen(Ink, s * 0.1));
    p.setBrush(QColor(230, 240, 255));
    p.drawEllipse(lens);
    p.drawLine(QPointF(s * 0.6, s * 0.6), QPointF(s * 0.92, s * 0.92));
    const QPointF c = lens.center();
    const double r = s * 0.16;
    p.setPen(QPen(Ink, s * 0.08));
    // A plus is the minus stroke with an upright one added, so both signs pass here.
    if (aSign == '+' || aSign == '-')
        p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
    if (aSign == '+')
        p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
}

// A bracket facing right (the start of a range) or left (its stop), with a flag.
void Bracket(QPainter& p, double s, bool aStart, const QColor& aFlag)
{
    const double x = aStart ? s * 0.3 : s * 0.7;
    p.setPen(QPen(Ink, s * 0.1));
    p.drawLine(QPointF(x, s * 0.1), QPointF(x, s * 0.9));
    // The flag points into the range: from 0.3 to 0.9 for a start, mirrored from 0.7 to 0.1 for a
    // stop.
    const double tip = aStart ? s * 0.9 : s * 0.1;
    p.setPen(Qt::NoPen);
    p.setBrush(aFlag);
    p.drawPolygon(QPolygonF({QPointF(x, s * 0.12), QPointF(tip, s * 0.3), QPointF(x, s * 0.48)}));
}

}   // namespace

QImage SubEditorGlyph(TSubEditorGlyph aGlyph, int aSize)
{
    QImage image(aSize, aSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before anything is painted.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = aSize;
    switch (aGlyph) {
    case TSubEditorGlyph::ZoomOutFull:
        Magnifier(p, s, ' ');
        p.setPen(QPen(Ink, s * 0.06));
        // The brush is still the pale blue of the lens and fills the box, which is centred on 0.38
        // like the lens.
        p.drawRect(QRectF(s * 0.22, s * 0.28, s * 0.32, s * 0.2));
        break;
    case TSubEditorGlyph::ZoomInSelection:
        Magnifier(p, s, ' ');
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 255));
        p.drawRect(QRectF(s * 0.28, s * 0.22, s * 0.2, s * 0.32));
        break;
    case TSubEditorGlyph::ZoomOut:
        Magnifier(p, s, '-');
        break;
    case TSubEditorGlyph::ZoomIn:
        Magnifier(p, s, '+');
        break;
    case TSubEditorGlyph::AlignTop:
    case TSubEditorGlyph::AlignBottom: {
        const bool top = aGlyph == TSubEditorGlyph::AlignTop;
        p.setPen(Qt::NoPen);
        p.setBrush(Ink);
        p.drawRect(QRectF(s * 0.1, top ? s * 0.1 : s * 0.78, s * 0.8, s * 0.12));
        // The arrow points where a click moves the bar.
        const double from = top ? s * 0.35 : s * 0.65, to = top ? s * 0.85 : s * 0.15;
        p.drawPolygon(QPolygonF({QPointF(s * 0.25, from), QPointF(s * 0.75, from), QPointF(s * 0.5, to)}));
        break;
    }
    case TSubEditorGlyph::CenterCursor:
        p.setPen(QPen(Ink, s * 0.08));
        // No brush has been set, so this stays an outline.
        p.drawRect(QRectF(s * 0.1, s * 0.2, s * 0.8, s * 0.6));
        p.setPen(QPen(QColor(200, 0, 0), s * 0.12));
        p.drawLine(QPointF(s * 0.5, s * 0.1), QPointF(s * 0.5, s * 0.9));
        break;
    case TSubEditorGlyph::Colors: {
        const QColor colors[] = {QColor(220, 0, 0), QColor(0, 170, 0), QColor(0, 0, 230), QColor(240, 200, 0)};
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 4; ++i) {
            p.setBrush(colors[i]);
            // i % 2 picks the column and i / 2 the row: i = 3 starts at 0.52 both ways, leaving a
            // gap of 0.04 between the squares.
            p.drawRect(QRectF(s * (0.1 + 0.42 * (i % 2)), s * (0.1 + 0.42 * (i / 2)), s * 0.38, s * 0.38));
        }
        break;
    }
    case TSubEditorGlyph::MarkStart:
        Bracket(p, s, true, QColor(0, 150, 0));
        break;
    case TSubEditorGlyph::MarkStop:
        Bracket(p, s, false, QColor(200, 0, 0));
        break;
    case TSubEditorGlyph::Grid:
        p.setPen(QPen(Ink, s * 0.06));
        for (int i = 1; i < 4; ++i) {
            p.drawLine(QPointF(s * 0.25 * i, s * 0.1), QPointF(s * 0.25 * i, s * 0.9));
            p.drawLine(QPointF(s * 0.1, s * 0.25 * i), QPointF(s * 0.9, s * 0.25 * i));
        }
        break;
    }
    return image;
}

TVclxToolBarButton* AddSubEditorButton(QWidget* aParent, const char* aName, const QImage& aGlyph, const char* aHint)
{
    auto* button = new TVclxToolBarButton(aParent);
    button->setObjectName(aName);
    if (!aGlyph.isNull())
        button->SetGlyph(aGlyph);
    if (aHint)
        button->setToolTip(QString::fromUtf8(aHint));
    button->setFixedSize(SubEditorButtonSize, SubEditorButtonSize);
    return button;
}
