/*
 * Checks that a window frame is moved, and where needed shrunk, to lie within the usable screen
 * area. The first test covers the plain rectangle arithmetic; the others use real windows, one
 * corrected while it is up and one before it is shown, when its frame is still unknown.
 */
#include "controls/WindowOnScreen.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

TEST(FitFrameIntoArea, MovesAndShrinksIntoTheArea)
{
    const QRect area(100, 50, 800, 500);
    // The area ends at x = 900 and y = 550, so a frame of 300 x 200 can start at 900 - 300 = 600
    // and 550 - 200 = 350 at the most.
    EXPECT_EQ(FitFrameIntoArea({800, 450, 300, 200}, area), QRect(600, 350, 300, 200)) << "moved back inside";
    // Width is cut from 2000 to 800 and the left edge moved to 100, while the fitting top and
    // height stay as they are.
    EXPECT_EQ(FitFrameIntoArea({-50, 60, 2000, 124}, area), QRect(100, 60, 800, 124)) << "no wider than the area";
    EXPECT_EQ(FitFrameIntoArea({110, 70, 300, 200}, area), QRect(110, 70, 300, 200)) << "a fitting place stays";
    EXPECT_EQ(FitFrameIntoArea({110, -9999, 300, 900}, area), QRect(110, 50, 300, 500)) << "no higher than it";
}

TEST(KeepWindowOnScreen, PutsAWindowPlacedOffTheScreenWhollyOnIt)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    // Forty pixels taller than the area, so moving alone cannot make it fit.
    window.resize(area.width() / 2, area.height() + 40);
    window.move(area.right() - 10, area.bottom() - 10);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    KeepWindowOnScreen(window);
    EXPECT_TRUE(area.contains(window.frameGeometry()))
        << window.frameGeometry().x() << "," << window.frameGeometry().y() << " " << window.frameGeometry().width()
        << "x" << window.frameGeometry().height();
    // The height is cut to exactly what the area offers and no further.
    EXPECT_EQ(window.frameGeometry().height(), area.height());
}

// A window placed before it is up, whose frame the window system tells only then: its client
// area filling the screen's corner, with children as every form has, it is fitted once the frame
// is known.
TEST(KeepWindowOnScreen, FitsAWindowAgainOnceItsFrameIsKnown)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    QLabel child(QStringLiteral("text"), &window);
    const QSize size(area.width() / 2, area.height() / 2);
    // bottomRight() is the last point inside the area, so one is added back for the window to end
    // on that very point. In an area of 1000 x 800 at 0, 0 a window of 500 x 400 starts at 500,
    // 400 and ends at 999, 799.
    window.setGeometry(QRect(area.bottomRight() - QPoint(size.width(), size.height()) + QPoint(1, 1), size));
    ASSERT_EQ(window.frameGeometry(), window.geometry()) << "no frame is known before the window is up";
    // At this point the client area fits exactly, so a later fitting is needed once title bar and
    // borders are added around it.
    KeepWindowOnScreen(window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    if (window.frameGeometry() == window.geometry())
        GTEST_SKIP() << "this window system draws no frame";
    // The frame may be reported some time after the window is exposed, so the test waits for the
    // result instead of checking once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return area.contains(window.frameGeometry()); }))
        << window.frameGeometry().x() << "," << window.frameGeometry().y() << " " << window.frameGeometry().width()
        << "x" << window.frameGeometry().height();
}

}   // namespace
