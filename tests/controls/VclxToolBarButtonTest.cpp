/*
 * Reads window pixels to check the faces of tool-bar buttons when idle, hot, down and disabled,
 * then their grouping and their handling of the focus. Two buttons of a known face colour stand on
 * a window of another colour, so a pixel tells whether the button painted or let its parent show.
 * Expected shades are worked out from the face colour with ScaleColorBrightness.
 */
#include "controls/VclxToolBarButton.h"

#include "ButtonTestWindow.h"
#include "controls/VclxButtonUtils.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {
const QColor VclxToolBarButtonBehind = TButtonTestWindow::Behind;
const QColor Face(200, 180, 160);

// Tool-bar buttons of a known colour on a window of another; images are what the window shows.
class ToolBar : public testing::Test {
protected:
    ToolBar() : window(300, 80)
    {
        // The order of creation is also the Tab order in Qt: the line edit, the two tool-bar
        // buttons, then the ordinary button. The last test depends on it.
        edit = new QLineEdit(&window);
        edit->move(0, 50);
        first = Add(0);
        second = Add(80);
        after = new TVclxButton(&window);
        after->move(160, 50);
    }
    TVclxToolBarButton* Add(int x)
    {
        auto* b = new TVclxToolBarButton(&window);
        b->move(x, 10);
        b->SetColor(Face);
        return b;
    }
    void Show() { ASSERT_TRUE(window.ShowActive()); }
    std::string At(const TVclxToolBarButton* b, int x, int y) { return window.PixelAt(b, x, y); }
    QColor Shade(float aFactor) { return ScaleColorBrightness(Face, aFactor); }

    TButtonTestWindow window;
    QLineEdit* edit;
    TVclxToolBarButton* first;
    TVclxToolBarButton* second;
    TVclxButton* after;
};

TEST_F(ToolBar, IdleShowsTheParentUnlessOpaque)
{
    second->SetParentBackground(false);
    Show();
    // The first button keeps its default and paints nothing when idle, in contrast to the second.
    EXPECT_EQ(At(first, 10, 10), Hex(VclxToolBarButtonBehind));
    EXPECT_EQ(At(second, 0, 0), Hex(Face));
    EXPECT_EQ(At(second, 10, 10), Hex(Face));
}

TEST_F(ToolBar, HotFace)
{
    Show();
    QTest::mouseMove(first, QPoint(30, 12));
    // Rows 2 and 22 sample the upper and lower part of the face, which runs from lighter to
    // darker; row 1 is the dark border line and row 0 lies outside it.
    EXPECT_EQ(At(first, 10, 2), Hex(Shade(1.4f)));
    EXPECT_EQ(At(first, 10, 22), Hex(Shade(1.1f)));
    EXPECT_EQ(At(first, 10, 1), Hex(Shade(0.6f)));
    EXPECT_EQ(At(first, 0, 0), Hex(VclxToolBarButtonBehind));   // the parent shows through the corners
    EXPECT_EQ(At(first, 10, 0), Hex(VclxToolBarButtonBehind));
}

TEST_F(ToolBar, DownFaceAndDownShowing)
{
    // Sharing a group index other than the default makes the two exclusive, so a click on the
    // second one later releases the first.
    first->SetGroupIndex(1);
    second->SetGroupIndex(1);
    first->SetDown(true);
    Show();
    // A pressed face is dark above and light below, the reverse of the hot face.
    EXPECT_EQ(At(first, 10, 2), Hex(Shade(0.8f)));
    EXPECT_EQ(At(first, 10, 22), Hex(Shade(1.1f)));
    // Without DownShowing a down button looks up, yet stays in its group.
    first->SetDownShowing(false);
    EXPECT_EQ(At(first, 10, 10), Hex(VclxToolBarButtonBehind));
    EXPECT_TRUE(first->Down());
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_FALSE(first->Down());
    EXPECT_TRUE(second->Down());
}

TEST_F(ToolBar, DisabledHotFace)
{
    first->setEnabled(false);
    Show();
    EXPECT_EQ(At(first, 10, 10), Hex(VclxToolBarButtonBehind));
    // Under the mouse a disabled button shows a flat face.
    QTest::mouseMove(first, QPoint(30, 12));
    // Both parts have the same shade here, where an enabled button would show 1.4 above and 1.1
    // below.
    EXPECT_EQ(At(first, 10, 2), Hex(Shade(1.2f)));
    EXPECT_EQ(At(first, 10, 22), Hex(Shade(1.2f)));
    EXPECT_EQ(At(first, 10, 1), Hex(Shade(0.8f)));
}

TEST_F(ToolBar, NeverTakesTheFocusNorDefault)
{
    // The request to become the default button is ignored.
    first->SetDefault(true);
    EXPECT_FALSE(first->Default());
    QSignalSpy clicks(first, &QAbstractButton::clicked);
    Show();
    edit->setFocus();
    QTest::mouseClick(first, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_TRUE(edit->hasFocus());
    QTest::keyClick(edit, Qt::Key_Tab);
    // Tab passes over both tool-bar buttons, though they were created between the line edit and
    // this one.
    EXPECT_TRUE(after->hasFocus());
}
}   // namespace
