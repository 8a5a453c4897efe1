/*
 * Does the colour arithmetic for the drawn controls. Brightness is scaled by a trip through HSV
 * and back, two colours are blended component by component, and gradients are painted one line at
 * a time. The converters pass hue as a fraction of a turn, and values too bright for a component
 * are capped only on the way back to RGB.
 */
#include "controls/VclxButtonUtils.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
// At most 255, then to the nearest integer with halves to even.
int ToComponent(double x) { return int(std::nearbyint(std::min(x, 255.0))); }
}   // namespace

void RGBToHSV(int aR, int aG, int aB, float& aV, float& aS, float& aH)
{
    const int max = std::max({aR, aG, aB});
    const int min = std::min({aR, aG, aB});
    aV = float(max) / 255.0f;
    aS = max > 0 ? float(max - min) / float(max) : 0.0f;
    // Grey and black leave here, so d below is never zero; they have no hue and get 0.
    if (aS <= 0) {
        aH = 0;
        return;
    }
    const double d = max - min;
    const double rc = (max - aR) / d, gc = (max - aG) / d, bc = (max - aB) / d;
    double h;
    if (aR == max)
        h = bc - gc;
    else if (aG == max)
        h = 2 + rc - bc;
    else
        h = 4 + gc - rc;
    // Sixths of a turn become a fraction. Reds leaning to blue come out negative and wrap round:
    // (255, 0, 128) gives about -0.5, then -0.084, then 0.916.
    h /= 6;
    if (h < 0)
        h += 1;
    aH = float(h);
}

void HSVToRGB(int& aR, int& aG, int& aB, float aV, float aS, float aH)
{
    if (aS == 0) {
        aR = aG = aB = ToComponent(double(aV) * 255);
        return;
    }
    // Whole turns are dropped, so a hue of 0 or more gives an i of 0 to 5: 0.25 makes s6 = 1.5, i
    // = 1 and f = 0.5.
    const double s6 = (double(aH) - std::trunc(double(aH))) * 6;
    const int i = int(std::trunc(s6));
    const double f = s6 - i;
    // The added 0.5 before the rounding keeps the shades this program has always drawn.
    const double p = double(aV) * (1 - double(aS)) * 255 + 0.5;
    const double q = double(aV) * (1 - double(aS) * f) * 255 + 0.5;
    const double t = double(aV) * (1 - double(aS) * (1 - f)) * 255 + 0.5;
    const double v = double(aV) * 255 + 0.5;
    double r = 0, g = 0, b = 0;
    switch (i) {
    case 0:
        r = v;
        g = t;
        b = p;
        break;
    case 1:
        r = q;
        g = v;
        b = p;
        break;
    case 2:
        r = p;
        g = v;
        b = t;
        break;
    case 3:
        r = p;
        g = q;
        b = v;
        break;
    case 4:
        r = t;
        g = p;
        b = v;
        break;
    case 5:
        r = v;
        g = p;
        b = q;
        break;
    default:
        break;
    }
    aR = ToComponent(r);
    aG = ToComponent(g);
    aB = ToComponent(b);
}

QColor ScaleColorBrightness(const QColor& aColor, float aFactor)
{
    float v, s, h;
    RGBToHSV(aColor.red(), aColor.green(), aColor.blue(), v, s, h);
    int r, g, b;
    // V may pass 1 here. Each component is then capped on its own, which can shift the hue: (200,
    // 100, 50) times 1.5 ends near (255, 150, 75).
    HSVToRGB(r, g, b, v * aFactor, s, h);
    return QColor(r, g, b);
}

QColor BlendColors(const QColor& aColor1, const QColor& aColor2, float aWeight)
{
    const auto mix = [aWeight](int c1, int c2) {
        // The weight must stay within 0 .. 1, as nothing is clamped here; 0.25 with 200 and 100
        // gives 50 + 75 = 125.
        const float x = aWeight * float(c1) + (1.0f - aWeight) * float(c2);
        return int(std::nearbyint(x));
    };
    return QColor(mix(aColor1.red(), aColor2.red()), mix(aColor1.green(), aColor2.green()),
                  mix(aColor1.blue(), aColor2.blue()));
}

void DrawGradientLines(QPainter& aCanvas, int x, int y, int aWidth, int aHeight, const QColor& aFirstColor,
                       const QColor& aLastColor, bool aHorizontal)
{
    const int n = aHorizontal ? aHeight : aWidth;
    if (n < 1)
        return;
    const auto step = [n](int k, int aFirst, int aLast) {
        // Dividing by n - 1 lets the last line reach the last colour exactly; a single line takes
        // the first. Five lines from 0 to 255 run 0, 64, 128, 191, 255.
        const double f = n > 1 ? double(k) / (n - 1) : 0.0;
        return int(std::nearbyint(f * (aLast - aFirst))) + aFirst;
    };
    for (int k = 0; k < n; ++k) {
        const QColor c(step(k, aFirstColor.red(), aLastColor.red()), step(k, aFirstColor.green(), aLastColor.green()),
                       step(k, aFirstColor.blue(), aLastColor.blue()));
        if (aHorizontal)
            aCanvas.fillRect(x, y + k, aWidth, 1, c);
        else
            aCanvas.fillRect(x + k, y, 1, aHeight, c);
    }
}
