#pragma once
#include <QColor>
#include <QRect>
#include <QRgb>

#include <functional>
#include <string>

class QImage;
class QLabel;
class QPainter;

// Background fills of the wizards, the equalizer and the track processor, and the centred
// drawing of the main window's background picture.

// A vertical gradient from grey level `topGrey` on the first line to `bottomGrey` on the
// last, over width x height from the top-left corner; nothing when height is 1 or less.
void PaintGreyGradient(QPainter& aCanvas, int aWidth, int aHeight, int aTopGrey, int aBottomGrey);
// The same with any two colours; vertical: colours change from top to bottom, else from
// left to right. A single line or column takes the first colour.
void PaintGradient(QPainter& aCanvas, int aWidth, int aHeight, const QColor& aFirstColor, const QColor& aLastColor,
                   bool aVertical);

// Fills Rect (clipped to the image) of a 32-bit image with an opaque colour, pixel for pixel what
// a painter's fillRect gives, without a painter: the level meters and the mini spectrum draw
// dozens of small rectangles many times a second, where starting a painter costs more than
// the pixels.
void FillImageRect(QImage& aImage, const QRect& aRect, QRgb aColor);

// Where a bitmap of `bitmapSize` lands centred on `rect` with one scale for both axes that
// covers the rectangle: at least 1 without shrinking, at most 1 without enlarging. Empty
// for an empty bitmap.
QRect StretchCenteredRect(const QRect& aRect, const QSize& aBitmapSize, bool aAllowShrink, bool aAllowEnlarge);
// Draws the bitmap there and returns the rectangle drawn.
QRect StretchDrawCentered(QPainter& aCanvas, const QRect& aRect, const QImage& aBitmap, bool aAllowShrink,
                          bool aAllowEnlarge);

// The picture beside the program named after it with Suffix ("top.jpg") shown in Label; the
// label is hidden when there is no such picture.
void ShowProgramPicture(QLabel* aLabel, const std::string& aSuffix);

// A square glyph of Size pixels for a tool-bar button: Draw paints on a transparent ground with
// a black pen of 1.5 pixels and smoothed edges.
QImage PaintedGlyph(int aSize, const std::function<void(QPainter&)>& aDraw);
