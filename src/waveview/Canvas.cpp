#include "waveview/Canvas.h"

#include <QPainter>

TCanvas::TCanvas(QSize size) : image(size, QImage::Format_RGB32) { image.fill(Qt::white); }

void TCanvas::Resize(QSize size, const QColor& fill)
{
    if (size == image.size())
        return;
    QImage resized(size, QImage::Format_RGB32);
    resized.fill(fill);
    if (!image.isNull() && !resized.isNull()) {
        QPainter p(&resized);
        p.drawImage(0, 0, image);
    }
    image = std::move(resized);
}

void TCanvas::Changed(const QRect& area) const
{
    if (onChanged && !area.isEmpty())
        onChanged(area);
}

TCanvasPainters::TCanvasPainters() = default;

TCanvasPainters::~TCanvasPainters() = default;

QPainter* TCanvasPainters::For(TCanvas* canvas)
{
    if (!canvas || canvas->Image().isNull())
        return nullptr;
    for (const TEntry& e : entries)
        if (e.Canvas == canvas)
            return e.Painter.get();
    auto painter = std::make_unique<QPainter>(&canvas->Image());
    entries.push_back({canvas, std::move(painter)});
    return entries.back().Painter.get();
}
