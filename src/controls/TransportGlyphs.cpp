/*
 * Draws each transport picture as smooth shapes on a transparent square. All places derive from
 * the asked size through a margin, an inner box and a bar width; each case combines rectangles,
 * ellipses, arcs and triangles from these and changes the shared brush or pen only for another
 * colour or an outline.
 */
#include "controls/TransportGlyphs.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// A triangle pointing right (or left) inside the box.
QPainterPath Triangle(const QRectF& aBox, bool aLeft)
{
    QPainterPath path;
    if (aLeft) {
        path.moveTo(aBox.right(), aBox.top());
        path.lineTo(aBox.left(), aBox.center().y());
        path.lineTo(aBox.right(), aBox.bottom());
    } else {
        path.moveTo(aBox.left(), aBox.top());
        path.lineTo(aBox.right(), aBox.center().y());
        path.lineTo(aBox.left(), aBox.bottom());
    }
    path.closeSubpath();
    return path;
}

}   // namespace

QImage TransportGlyph(TTransportGlyph aGlyph, int aSize)
{
    QImage image(aSize, aSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 40, 60));
    const double s = aSize, m = s * 0.2, h = s - 2 * m;
    // At size 18 the margin is 3.6, the inner box 10.8 and the bar 2.16; the limit of 2 takes
    // effect at sizes up to 16.
    const double bar = std::max(2.0, s * 0.12);
    switch (aGlyph) {
    case TTransportGlyph::Play:
        p.setBrush(QColor(20, 120, 40));
        p.drawPath(Triangle(QRectF(m * 1.2, m, h * 0.9, h), false));
        break;
    case TTransportGlyph::Stop:
        p.drawRect(QRectF(m, m, h, h));
        break;
    case TTransportGlyph::Rewind:
        p.drawRect(QRectF(m, m, bar, h));
        p.drawPath(Triangle(QRectF(m + bar, m, h - bar, h), true));
        break;
    case TTransportGlyph::EndPos:
        p.drawPath(Triangle(QRectF(m, m, h - bar, h), false));
        p.drawRect(QRectF(s - m - bar, m, bar, h));
        break;
    case TTransportGlyph::Backward:
        p.drawPath(Triangle(QRectF(m, m, h / 2, h), true));
        p.drawPath(Triangle(QRectF(m + h / 2, m, h / 2, h), true));
        break;
    case TTransportGlyph::Forward:
        p.drawPath(Triangle(QRectF(m, m, h / 2, h), false));
        p.drawPath(Triangle(QRectF(m + h / 2, m, h / 2, h), false));
        break;
    case TTransportGlyph::Loop: {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(30, 40, 60), bar, Qt::SolidLine, Qt::RoundCap));
        const QRectF ring(m, m, h, h);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock:
        // the arc starts at 40 degrees and runs 300, leaving a gap of 60 at the right.
        p.drawArc(ring, 40 * 16, 300 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 40, 60));
        // 0.77 and 0.64 are about the cosine and sine of 40 degrees, so the arrow head sits where
        // the arc starts; y grows downwards, hence the minus.
        const QPointF tip(ring.center().x() + h / 2 * 0.77, ring.center().y() - h / 2 * 0.64);
        p.drawPath(Triangle(QRectF(tip.x() - bar * 1.5, tip.y() - bar * 2.2, bar * 3, bar * 2.2), false));
        break;
    }
    case TTransportGlyph::Record:
        p.setBrush(QColor(200, 30, 30));
        p.drawEllipse(QRectF(m, m, h, h));
        break;
    case TTransportGlyph::Pause:
        p.drawRect(QRectF(m + h * 0.1, m, h * 0.3, h));
        p.drawRect(QRectF(m + h * 0.6, m, h * 0.3, h));
        break;
    // All four bars stand on the bottom of the box: with h = 10.8 they are 2.7, 5.4, 8.1 and 10.8
    // high.
    case TTransportGlyph::RecordLevel:
        // Rising bars of a level meter.
        for (int i = 0; i < 4; ++i)
            p.drawRect(QRectF(m + i * h / 4, m + h * (0.75 - i * 0.25), h / 5, h * (0.25 + i * 0.25)));
        break;
    }
    return image;
}
