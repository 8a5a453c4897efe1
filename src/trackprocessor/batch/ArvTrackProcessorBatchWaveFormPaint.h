#pragma once
// Paints a batch source file's overview as one filled outline, as far as its cells are measured;
// it never waits for the file.
#include <QColor>

class QPainter;
class TTrackProcessorBatchWaveFormData;

// Into the rectangle (0, 0, Width, Height) of Canvas. A Background that is not valid leaves what
// is there (the track ranges painted first). An overview of fewer than 2 cells paints nothing.
void PaintWaveFormOverview(QPainter& aCanvas, int aWidth, int aHeight, TTrackProcessorBatchWaveFormData& aData,
                           const QColor& aFill, const QColor& aOutline, const QColor& aBackground);
