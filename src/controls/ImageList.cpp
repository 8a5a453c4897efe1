#include "controls/ImageList.h"

TImageList::TImageList(QObject* owner) : QObject(owner) {}

QImage TImageList::Image(int index) const { return index >= 0 && index < images.size() ? images[index] : QImage(); }

void TImageList::Add(const QImage& image) { images.append(image); }

void TImageList::Clear() { images.clear(); }

QImage MaskTransparentColor(const QImage& image)
{
    if (image.isNull())
        return image;
    QImage masked = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = masked.pixel(0, masked.height() - 1);
    for (int y = 0; y < masked.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(masked.scanLine(y));
        for (int x = 0; x < masked.width(); ++x)
            if (line[x] == key)
                line[x] = qRgba(0, 0, 0, 0);
    }
    return masked;
}
