#include "controls/WindowOnScreen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

TEST(FitFrameIntoArea, MovesAndShrinksIntoTheArea)
{
    const QRect area(100, 50, 800, 500);
    EXPECT_EQ(FitFrameIntoArea({800, 450, 300, 200}, area), QRect(600, 350, 300, 200)) << "moved back inside";
    EXPECT_EQ(FitFrameIntoArea({-50, 60, 2000, 124}, area), QRect(100, 60, 800, 124)) << "no wider than the area";
    EXPECT_EQ(FitFrameIntoArea({110, 70, 300, 200}, area), QRect(110, 70, 300, 200)) << "a fitting place stays";
    EXPECT_EQ(FitFrameIntoArea({110, -9999, 300, 900}, area), QRect(110, 50, 300, 500)) << "no higher than it";
}

TEST(KeepWindowOnScreen, PutsAWindowPlacedOffTheScreenWhollyOnIt)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    window.resize(area.width() / 2, area.height() + 40);
    window.move(area.right() - 10, area.bottom() - 10);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    KeepWindowOnScreen(window);
    EXPECT_TRUE(area.contains(window.frameGeometry()))
        << window.frameGeometry().x() << "," << window.frameGeometry().y() << " " << window.frameGeometry().width()
        << "x" << window.frameGeometry().height();
    EXPECT_EQ(window.frameGeometry().height(), area.height());
}

}   // namespace
