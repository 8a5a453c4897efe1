#pragma once
#include <QColor>

class QPainter;

// Shades of the program's own controls: colours lightened or darkened along their HSV value,
// mixed with one another and run as line-by-line gradients. Reals become integers with halves
// to the even neighbour, so shades stay the same from one build to the next.

// H in 0 <= H < 1 (a full turn), S and V in 0 .. 1.
void RGBToHSV(int R, int G, int B, float& V, float& S, float& H);
// Components above 255 saturate at 255.
void HSVToRGB(int& R, int& G, int& B, float V, float S, float H);

// The colour with its HSV value multiplied by factor.
QColor ScaleColorBrightness(const QColor& color, float factor);
// Per component round(weight * color1 + (1 - weight) * color2).
QColor BlendColors(const QColor& color1, const QColor& color2, float weight);
// One-pixel lines from firstColor to lastColor: rows when horizontal, else columns.
void DrawGradientLines(QPainter& canvas, int x, int y, int width, int height, const QColor& firstColor,
                       const QColor& lastColor, bool horizontal);
