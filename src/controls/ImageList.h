#pragma once
#include <QImage>
#include <QList>
#include <QObject>

// An ordered set of pictures that several controls share (the pictures of a tool bar).
class TImageList : public QObject {
    Q_OBJECT
public:
    explicit TImageList(QObject* aOwner = nullptr);

    int Count() const { return int(images.size()); }
    // A null image for an index out of range.
    QImage Image(int aIndex) const;
    void Add(const QImage& aImage);
    void Clear();

private:
    QList<QImage> images;
};

// The picture with every pixel of its transparent colour (the colour of its bottom-left pixel)
// made transparent, the way bitmaps of the program's controls are drawn.
QImage MaskTransparentColor(const QImage& aImage);
