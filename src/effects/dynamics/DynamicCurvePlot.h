#pragma once
// The arithmetic of the dynamics window's curve editor: where levels lie in the paint box, which
// point a click catches and how a dragged point follows the mouse. Input levels run from 90 dB
// down at the left to full scale at the right, output levels from full scale at the top to 90 dB
// down at the bottom.
#include "effects/dynamics/DynamicCompressor.h"

struct TDynamicCurvePlot {
    // The curve area inside a paint box of Width x Height pixels.
    static TDynamicCurvePlot ForBox(int aWidth, int aHeight);
    // Nothing is drawn in a box this small or smaller in either direction.
    static constexpr int SmallestBox = 49;

    int Left = 20, Top = 5, Width = 0, Height = 0;

    int XOfIn(float aLevel) const;
    int YOfOut(float aLevel) const;
    float InOfX(int aX) const;
    float OutOfY(int aY) const;

    // The first point (0 .. 9) whose handle lies within 2 pixels of (X, Y) both ways; -1 for none.
    int HitPoint(const TDynamicCurve& aCurve, int aX, int aY) const;
    // Moves Point to the mouse at (X, Y), held inside the area: the first point stays at full
    // scale and the last at 90 dB, and the point keeps 1 dB from its neighbours' input levels.
    void DragPoint(TDynamicCurve& aCurve, int aPoint, int aX, int aY) const;
};
