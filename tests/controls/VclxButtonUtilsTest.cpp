/*
 * Checks the colour arithmetic and the gradient drawing that the button's look is built on.
 * Conversions between RGB and HSV and the scaling of brightness are table tests, each row naming
 * its case. Blending and gradients are compared with values worked out by hand, many of them exact
 * halves, because the way a half is rounded decides the last unit of a colour. The gradient tests
 * draw into a small magenta image, so that pixels left untouched can be told from drawn ones.
 */
#include "controls/VclxButtonUtils.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {
// R, G and B run from 0 to 255, the results from 0 to 1. Hue is a fraction of the full circle, so
// green sits at 1/3 and blue at 2/3. A grey has no hue, and the rows for grey and black expect 0
// there instead of a division by a zero spread.
struct THsvCase {
    const char* Name;
    int R, G, B;
    float V, S, H;
};

class RGBToHSVTable : public testing::TestWithParam<THsvCase> {};

TEST_P(RGBToHSVTable, GivesValueSaturationHue)
{
    const THsvCase& c = GetParam();
    // None of the results can be -1, so an output the function forgets to set fails the test.
    float v = -1, s = -1, h = -1;
    RGBToHSV(c.R, c.G, c.B, v, s, h);
    EXPECT_FLOAT_EQ(v, c.V);
    EXPECT_FLOAT_EQ(s, c.S);
    EXPECT_FLOAT_EQ(h, c.H);
}

INSTANTIATE_TEST_SUITE_P(Colours, RGBToHSVTable,
                         testing::Values(THsvCase{"Red", 255, 0, 0, 1, 1, 0},
                                         THsvCase{"Green", 0, 255, 0, 1, 1, 1.0f / 3},
                                         THsvCase{"Blue", 0, 0, 255, 1, 1, 2.0f / 3},
                                         THsvCase{"MagentaWrapsAroundToFiveSixths", 255, 0, 255, 1, 1, 5.0f / 6},
                                         THsvCase{"Grey", 128, 128, 128, 128.0f / 255, 0, 0},
                                         THsvCase{"Black", 0, 0, 0, 0, 0, 0}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The columns follow the parameter order of HSVToRGB, value before saturation before hue, which is
// the reverse of the usual H, S, V. Swapped columns would still compile.
struct TRgbCase {
    const char* Name;
    float V, S, H;
    int R, G, B;
};

class HSVToRGBTable : public testing::TestWithParam<TRgbCase> {};

TEST_P(HSVToRGBTable, GivesComponents)
{
    const TRgbCase& c = GetParam();
    int r = -1, g = -1, b = -1;
    HSVToRGB(r, g, b, c.V, c.S, c.H);
    EXPECT_EQ(r, c.R);
    EXPECT_EQ(g, c.G);
    EXPECT_EQ(b, c.B);
}

// The rows cover both ways of rounding and the upper limit. In the cyan row the hue 0.5 * 6 = 3
// selects the sector in which red is the zero component; a value of 2 would give 510 and has to
// stop at 255.
INSTANTIATE_TEST_SUITE_P(
    Colours, HSVToRGBTable,
    testing::Values(TRgbCase{"Red", 1, 1, 0, 255, 0, 0},
                    // 0.5 * 255 + 0.5 = 128.0; the zero components are 0.5, which goes to the even 0.
                    TRgbCase{"HalfRedRoundsHalvesToEven", 0.5f, 1, 0, 128, 0, 0},
                    TRgbCase{"HalfCyanInSectorThree", 0.5f, 1, 0.5f, 0, 128, 128},
                    // Grey takes V * 255 without the added half: 127.5 goes to the even 128.
                    TRgbCase{"GreyHalfGoesToEven", 0.5f, 0, 0, 128, 128, 128},
                    TRgbCase{"GreyAboveOneSaturates", 1.5f, 0, 0, 255, 255, 255},
                    TRgbCase{"RedAboveOneSaturates", 2, 1, 0, 255, 0, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

struct TScaleCase {
    const char* Name;
    QColor In;
    float Factor;
    QColor Out;
};

class ScaleColorBrightnessTable : public testing::TestWithParam<TScaleCase> {};

TEST_P(ScaleColorBrightnessTable, ScalesTheValue)
{
    const TScaleCase& c = GetParam();
    // QColor's == also compares the colour model, so the result has to be an RGB colour and not
    // just look the same.
    EXPECT_EQ(ScaleColorBrightness(c.In, c.Factor), c.Out);
}

// Silver gives 192 * 0.8 = 153.6, so 154. White is already at the top and cannot go higher, and
// black stays black because scaling zero gives zero.
INSTANTIATE_TEST_SUITE_P(
    Colours, ScaleColorBrightnessTable,
    testing::Values(TScaleCase{"SilverDarkerRoundsUp", QColor(192, 192, 192), 0.8f, QColor(154, 154, 154)},
                    TScaleCase{"WhiteBrighterStaysWhite", QColor(255, 255, 255), 1.5f, QColor(255, 255, 255)},
                    TScaleCase{"BlackStaysBlack", QColor(0, 0, 0), 1.5f, QColor(0, 0, 0)},
                    TScaleCase{"RedHalved", QColor(255, 0, 0), 0.5f, QColor(128, 0, 0)}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(BlendColors, MixesWithHalvesToEven)
{
    // Weight is the share of C1; C2 gets the rest. The last two rows pin the ends: 1 returns C1
    // unchanged and 0 returns C2.
    struct TCase {
        QColor C1, C2;
        float Weight;
        QColor Out;
    };
    const TCase cases[] = {
        {QColor(0, 0, 0), QColor(255, 255, 255), 0.5f, QColor(128, 128, 128)},   // 127.5 -> 128
        {QColor(255, 255, 255), QColor(0, 0, 0), 0.5f, QColor(128, 128, 128)},
        {QColor(1, 3, 5), QColor(0, 0, 0), 0.5f, QColor(0, 2, 2)},                // 0.5, 1.5, 2.5
        {QColor(0, 60, 116), QColor(192, 192, 192), 0.8f, QColor(38, 86, 131)},   // 38.4, 86.4, 131.2
        {QColor(10, 20, 30), QColor(200, 100, 0), 1, QColor(10, 20, 30)},
        {QColor(10, 20, 30), QColor(200, 100, 0), 0, QColor(200, 100, 0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BlendColors(c.C1, c.C2, c.Weight), c.Out) << c.C1.name().toStdString() << " " << c.Weight;
}

class DrawGradientLinesTest : public testing::Test {
protected:
    // Draws with the top left corner at (1, 2), which leaves magenta on every side for the sizes
    // used here. With aHorizontal the lines lie flat and are stacked downwards; without it they
    // stand upright, side by side.
    QImage Draw(int aWidth, int aHeight, QColor aFirst, QColor aLast, bool aHorizontal)
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter p(&image);
        DrawGradientLines(p, 1, 2, aWidth, aHeight, aFirst, aLast, aHorizontal);
        return image;
    }
};

TEST_F(DrawGradientLinesTest, ThreeRowsFromWhiteToBlack)
{
    const QImage image = Draw(4, 3, Qt::white, Qt::black, true);
    // The middle row adds round(-127.5) = -128 to 255.
    const int expected[] = {255, 127, 0};
    // The change is rounded, not the result: 255 - 128 = 127, while BlendColors makes 128 of the
    // same middle. Rounding the sum instead would move this row by one.
    for (int k = 0; k < 3; ++k)
        for (int x = 1; x <= 4; ++x)
            EXPECT_EQ(image.pixelColor(x, 2 + k), QColor(expected[k], expected[k], expected[k])) << x << "," << k;
    // The end point of each line stays untouched, and so does everything around.
    EXPECT_EQ(image.pixelColor(5, 3), QColor(Qt::magenta));
    EXPECT_EQ(image.pixelColor(0, 3), QColor(Qt::magenta));
    EXPECT_EQ(image.pixelColor(2, 5), QColor(Qt::magenta));
}

TEST_F(DrawGradientLinesTest, ColumnsWithHalvesToEven)
{
    const QImage image = Draw(5, 2, QColor(0, 0, 0), QColor(10, 250, 6), false);
    // k / 4 * 10 = 0, 2.5, 5, 7.5, 10 -> 0, 2, 5, 8, 10.
    const int red[] = {0, 2, 5, 8, 10};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(image.pixelColor(1 + k, 2).red(), red[k]) << k;
        EXPECT_EQ(image.pixelColor(1 + k, 3).red(), red[k]) << k;
    }
    // The last of the five columns is exactly the end colour in all three channels, because k / 4
    // reaches 1 there.
    EXPECT_EQ(image.pixelColor(5, 2), QColor(10, 250, 6));
    EXPECT_EQ(image.pixelColor(1, 4), QColor(Qt::magenta));
}

TEST_F(DrawGradientLinesTest, SingleLineTakesFirstColourAndNoLineDrawsNothing)
{
    // With one line there is no distance to divide the gradient by, since lines - 1 is 0, so the
    // first colour is used as it is.
    EXPECT_EQ(Draw(3, 1, Qt::red, Qt::blue, true).pixelColor(2, 2), QColor(Qt::red));
    const QImage none = Draw(3, 0, Qt::red, Qt::blue, true);
    // ASSERT stops at the first wrong pixel instead of reporting up to 64 of them.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(none.pixelColor(x, y), QColor(Qt::magenta));
}
}   // namespace
