/*
 * Converts between curve levels and paint box pixels, both ways, and uses this for picking and
 * dragging points. Both axes span 90 dB, and levels are attenuations, so a larger input lies
 * further left and a larger output further down.
 */
#include "effects/dynamics/DynamicCurvePlot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr float PlotRange = 90.0f;
constexpr int HandleReach = 2;
constexpr float PointSpacing = 1.0f;

}   // namespace

TDynamicCurvePlot TDynamicCurvePlot::ForBox(int aWidth, int aHeight)
{
    TDynamicCurvePlot plot;
    // The margins are 20 on the left and 5 on the right, and 5 above and 20 below.
    plot.Width = aWidth - 25;
    plot.Height = aHeight - 25;
    return plot;
}

int TDynamicCurvePlot::XOfIn(float aLevel) const
{
    // With Width 180 and Left 20, level 45 falls at x = 110.
    return int(std::nearbyint((1.0f - aLevel / PlotRange) * float(Width) + float(Left)));
}

int TDynamicCurvePlot::YOfOut(float aLevel) const
{
    return int(std::nearbyint(float(Height) * aLevel / PlotRange + float(Top)));
}

float TDynamicCurvePlot::InOfX(int aX) const
{
    return Width > 0 ? (1.0f - float(aX - Left) / float(Width)) * PlotRange : 0.0f;
}

float TDynamicCurvePlot::OutOfY(int aY) const
{
    return Height > 0 ? float(aY - Top) / float(Height) * PlotRange : 0.0f;
}

int TDynamicCurvePlot::HitPoint(const TDynamicCurve& aCurve, int aX, int aY) const
{
    for (size_t i = 0; i < aCurve.size(); ++i)
        if (std::abs(XOfIn(aCurve[i].In) - aX) <= HandleReach && std::abs(YOfOut(aCurve[i].Out) - aY) <= HandleReach)
            return int(i);
    return -1;
}

void TDynamicCurvePlot::DragPoint(TDynamicCurve& aCurve, int aPoint, int aX, int aY) const
{
    const size_t p = size_t(aPoint);
    const size_t last = aCurve.size() - 1;
    // The end points have their x replaced before conversion, so they move only up and down.
    if (p == 0)
        aX = Left + Width;
    else if (p == last)
        aX = Left;
    aX = std::clamp(aX, Left, Left + Width);
    aY = std::clamp(aY, Top, Top + Height);
    TDynamicPoint& point = aCurve[p];
    point.In = std::clamp(InOfX(aX), 0.0f, PlotRange);
    point.Out = std::clamp(OutOfY(aY), 0.0f, PlotRange);
    // With neighbours at 20 and 40, a point dragged to 45 stops at 39, which keeps In strictly
    // rising.
    if (p < last && point.In > aCurve[p + 1].In - PointSpacing)
        point.In = aCurve[p + 1].In - PointSpacing;
    if (p > 0 && point.In < aCurve[p - 1].In + PointSpacing)
        point.In = aCurve[p - 1].In + PointSpacing;
}
