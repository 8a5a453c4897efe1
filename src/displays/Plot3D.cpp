/*
 * Projects each point as it arrives and draws straight onto the painter, so size, zoom, rotation
 * and view point must be set before the points they should affect. Lines chain through the last
 * projected pixel, which is not projected again when the view changes; a new view therefore needs
 * a fresh MoveTo. Colours are kept here and handed to the painter whenever it or they change.
 */
#include "displays/Plot3D.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <QString>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Whole-number thousandths make angles a full turn apart give identical results: -90 becomes
// -90000, then 270000, which is 270 degrees.
double Radians(double aDegrees)
{
    const auto thousandths = static_cast<long long>(std::nearbyint(aDegrees * 1000));
    return double(((thousandths % 360000) + 360000) % 360000) / 1000 * std::numbers::pi / 180;
}

// Limited before the conversion, because a double outside the range of int has no defined result.
int Pixel(double aValue)
{
    const double limit = TPlot3D::FarAway;
    return int(std::nearbyint(std::clamp(aValue, -limit, limit)));
}

}   // namespace

void TPlot3D::SetCanvas(QPainter* aCanvas)
{
    canvas = aCanvas;
    ApplyColours();
}

void TPlot3D::SetPenColor(const QColor& aColor)
{
    penColor = aColor;
    ApplyColours();
}

void TPlot3D::SetFillColor(const QColor& aColor)
{
    fillColor = aColor;
    ApplyColours();
}

void TPlot3D::ApplyColours()
{
    // Colours set without a canvas wait in the fields until SetCanvas applies them.
    if (!canvas)
        return;
    canvas->setPen(penColor);
    canvas->setBrush(fillColor);
}

void TPlot3D::SetZoom(float aZoom)
{
    zoom = aZoom;
    Scales();
}

void TPlot3D::SetSize(int aWidth, int aHeight)
{
    width = aWidth;
    height = aHeight;
    centreX = width / 2;
    centreY = height / 2;
    Scales();
}

void TPlot3D::Scales()
{
    // Half the size, so at zoom 1 a point as far sideways as it is deep lands on the picture's
    // edge.
    sx = width * double(zoom) / 2;
    sy = double(zoom) * height / 2;
}

void TPlot3D::SetRotation(double aX, double aY, double aZ)
{
    const double x = Radians(aX), y = Radians(aY), z = Radians(aZ);
    cosX = std::cos(x);
    sinX = std::sin(x);
    cosY = std::cos(y);
    sinY = std::sin(y);
    cosZ = std::cos(z);
    sinZ = std::sin(z);
}

void TPlot3D::SetViewPoint(const TPoint3D& aPosition) { viewer = aPosition; }

QPoint TPlot3D::Project(const TPoint3D& aPoint) const
{
    // Taking the viewer off first makes the scene turn about the eye, not about its own origin.
    // The turns do not commute, so their order matters.
    double x = double(aPoint.x) - viewer.x, y = double(aPoint.y) - viewer.y, z = double(aPoint.z) - viewer.z;
    // Each turn adds its angle to the polar angle of a pair of coordinates: z turns (x, y),
    // y turns (z, x), x turns (y, z).
    double t = x * cosZ - y * sinZ;
    // Needs x from before this turn, which is why the new x waits in t.
    y = y * cosZ + x * sinZ;
    x = t;
    t = z * cosY - x * sinY;
    x = x * cosY + z * sinY;
    z = t;
    t = y * cosX - z * sinX;
    z = z * cosX + y * sinX;
    y = t;
    double u, v;
    // y is the depth by now. Dividing by zero or a negative depth would blow up or mirror the
    // point, so only its side is kept.
    if (y <= 0.001) {
        u = x >= 0 ? FarAway : -FarAway;
        v = z >= 0 ? FarAway : -FarAway;
    } else {
        u = x * sx / y;
        v = z * sy / y;
    }
    // Pixel rows grow downwards while z grows upwards, hence the minus.
    return {centreX + Pixel(u), centreY - Pixel(v)};
}

void TPlot3D::MoveTo(const TPoint3D& aPoint)
{
    pen = aPoint;
    penPixel = Project(aPoint);
}

void TPlot3D::LineTo(const TPoint3D& aPoint)
{
    // Copied before MoveTo overwrites it.
    const QPoint from = penPixel;
    MoveTo(aPoint);
    if (canvas)
        canvas->drawLine(from, penPixel);
}

void TPlot3D::TextOut(const TPoint3D& aPoint, const QString& aText, int aVAlign, int aHAlign)
{
    if (!canvas)
        return;
    QPoint at = Project(aPoint);
    const QFontMetrics metrics = canvas->fontMetrics();
    const int w = metrics.horizontalAdvance(aText), h = metrics.height();
    at.rx() -= aHAlign == 1 ? w : aHAlign == 2 ? w / 2 : 0;
    at.ry() -= aVAlign == 1 ? h : aVAlign == 2 ? h / 2 : 0;
    // drawText wants the baseline, which lies one ascent below the top.
    canvas->drawText(at.x(), at.y() + metrics.ascent(), aText);
}

void TPlot3D::CurveArea(std::span<const TPoint3D> aPoints, float aBaseY)
{
    if (!canvas || aPoints.empty())
        return;
    // Three extra corners: two on the base line and the first again to close the outline.
    QPolygon corners(int(aPoints.size()) + 3);
    int i = 0;
    for (const TPoint3D& p : aPoints)
        corners[i++] = Project(p);
    // Last x before first x, so that the outline runs round without crossing itself.
    corners[i++] = Project({aPoints.back().x, aBaseY, 0});
    corners[i++] = Project({aPoints.front().x, aBaseY, 0});
    corners[i] = corners[0];
    canvas->drawPolygon(corners);
}
