#include "controls/VclxButtonUtils.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
// At most 255, then to the nearest integer with halves to even.
int ToComponent(double x) { return int(std::nearbyint(std::min(x, 255.0))); }
}   // namespace

void RGBToHSV(int R, int G, int B, float& V, float& S, float& H)
{
    const int max = std::max({R, G, B});
    const int min = std::min({R, G, B});
    V = float(max) / 255.0f;
    S = max > 0 ? float(max - min) / float(max) : 0.0f;
    if (S <= 0) {
        H = 0;
        return;
    }
    const double d = max - min;
    const double rc = (max - R) / d, gc = (max - G) / d, bc = (max - B) / d;
    double h;
    if (R == max)
        h = bc - gc;
    else if (G == max)
        h = 2 + rc - bc;
    else
        h = 4 + gc - rc;
    h /= 6;
    if (h < 0)
        h += 1;
    H = float(h);
}

void HSVToRGB(int& R, int& G, int& B, float V, float S, float H)
{
    if (S == 0) {
        R = G = B = ToComponent(double(V) * 255);
        return;
    }
    const double s6 = (double(H) - std::trunc(double(H))) * 6;
    const int i = int(std::trunc(s6));
    const double f = s6 - i;
    // The added 0.5 before the rounding keeps the shades this program has always drawn.
    const double p = double(V) * (1 - double(S)) * 255 + 0.5;
    const double q = double(V) * (1 - double(S) * f) * 255 + 0.5;
    const double t = double(V) * (1 - double(S) * (1 - f)) * 255 + 0.5;
    const double v = double(V) * 255 + 0.5;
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
    R = ToComponent(r);
    G = ToComponent(g);
    B = ToComponent(b);
}

QColor ScaleColorBrightness(const QColor& color, float factor)
{
    float v, s, h;
    RGBToHSV(color.red(), color.green(), color.blue(), v, s, h);
    int r, g, b;
    HSVToRGB(r, g, b, v * factor, s, h);
    return QColor(r, g, b);
}

QColor BlendColors(const QColor& color1, const QColor& color2, float weight)
{
    const auto mix = [weight](int c1, int c2) {
        const float x = weight * float(c1) + (1.0f - weight) * float(c2);
        return int(std::nearbyint(x));
    };
    return QColor(mix(color1.red(), color2.red()), mix(color1.green(), color2.green()),
                  mix(color1.blue(), color2.blue()));
}

void DrawGradientLines(QPainter& canvas, int x, int y, int width, int height, const QColor& firstColor,
                       const QColor& lastColor, bool horizontal)
{
    const int n = horizontal ? height : width;
    if (n < 1)
        return;
    const auto step = [n](int k, int first, int last) {
        const double f = n > 1 ? double(k) / (n - 1) : 0.0;
        return int(std::nearbyint(f * (last - first))) + first;
    };
    for (int k = 0; k < n; ++k) {
        const QColor c(step(k, firstColor.red(), lastColor.red()), step(k, firstColor.green(), lastColor.green()),
                       step(k, firstColor.blue(), lastColor.blue()));
        if (horizontal)
            canvas.fillRect(x, y + k, width, 1, c);
        else
            canvas.fillRect(x + k, y, 1, height, c);
    }
}
