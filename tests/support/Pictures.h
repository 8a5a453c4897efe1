#pragma once
#include <QImage>
#include <QPoint>
#include <QPixmap>

#include <string>

// Pictures that widget tests draw, kept to be looked at only when ARV_TEST_PICTURES is set:
// then each is written as a PNG named Name into the test's own temporary folder, which the
// test program keeps after it ends, and its path is printed. Otherwise nothing is written.
bool PicturesWanted();
void KeepPicture(const QImage& aPicture, const std::string& aName);
inline void KeepPicture(const QPixmap& aPicture, const std::string& aName) { KeepPicture(aPicture.toImage(), aName); }

// The topmost pixel of Colour in columns From..To (To < 0: to the right edge), the leftmost of a
// tie; -1, -1 for none.
QPoint TopmostPixel(const QImage& aPicture, QRgb aColour, int aFrom = 0, int aTo = -1);
int CountPixels(const QImage& aPicture, QRgb aColour);
