/*
 * Fills, gradients and centred pictures for widgets that paint themselves. PaintGreyGradient goes
 * through PaintGradient, and StretchDrawCentered draws where StretchCenteredRect says.
 * FillImageRect differs from the others in writing straight into the image's memory, which ties it
 * to one pixel layout.
 */
#include "controls/DrawingRoutines.h"

#include "foundation/ArvCfg.h"

#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

void PaintGreyGradient(QPainter& aCanvas, int aWidth, int aHeight, int aTopGrey, int aBottomGrey)
{
    // A single line is left unpainted here, whereas PaintGradient would fill it with the first
    // colour.
    if (aHeight > 1)
        PaintGradient(aCanvas, aWidth, aHeight, QColor(aTopGrey, aTopGrey, aTopGrey),
                      QColor(aBottomGrey, aBottomGrey, aBottomGrey), true);
}

void PaintGradient(QPainter& aCanvas, int aWidth, int aHeight, const QColor& aFirstColor, const QColor& aLastColor,
                   bool aVertical)
{
    if (aWidth < 1 || aHeight < 1)
        return;
    const int lines = aVertical ? aHeight : aWidth;
    // One line has no second end to run to: it takes the first colour.
    if (lines == 1) {
        aCanvas.fillRect(0, 0, aWidth, aHeight, aFirstColor);
        return;
    }
    // Anchored on the centres of the first and the last line, so those two take the two
    // colours exactly and line i the share i / (lines - 1).
    const double last = lines - 0.5;
    // With 5 lines the gradient runs from 0.5 to 4.5, so the middle line, centred on 2.5, gets the
    // even mix.
    QLinearGradient g = aVertical ? QLinearGradient(0, 0.5, 0, last) : QLinearGradient(0.5, 0, last, 0);
    g.setColorAt(0, aFirstColor);
    g.setColorAt(1, aLastColor);
    aCanvas.fillRect(0, 0, aWidth, aHeight, g);
}

void FillImageRect(QImage& aImage, const QRect& aRect, QRgb aColor)
{
    // The rows are written as 32-bit QRgb values below; any other depth would put the pixels in
    // the wrong place.
    Q_ASSERT(aImage.depth() == 32);
    // Clipping comes first because the raw writes below have no bounds check of their own.
    const QRect fill = aRect & aImage.rect();
    if (fill.isEmpty())
        return;
    const QRgb pixel = aColor | 0xff000000u;
    for (int y = fill.top(); y <= fill.bottom(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(aImage.scanLine(y));
        // right() is the last column inside, while std::fill stops before its end pointer, hence
        // the + 1.
        std::fill(line + fill.left(), line + fill.right() + 1, pixel);
    }
}

QRect StretchCenteredRect(const QRect& aRect, const QSize& aBitmapSize, bool aAllowShrink, bool aAllowEnlarge)
{
    if (aBitmapSize.isEmpty())
        return {};
    // The larger ratio covers the rectangle and lets the other axis stick out. A 100 x 100 bitmap
    // on a 200 x 100 rectangle at 0,0 gets scale 2 and lands at 0,-50 with size 200 x 200. Without
    // enlarging it stays 100 x 100 at 50,0 and the sides remain uncovered. With both flags false
    // the scale is exactly 1.
    double scale = std::max(double(aRect.width()) / aBitmapSize.width(), double(aRect.height()) / aBitmapSize.height());
    if (!aAllowShrink)
        scale = std::max(scale, 1.0);
    if (!aAllowEnlarge)
        scale = std::min(scale, 1.0);
    const int w = int(std::lrint(aBitmapSize.width() * scale));
    const int h = int(std::lrint(aBitmapSize.height() * scale));
    return {aRect.left() + aRect.width() / 2 - w / 2, aRect.top() + aRect.height() / 2 - h / 2, w, h};
}

QRect StretchDrawCentered(QPainter& aCanvas, const QRect& aRect, const QImage& aBitmap, bool aAllowShrink,
                          bool aAllowEnlarge)
{
    const QRect drawn = StretchCenteredRect(aRect, aBitmap.size(), aAllowShrink, aAllowEnlarge);
    if (!drawn.isEmpty())
        aCanvas.drawImage(drawn, aBitmap);
    return drawn;
}

void ShowProgramPicture(QLabel* aLabel, const std::string& aSuffix)
{
    // The three parts are joined as they are, so any separator has to come from them.
    const QString file = QString::fromStdString(GetProgramFolder() + GetProgramBaseName() + aSuffix);
    if (QFileInfo::exists(file))
        aLabel->setPixmap(QPixmap(file));
    else
        aLabel->hide();
}

QImage PaintedGlyph(int aSize, const std::function<void(QPainter&)>& aDraw)
{
    QImage image(aSize, aSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.5));
    // Runs before the function returns, so aDraw may refer to the caller's local variables.
    aDraw(p);
    return image;
}
