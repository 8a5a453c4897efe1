/*
 * Checks the look of TVclxButton by comparing single pixels and bounding boxes of a grabbed
 * picture. A test sets up the fixture's button, calls Show, which activates the window and takes
 * the focus off the button, and then reads the picture through Shot, At and Box. Expected colours
 * are built from the constants below with BlendColors and ScaleColorBrightness, so a change in
 * those two functions shifts the expectations as well.
 */
#include "controls/VclxButton.h"

#include "ButtonTestWindow.h"
#include "controls/VclxButtonUtils.h"

#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace {
const QColor Behind = TButtonTestWindow::Behind;
const QColor Silver(192, 192, 192);
const QColor White(255, 255, 255);
const QColor Border(0, 60, 116);
const QColor Hover(251, 202, 106);
const QColor Focus(188, 212, 246);
const QColor Red(255, 0, 0);

// The focus dots invert the pixel beneath them, so their expected colour depends on what was drawn
// there before.
QColor Inverted(const QColor& c) { return QColor(255 - c.red(), 255 - c.green(), 255 - c.blue()); }

// A 16 x 16 red glyph whose bottom-left pixel, in the transparent colour, is its only hole.
QImage RedGlyph(int aFrames = 1)
{
    QImage glyph(16 * aFrames, 16, QImage::Format_RGB32);
    const QColor colours[] = {Red, Qt::green, Qt::blue, Qt::yellow};
    for (int f = 0; f < aFrames; ++f) {
        QPainter p(&glyph);
        // The first picture is red and the others are not, so any green or blue found in a shot
        // means that the wrong part of the strip was drawn.
        p.fillRect(16 * f, 0, 16, 16, colours[f % 4]);
    }
    glyph.setPixelColor(0, 15, Qt::magenta);
    return glyph;
}

// One 75 x 25 button; images are the button as it draws itself.
class ButtonLook : public testing::Test {
protected:
    // The window is larger than the button, which covers 10 to 84 across and 10 to 34 down. That
    // leaves room to move the mouse off it.
    ButtonLook() : window(200, 80)
    {
        button = new TVclxButton(&window);
        button->move(10, 10);
        button->setText("Button");
    }
    void Show()
    {
        // A failed ASSERT leaves only Show, not the test that called it.
        ASSERT_TRUE(window.ShowActive());
        // A focused button may draw a focus frame over rows that the other tests read.
        button->clearFocus();
    }
    QImage Shot() { return button->grab().toImage(); }
    // Colours are compared as text so that a failure prints something readable.
    std::string At(const QImage& aImage, int x, int y) { return Hex(aImage.pixelColor(x, y)); }

    TButtonTestWindow window;
    TVclxButton* button;
};

TEST_F(ButtonLook, Normal)
{
    Show();
    // From top to bottom the 25 rows are the outer edge (0), the border (1), 21 rows of face (2 to
    // 22), the border (23) and the outer edge (24). The expected pixels follow from this.
    const QImage image = Shot();
    EXPECT_EQ(At(image, 0, 0), Hex(Behind));   // corner
    EXPECT_EQ(At(image, 10, 1), Hex(Border));
    EXPECT_EQ(At(image, 3, 1), Hex(BlendColors(Border, Behind, 0.8f)));      // rounded corner
    EXPECT_EQ(At(image, 10, 2), Hex(White));                                 // gradient top
    EXPECT_EQ(At(image, 10, 22), Hex(Silver));                               // gradient bottom
    EXPECT_EQ(At(image, 10, 0), Hex(BlendColors(Behind, Border, 0.9f)));     // outer edge, top
    EXPECT_EQ(At(image, 10, 24), Hex(ScaleColorBrightness(Behind, 1.3f)));   // outer edge, bottom
}

TEST_F(ButtonLook, Square)
{
    // With this style the corners are not rounded: (0, 0) belongs to the outer edge and (1, 1) to
    // the border, where the normal look shows the window at (0, 0).
    button->SetStyle(bsHover);
    Show();
    const QImage image = Shot();
    EXPECT_EQ(At(image, 0, 0), Hex(BlendColors(Behind, Border, 0.9f)));
    EXPECT_EQ(At(image, 1, 1), Hex(Border));
    EXPECT_EQ(At(image, 73, 23), Hex(Border));
    EXPECT_EQ(At(image, 74, 24), Hex(ScaleColorBrightness(Behind, 1.3f)));
}

TEST_F(ButtonLook, PressedWhileDown)
{
    // A button outside a group ignores SetDown, so the group index has to come first.
    button->SetGroupIndex(1);
    button->SetDown(true);
    Show();
    const QImage image = Shot();
    // While down, the gradient runs the other way, from silver at the top to white at the bottom,
    // both darkened. Silver gives 192 * 0.9 = 172.8, so 173.
    EXPECT_EQ(At(image, 10, 2), Hex(ScaleColorBrightness(Silver, 0.9f)));
    EXPECT_EQ(At(image, 10, 22), Hex(ScaleColorBrightness(White, 0.9f)));
    EXPECT_EQ(At(image, 10, 1), Hex(Border));
}

TEST_F(ButtonLook, HoverFrame)
{
    Show();
    QTest::mouseMove(button, QPoint(30, 12));
    const QImage image = Shot();
    // The points lie in the two rows below the top border, near the bottom, and in the first and
    // last columns inside the side borders. Together they show a closed frame and not just a line.
    for (const QPoint p : {QPoint(10, 2), QPoint(10, 3), QPoint(10, 21), QPoint(2, 10), QPoint(72, 10)})
        EXPECT_EQ(At(image, p.x(), p.y()), Hex(Hover)) << p.x() << "," << p.y();
    // The mouse leaving takes the frame away.
    QTest::mouseMove(&window, QPoint(150, 70));
    EXPECT_EQ(At(Shot(), 10, 2), Hex(White));
}

TEST_F(ButtonLook, FocusStyles)
{
    // Row2 is the pixel at (10, 2), where a coloured frame would lie. Corner3 is the one at (3,
    // 3), where a dot would invert the frame colour or, without a frame, the bare gradient: 255 -
    // 252 = 3.
    struct TCase {
        TVclxButtonFocusStyle Style;
        QColor Row2, Corner3;
    };
    // Row 3 of the gradient from white to silver over 21 rows: 255 + round(-3.15) = 252.
    const QColor gradientRow3(252, 252, 252);
    const TCase cases[] = {
        {TVclxButtonFocusStyle::bfDotColor, Focus, Inverted(Focus)},
        {TVclxButtonFocusStyle::bfColor, Focus, Focus},
        {TVclxButtonFocusStyle::bfDot, White, Inverted(gradientRow3)},
    };
    Show();
    for (const auto& c : cases) {
        button->SetFocusStyle(c.Style);
        button->setFocus();
        ASSERT_TRUE(button->hasFocus());
        const QImage image = Shot();
        EXPECT_EQ(At(image, 10, 2), Hex(c.Row2)) << int(c.Style);
        EXPECT_EQ(At(image, 3, 3), Hex(c.Corner3)) << int(c.Style);
    }
}

TEST_F(ButtonLook, DisabledIsFlatWithCaptionInTheBorderColour)
{
    button->setEnabled(false);
    QFont font = button->font();
    // Large bold letters have strokes wide enough to contain pixels in the pure caption colour. In
    // small text, smoothing could leave only mixed colours, and the exact comparison below would
    // find none.
    font.setPixelSize(18);
    font.setBold(true);
    button->setFont(font);
    Show();
    QTest::mouseMove(button, QPoint(30, 12));
    const QImage image = Shot();
    const QColor face = ScaleColorBrightness(Behind, 1.2f);
    const QColor border = ScaleColorBrightness(Behind, 0.8f);
    EXPECT_EQ(At(image, 10, 2), Hex(face));   // no hover frame either
    EXPECT_EQ(At(image, 10, 22), Hex(face));
    EXPECT_EQ(At(image, 10, 1), Hex(border));
    EXPECT_EQ(At(image, 10, 0), Hex(Behind));
    EXPECT_EQ(At(image, 10, 24), Hex(Behind));
    // The counted area starts at 4 and ends at 70 and 20, inside the border. The border line has
    // the same colour as the caption and would otherwise be counted with it.
    int caption = 0, black = 0;
    for (int y = 4; y < 21; ++y)
        for (int x = 4; x < 71; ++x) {
            caption += image.pixelColor(x, y) == border;
            black += image.pixelColor(x, y) == QColor(Qt::black);
        }
    EXPECT_GT(caption, 0);
    EXPECT_EQ(black, 0);
}

// Bounding box of the pixels for which pick holds.
QRect Box(const QImage& aImage, const std::function<bool(const QColor&)>& aPick)
{
    // A default QRect is null, and uniting it with a pixel gives that pixel. If nothing matches,
    // the box stays null, so isEmpty() holds.
    QRect box;
    for (int y = 0; y < aImage.height(); ++y)
        for (int x = 0; x < aImage.width(); ++x)
            if (aPick(aImage.pixelColor(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

bool IsRed(const QColor& c) { return c == Red; }

// A threshold instead of plain black, because smoothed letters have few pure pixels. Red fails it
// with 255 and the border colour with its blue of 116, so neither is taken for text.
bool IsText(const QColor& c) { return c.red() < 90 && c.green() < 90 && c.blue() < 90; }

TEST_F(ButtonLook, GlyphAloneIsCentred)
{
    button->setText("");
    button->SetGlyph(RedGlyph());
    Show();
    const QImage image = Shot();
    // Content area 4 .. 70 x 4 .. 20: x = (67 - 16 + 1) div 2 + 4 = 30, y = (17 - 16 + 1) div 2 + 4 = 5.
    EXPECT_EQ(Box(image, IsRed), QRect(30, 5, 16, 16));
    // The hole at (0, 15) of the glyph lands on (30 + 0, 5 + 15). The box above is still the full
    // 16 x 16, since the rest of that column and row is red.
    EXPECT_NE(At(image, 30, 20), Hex(Red));   // the transparent pixel shows the face
}

TEST_F(ButtonLook, GlyphLayouts)
{
    struct TCase {
        TButtonLayout Layout;
        const char* Name;
    };
    const TCase cases[] = {{TButtonLayout::blGlyphLeft, "left"},
                           {TButtonLayout::blGlyphRight, "right"},
                           {TButtonLayout::blGlyphTop, "top"},
                           {TButtonLayout::blGlyphBottom, "bottom"}};
    // The content area is the button less 4 pixels on each side: 92 x 42. That is where the
    // centring formulas at the end of the loop get their numbers.
    button->resize(100, 50);
    button->setText("Go");
    button->SetGlyph(RedGlyph());
    Show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        button->SetLayout(c.Layout);
        const QImage image = Shot();
        const QRect glyph = Box(image, IsRed), text = Box(image, IsText);
        ASSERT_EQ(glyph.size(), QSize(16, 16));
        ASSERT_FALSE(text.isEmpty());
        switch (c.Layout) {
        case TButtonLayout::blGlyphLeft:
            EXPECT_LT(glyph.right(), text.left());
            break;
        case TButtonLayout::blGlyphRight:
            EXPECT_GT(glyph.left(), text.right());
            break;
        case TButtonLayout::blGlyphTop:
            EXPECT_LT(glyph.bottom(), text.top());
            break;
        case TButtonLayout::blGlyphBottom:
            EXPECT_GT(glyph.top(), text.bottom());
            break;
        }
        // Only the axis across the layout can be checked exactly: beside the text the glyph's top
        // is 27 / 2 + 4 = 17, above or below it the left is 77 / 2 + 4 = 42. Along the layout the
        // position depends on the size of the text, so the switch compares only the order.
        const bool beside = c.Layout == TButtonLayout::blGlyphLeft || c.Layout == TButtonLayout::blGlyphRight;
        // Side by side both are centred vertically, one above the other horizontally.
        if (beside)
            EXPECT_EQ(glyph.top(), (42 - 16 + 1) / 2 + 4);
        else
            EXPECT_EQ(glyph.left(), (92 - 16 + 1) / 2 + 4);
    }
}

TEST_F(ButtonLook, GlyphStripShowsItsFirstPicture)
{
    button->setText("");
    // The strip is 64 x 16, and the number of pictures follows from width / height = 4 without a
    // call to SetNumGlyphs.
    button->SetGlyph(RedGlyph(4));
    EXPECT_EQ(button->NumGlyphs(), 4);
    Show();
    const QImage image = Shot();
    EXPECT_EQ(Box(image, IsRed).size(), QSize(16, 16));
    EXPECT_TRUE(Box(image, [](const QColor& c) { return c == QColor(Qt::green) || c == QColor(Qt::blue); }).isEmpty());

    // Set to a value other than 4 so that the uneven image can be seen to leave the number alone.
    button->SetNumGlyphs(2);
    QImage uneven(50, 16, QImage::Format_RGB32);
    uneven.fill(Red);
    button->SetGlyph(uneven);
    EXPECT_EQ(button->NumGlyphs(), 2);   // 50 is no multiple of 16
    button->SetNumGlyphs(9);
    EXPECT_EQ(button->NumGlyphs(), 4);
}

TEST_F(ButtonLook, PictureOfTheImageListWithoutGlyph)
{
    TImageList images;
    // An empty picture takes index 0, so red appears only if the index is really used.
    images.Add(QImage());
    images.Add(RedGlyph());
    button->setText("");
    button->SetImages(&images);
    button->SetImageIndex(1);
    Show();
    EXPECT_EQ(Box(Shot(), IsRed), QRect(30, 5, 16, 16));
    button->SetImageIndex(2);   // out of range: no picture
    EXPECT_TRUE(Box(Shot(), IsRed).isEmpty());
}

TEST_F(ButtonLook, DisabledGlyphIsGreyed)
{
    button->setText("");
    button->SetGlyph(RedGlyph());
    button->setEnabled(false);
    Show();
    // With the glyph at (30, 5) this is its pixel (8, 7), in the middle and far from the hole.
    const QColor c = Shot().pixelColor(38, 12);
    EXPECT_NE(c, Red);
    // The channels need only lie close together, which leaves the exact grey open. Pure red would
    // give 255 here.
    EXPECT_LT(std::abs(c.red() - c.green()) + std::abs(c.green() - c.blue()), 30) << c.name().toStdString();
}
}   // namespace
