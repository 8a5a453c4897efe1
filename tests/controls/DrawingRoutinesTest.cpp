/*
 * Checks painting helpers by drawing into small images and reading pixels back. Canvas gives the
 * starting picture in a colour the drawings do not use, so a pixel still holding it shows where
 * nothing was painted. Each painter lives in its own block or statement and has finished before
 * its image is examined. The table of StretchCase values tests the centring arithmetic without
 * drawing, and the last test ties that result to real pixels.
 */
#include "controls/DrawingRoutines.h"

#include "support/Pictures.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <ostream>

namespace {
QImage Canvas(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(1, 2, 3));
    return img;
}

TEST(PaintGreyGradient, RunsFromTopGreyToBottomGrey)
{
    QImage img = Canvas(4, 10);
    {
        QPainter p(&img);
        PaintGreyGradient(p, 4, 10, 255, 221);
    }
    EXPECT_EQ(img.pixelColor(0, 0), QColor(255, 255, 255));
    EXPECT_EQ(img.pixelColor(3, 9), QColor(221, 221, 221));
    for (int y = 1; y < 10; ++y)
        EXPECT_LE(img.pixelColor(2, y).red(), img.pixelColor(2, y - 1).red());
}

TEST(PaintGreyGradient, OneLineHighDrawsNothing)
{
    QImage img = Canvas(4, 3);
    {
        QPainter p(&img);
        PaintGreyGradient(p, 4, 1, 255, 0);
    }
    EXPECT_EQ(img.pixelColor(0, 0), QColor(1, 2, 3));
}

// Rectangles inside, on and across every edge, wholly outside, empty and inverted: the same pixels
// as a painter's fill, in the meters' and the mini spectrum's 32-bit format and a premultiplied one.
TEST(FillImageRect, FillsWhatAPainterFills)
{
    // On a 10 by 8 image, {10, 0, 3, 3} begins one column past the last, {-3, 2, 5, 2} keeps only
    // columns 0 and 1, and {6, 6, -2, 2} has a negative width.
    const QRect rects[] = {{2, 3, 4, 5},  {0, 0, 10, 8}, {-3, 2, 5, 2}, {7, -2, 6, 20}, {9, 7, 1, 1},
                           {10, 0, 3, 3}, {0, 8, 10, 1}, {4, 4, 0, 3},  {4, 4, 3, 0},   {6, 6, -2, 2}};
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied})
        for (const QRect& rect : rects) {
            QImage painted(10, 8, format), filled(10, 8, format);
            painted.fill(QColor(1, 2, 3));
            filled.fill(QColor(1, 2, 3));
            // The temporary painter ends with this statement, so the image is complete when it is
            // compared.
            QPainter(&painted).fillRect(rect, QColor(150, 230, 255));
            FillImageRect(filled, rect, qRgb(150, 230, 255));
            EXPECT_EQ(filled, painted) << "format " << format << ", rect " << rect.x() << "," << rect.y() << " "
                                       << rect.width() << "x" << rect.height();
        }
}

TEST(PaintGradient, ThreeLinesFromWhiteToBlack)
{
    QImage img = Canvas(3, 2);
    {
        QPainter p(&img);
        // With the last argument false the colours run from left to right: columns 0, 1 and 2 get
        // 255, about 127.5 and 0, so the middle one may round either way.
        PaintGradient(p, 3, 2, Qt::white, Qt::black, false);
    }
    EXPECT_EQ(img.pixelColor(0, 1), QColor(255, 255, 255));
    EXPECT_NEAR(img.pixelColor(1, 1).red(), 127.5, 1.0);
    EXPECT_EQ(img.pixelColor(2, 1), QColor(0, 0, 0));
}

TEST(PaintGradient, ASingleColumnTakesTheFirstColour)
{
    QImage img = Canvas(3, 5);
    {
        QPainter p(&img);
        PaintGradient(p, 1, 5, QColor(10, 20, 30), QColor(200, 0, 0), false);
    }
    EXPECT_EQ(img.pixelColor(0, 4), QColor(10, 20, 30));
    EXPECT_EQ(img.pixelColor(1, 0), QColor(1, 2, 3));
    KeepPicture(img, "gradient");
}

struct StretchCase {
    const char* Name;
    bool Shrink, Enlarge;
    QSize Bitmap;
    QRect Expect;
};
// GoogleTest finds this overload by argument lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const StretchCase& c, std::ostream* os) { *os << c.Name; }
class StretchCentered : public testing::TestWithParam<StretchCase> {};

TEST_P(StretchCentered, CoversTheRectangleWithOneScale)
{
    const StretchCase& c = GetParam();
    EXPECT_EQ(StretchCenteredRect(QRect(0, 0, 300, 300), c.Bitmap, c.Shrink, c.Enlarge), c.Expect);
}

// Enlarging 100x50 to cover 300x300 takes the larger of the factors 3 and 6: 600x300, with left
// (300 - 600) / 2 = -150. Shrinking 600x1200 takes the larger of 0.5 and 0.25: 300x600, with top
// -150. Where the needed direction is off, the size stays and only the centring is left: (300 -
// 100) / 2 = 100 and (300 - 50) / 2 = 125.
INSTANTIATE_TEST_SUITE_P(
    Table, StretchCentered,
    testing::Values(StretchCase{"EnlargedToCover", true, true, QSize(100, 50), QRect(-150, 0, 600, 300)},
                    StretchCase{"OwnSizeWithoutEnlarging", true, false, QSize(100, 50), QRect(100, 125, 100, 50)},
                    StretchCase{"BothOffKeepsItsSize", false, false, QSize(100, 50), QRect(100, 125, 100, 50)},
                    StretchCase{"ShrunkToCover", true, true, QSize(600, 1200), QRect(0, -150, 300, 600)},
                    StretchCase{"LargeWithoutShrinking", false, true, QSize(600, 1200), QRect(-150, -450, 600, 1200)},
                    StretchCase{"EmptyBitmap", true, true, QSize(0, 0), QRect()}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(StretchDrawCentered, DrawsWhereItSays)
{
    QImage target = Canvas(300, 300);
    QImage bitmap(100, 50, QImage::Format_RGB32);
    bitmap.fill(Qt::red);
    QRect drawn;
    {
        QPainter p(&target);
        drawn = StretchDrawCentered(p, QRect(0, 0, 300, 300), bitmap, false, false);
    }
    EXPECT_EQ(drawn, QRect(100, 125, 100, 50));
    EXPECT_EQ(target.pixelColor(100, 125), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(99, 125), QColor(1, 2, 3));
}
}   // namespace
