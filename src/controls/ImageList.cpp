/*
 * Keeps images by index, and makes one colour of a picture transparent.
 */
#include "controls/ImageList.h"

TImageList::TImageList(QObject* aOwner) : QObject(aOwner) {}

// An index out of range gives a null image.
QImage TImageList::Image(int aIndex) const { return aIndex >= 0 && aIndex < images.size() ? images[aIndex] : QImage(); }

void TImageList::Add(const QImage& aImage) { images.append(aImage); }

void TImageList::Clear() { images.clear(); }

QImage MaskTransparentColor(const QImage& aImage)
{
    if (aImage.isNull())
        return aImage;
    QImage masked = aImage.convertToFormat(QImage::Format_ARGB32);
    // The bottom left pixel sets the colour to clear. It is read before the loop, which clears
    // that pixel too.
    const QRgb key = masked.pixel(0, masked.height() - 1);
    for (int y = 0; y < masked.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(masked.scanLine(y));
        for (int x = 0; x < masked.width(); ++x)
            if (line[x] == key)
                line[x] = qRgba(0, 0, 0, 0);
    }
    return masked;
}
