#pragma once
#include <QImage>

#include <functional>
#include <memory>
#include <vector>

class QPainter;

// A drawing surface of the wave views: an image, and possibly a window that shows it. The
// painter and the peaks view manager draw into the image; Changed tells the window which part
// to show again.
class TCanvas {
public:
    TCanvas() = default;
    explicit TCanvas(QSize aSize);
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    QImage& Image() { return image; }
    const QImage& Image() const { return image; }
    // A new size keeps what fits of the old picture; grown parts are filled with fill.
    void Resize(QSize aSize, const QColor& aFill);
    void Changed(const QRect& aArea) const;
    void SetOnChanged(std::function<void(const QRect&)> aEvent) { onChanged = std::move(aEvent); }

private:
    QImage image;
    std::function<void(const QRect&)> onChanged;
};

// One painter per canvas for the length of one paint: views that share a canvas share its
// painter, since an image takes only one painter at a time.
class TCanvasPainters {
public:
    TCanvasPainters();
    ~TCanvasPainters();
    TCanvasPainters(const TCanvasPainters&) = delete;
    TCanvasPainters& operator=(const TCanvasPainters&) = delete;

    // None for no canvas or an empty image.
    QPainter* For(TCanvas* aCanvas);

private:
    struct TEntry {
        TCanvas* Canvas;
        std::unique_ptr<QPainter> Painter;
    };
    std::vector<TEntry> entries;
};
