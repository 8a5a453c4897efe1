#include "controls/DrawingRoutines.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

void PaintGreyGradient(QPainter& canvas, int width, int height, int topGrey, int bottomGrey)
{
    if (height > 1)
        PaintGradient(canvas, width, height, QColor(topGrey, topGrey, topGrey),
                      QColor(bottomGrey, bottomGrey, bottomGrey), true);
}

void PaintGradient(QPainter& canvas, int width, int height, const QColor& firstColor, const QColor& lastColor,
                   bool vertical)
{
    if (width < 1 || height < 1)
        return;
    const int lines = vertical ? height : width;
    // One line has no second end to run to: it takes the first colour.
    if (lines == 1) {
        canvas.fillRect(0, 0, width, height, firstColor);
        return;
    }
    // Anchored on the centres of the first and the last line, so those two take the two
    // colours exactly and line i the share i / (lines - 1).
    const double last = lines - 0.5;
    QLinearGradient g = vertical ? QLinearGradient(0, 0.5, 0, last) : QLinearGradient(0.5, 0, last, 0);
    g.setColorAt(0, firstColor);
    g.setColorAt(1, lastColor);
    canvas.fillRect(0, 0, width, height, g);
}

QRect StretchCenteredRect(const QRect& rect, const QSize& bitmapSize, bool allowShrink, bool allowEnlarge)
{
    if (bitmapSize.isEmpty())
        return {};
    double scale = std::max(double(rect.width()) / bitmapSize.width(), double(rect.height()) / bitmapSize.height());
    if (!allowShrink)
        scale = std::max(scale, 1.0);
    if (!allowEnlarge)
        scale = std::min(scale, 1.0);
    const int w = int(std::lrint(bitmapSize.width() * scale));
    const int h = int(std::lrint(bitmapSize.height() * scale));
    return {rect.left() + rect.width() / 2 - w / 2, rect.top() + rect.height() / 2 - h / 2, w, h};
}

QRect StretchDrawCentered(QPainter& canvas, const QRect& rect, const QImage& bitmap, bool allowShrink,
                          bool allowEnlarge)
{
    const QRect drawn = StretchCenteredRect(rect, bitmap.size(), allowShrink, allowEnlarge);
    if (!drawn.isEmpty())
        canvas.drawImage(drawn, bitmap);
    return drawn;
}
