#pragma once
#include <QColor>

class QPainter;

// Shades of the program's own controls: colours lightened or darkened along their HSV value,
// mixed with one another and run as line-by-line gradients. Reals become integers with halves
// to the even neighbour, so shades stay the same from one build to the next.

// H in 0 <= H < 1 (a full turn), S and V in 0 .. 1.
void RGBToHSV(int aR, int aG, int aB, float& aV, float& aS, float& aH);
// Components above 255 saturate at 255.
void HSVToRGB(int& aR, int& aG, int& aB, float aV, float aS, float aH);

// The colour with its HSV value multiplied by factor.
QColor ScaleColorBrightness(const QColor& aColor, float aFactor);
// Per component round(weight * color1 + (1 - weight) * color2).
QColor BlendColors(const QColor& aColor1, const QColor& aColor2, float aWeight);
// One-pixel lines from firstColor to lastColor: rows when horizontal, else columns.
void DrawGradientLines(QPainter& aCanvas, int x, int y, int aWidth, int aHeight, const QColor& aFirstColor,
                       const QColor& aLastColor, bool aHorizontal);
