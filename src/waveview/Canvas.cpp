/*
 * Keeps a drawing image that survives resizing, reports drawn areas through a callback, and hands
 * out a single painter per image while one paint lasts.
 */
#include "waveview/Canvas.h"

#include <QPainter>

TCanvas::TCanvas(QSize aSize) : image(aSize, QImage::Format_RGB32) { image.fill(Qt::white); }

void TCanvas::Resize(QSize aSize, const QColor& aFill)
{
    if (aSize == image.size())
        return;
    QImage resized(aSize, QImage::Format_RGB32);
    resized.fill(aFill);
    // An empty size gives a null image, which QPainter cannot open.
    if (!image.isNull() && !resized.isNull()) {
        QPainter p(&resized);
        p.drawImage(0, 0, image);
    }
    image = std::move(resized);
}

void TCanvas::Changed(const QRect& aArea) const
{
    if (onChanged && !aArea.isEmpty())
        onChanged(aArea);
}

TCanvasPainters::TCanvasPainters() = default;

TCanvasPainters::~TCanvasPainters() = default;

QPainter* TCanvasPainters::For(TCanvas* aCanvas)
{
    if (!aCanvas || aCanvas->Image().isNull())
        return nullptr;
    for (const TEntry& e : entries)
        if (e.Canvas == aCanvas)
            return e.Painter.get();
    auto painter = std::make_unique<QPainter>(&aCanvas->Image());
    // The painter lives on the heap, so pointers returned earlier stay valid when the vector
    // grows.
    entries.push_back({aCanvas, std::move(painter)});
    return entries.back().Painter.get();
}
