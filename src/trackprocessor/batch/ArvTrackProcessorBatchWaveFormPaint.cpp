/*
 * Spreads the measured cells over the pixel columns, keeping the highest level per column, and
 * draws the columns mirrored about the middle line as one closed polygon.
 */
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormPaint.h"

#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormData.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

void PaintWaveFormOverview(QPainter& aCanvas, int aWidth, int aHeight, TTrackProcessorBatchWaveFormData& aData,
                           const QColor& aFill, const QColor& aOutline, const QColor& aBackground)
{
    // Held until the end, because the measuring thread can rewrite the cells meanwhile.
    const auto lock = aData.LockOverview();
    const std::vector<uint8_t>& cells = aData.Overview;
    const int64_t count = int64_t(cells.size());
    if (count < 2 || aWidth < 1)
        return;
    std::vector<QPoint>& points = aData.PolygonPoints;
    if (points.size() != size_t(2 * aWidth + 1))
        points.resize(size_t(2 * aWidth + 1));
    std::vector<int> halves(size_t(aWidth), 0);
    const int middle = aHeight / 2;
    for (int64_t i = 0; i < count; ++i) {
        // The columns the cell covers; at least the one it starts in when cells outnumber them.
        const int64_t first = aWidth * i / count;
        // 4 cells over 10 columns: cell 0 covers 0 .. 1, cell 1 covers 2 .. 4. With 10 cells over
        // 4 columns, cell 1 would end at -1 and is held at column 0.
        const int64_t last = std::max(first, aWidth * (i + 1) / count - 1);
        const int half = (int(cells[size_t(i)]) * middle) >> 8;
        for (int64_t x = first; x <= last && x < aWidth; ++x)
            halves[size_t(x)] = std::max(halves[size_t(x)], half);
    }
    for (int x = 0; x < aWidth; ++x) {
        points[size_t(x)] = QPoint(x, middle - halves[size_t(x)]);
        // The lower edge runs back from right to left, so the outline does not cross itself.
        points[size_t(2 * aWidth - 1 - x)] = QPoint(x, middle + halves[size_t(x)]);
    }
    points[size_t(2 * aWidth)] = points[0];
    if (aBackground.isValid())
        aCanvas.fillRect(0, 0, aWidth, aHeight, aBackground);
    aCanvas.setPen(QPen(aOutline, 1, Qt::SolidLine));
    aCanvas.setBrush(QBrush(aFill, Qt::SolidPattern));
    aCanvas.drawPolygon(points.data(), int(points.size()));
}
