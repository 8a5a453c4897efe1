/*
 * Checks which picture a glyph button paints in its various states by reading single pixels from
 * the window it stands on. Most tests set one or more flat-coloured pictures, show the window,
 * then drive the mouse or the focus and compare the state and the pixel at button coordinates. A
 * pixel in the window's own colour means that the button painted nothing there.
 */
#include "controls/VclxGlyphButton.h"

#include "ButtonTestWindow.h"
#include "controls/VclxButtonUtils.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {
const QColor VclxGlyphButtonBehind = TButtonTestWindow::Behind;

// As large as the button the fixture places, so one pixel is enough to tell which picture is
// shown. A new QImage holds undefined pixels until it is filled.
QImage Filled(const QColor& aColour)
{
    QImage image(60, 30, QImage::Format_RGB32);
    image.fill(aColour);
    return image;
}

class GlyphButton : public testing::Test {
protected:
    GlyphButton() : window(200, 60)
    {
        // The window is the parent and deletes the button, so the fixture needs no clean-up of its
        // own.
        button = new TVclxGlyphButton(&window);
        button->setGeometry(10, 10, 60, 30);
    }
    // ASSERT_TRUE returns from the function it stands in, so this helper has to stay void.
    void Show() { ASSERT_TRUE(window.ShowActive()); }
    std::string At(int x, int y) { return window.PixelAt(button, x, y); }

    TButtonTestWindow window;
    TVclxGlyphButton* button;
};

TEST_F(GlyphButton, StatePictures)
{
    button->SetGlyph(Filled(Qt::green));
    button->SetGlyphDown(Filled(Qt::blue));
    Show();
    EXPECT_EQ(At(5, 5), Hex(QColor(Qt::green)));
    QTest::mouseMove(button, QPoint(30, 15));
    EXPECT_EQ(At(5, 5), Hex(QColor(Qt::green)));   // no hover picture: the plain one
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(30, 15));
    // The mouse is over the button, yet without a hover-down picture the state is the plain
    // gsDown.
    EXPECT_EQ(button->CurrentState(), TVclxGlyphButton::gsDown);
    EXPECT_EQ(At(5, 5), Hex(QColor(Qt::blue)));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(30, 15));
    EXPECT_EQ(At(5, 5), Hex(QColor(Qt::green)));
}

TEST_F(GlyphButton, HoverAndFocusPictures)
{
    button->SetGlyph(Filled(Qt::green));
    button->SetGlyphHover(Filled(Qt::yellow));
    button->SetGlyphFocus(Filled(Qt::cyan));
    Show();
    button->setFocus();
    EXPECT_EQ(button->CurrentState(), TVclxGlyphButton::gsFocus);
    QTest::mouseMove(button, QPoint(30, 15));
    // Hover wins over focus: the button still has the focus, but yellow is shown and not cyan.
    EXPECT_EQ(button->CurrentState(), TVclxGlyphButton::gsHover);
    EXPECT_EQ(At(5, 5), Hex(QColor(Qt::yellow)));
}

TEST_F(GlyphButton, DisabledWithoutItsPictureIsAPlainRectangle)
{
    button->SetGlyph(Filled(Qt::green));
    // With no picture for the disabled state the button does not fall back to the green one. It
    // paints a silver face with a darker edge, checked at the two opposite corners (0, 0) and (59,
    // 29).
    button->setEnabled(false);
    Show();
    const QColor silver(192, 192, 192);
    EXPECT_EQ(At(5, 5), Hex(silver));
    EXPECT_EQ(At(0, 0), Hex(ScaleColorBrightness(silver, 0.8f)));
    EXPECT_EQ(At(59, 29), Hex(ScaleColorBrightness(silver, 0.8f)));
}

TEST_F(GlyphButton, PictureMerelyReadIsShownEmpty)
{
    button->SetGlyphDown(Filled(Qt::blue));
    (void)button->GlyphHoverDown();
    Show();
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(30, 15));
    // Merely asking for the hover-down picture makes it count as set, though it is empty. The
    // press therefore reaches gsHoverDown instead of gsDown, and the window shows through where
    // blue would otherwise be.
    EXPECT_EQ(button->CurrentState(), TVclxGlyphButton::gsHoverDown);
    EXPECT_EQ(At(5, 5), Hex(VclxGlyphButtonBehind));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(30, 15));
}

TEST_F(GlyphButton, TransparentMasksTheBottomLeftColour)
{
    QImage picture = Filled(Qt::magenta);
    // The bottom left pixel stays magenta, so magenta becomes the see-through colour and this one
    // green pixel must survive the masking.
    picture.setPixelColor(5, 5, Qt::green);
    button->SetGlyph(picture);
    Show();
    EXPECT_EQ(At(10, 10), Hex(QColor(Qt::magenta)));
    button->SetTransparent(true);
    EXPECT_EQ(At(10, 10), Hex(VclxGlyphButtonBehind));
    EXPECT_EQ(At(5, 5), Hex(QColor(Qt::green)));
}

TEST_F(GlyphButton, NoFocusStyleNeverFocuses)
{
    button->SetFocusStyle(TVclxGlyphButtonFocusStyle::bfNone);
    Show();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(button->hasFocus());
    button->SetImageIndex(3);
    EXPECT_EQ(button->ImageIndex(), -1);   // no image list pictures on this button
}
}   // namespace
