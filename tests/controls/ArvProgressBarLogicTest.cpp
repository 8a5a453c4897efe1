/*
 * Checks the pure calculations behind the progress strip: the title text, the area the strip
 * covers and its final position. Plain rectangles stand for the windows, so no window is needed.
 */
#include "controls/ArvProgressBarLogic.h"

#include <gtest/gtest.h>

namespace {
TEST(ProgressTitle, ShowsThePercentageOnlyBetweenTheEnds)
{
    EXPECT_EQ(ProgressTitle("Aurivestra", 0), "Aurivestra");
    EXPECT_EQ(ProgressTitle("Aurivestra", 1), "Aurivestra\n1%");
    EXPECT_EQ(ProgressTitle("Aurivestra", 99), "Aurivestra\n99%");
    EXPECT_EQ(ProgressTitle("Aurivestra", 100), "Aurivestra");
    EXPECT_EQ(ProgressTitle("Aurivestra", -5), "Aurivestra");
}

const QRect Work(0, 0, 1920, 1040);
const QRect Main(100, 100, 600, 400);   // frame of the main window
const QRect Status(104, 470, 592, 22);
const QRect ToolBarRect(104, 130, 592, 60);

TEST(ProgressArea, CentredBandIs550WideAnd35HighOnA600PixelWindow)
{
    const QRect r = ProgressAreaFromParts(2, Main, Status, ToolBarRect, Work);
    EXPECT_EQ(r.width(), 550);
    EXPECT_EQ(r.left(), 100 + 300 - 275);
    EXPECT_EQ(r.top(), 100 + 200 - 25);
    // QRect::bottom() is top + height - 1, so a difference of 35 means a height() of 36.
    EXPECT_EQ(r.bottom() - r.top(), 35);
}

TEST(ProgressArea, TheBandIsAtMost1000Wide)
{
    EXPECT_EQ(ProgressAreaFromParts(2, QRect(0, 0, 1800, 600), Status, ToolBarRect, Work).width(), 1000);
}

TEST(ProgressArea, StatusBarOrToolBarRaisedTo35Pixels)
{
    const QRect s = ProgressAreaFromParts(1, Main, Status, ToolBarRect, Work);
    EXPECT_EQ(s.topLeft(), Status.topLeft());
    EXPECT_EQ(s.right(), Status.right());
    EXPECT_EQ(s.bottom(), Status.top() + 35);
    EXPECT_EQ(ProgressAreaFromParts(0, Main, Status, ToolBarRect, Work), ToolBarRect);
    // An unknown place is treated like 0, the tool bar.
    EXPECT_EQ(ProgressAreaFromParts(7, Main, Status, ToolBarRect, Work), ToolBarRect);
}

TEST(ProgressArea, ShiftedIntoTheWorkArea)
{
    const QRect above = ProgressAreaFromParts(0, Main, Status, QRect(0, -30, 500, 60), Work);
    EXPECT_EQ(above.top(), 0);
    EXPECT_EQ(above.height(), 60);
    // Raised to 35 pixels the bar would reach 1065, so it is moved up until it ends at 1039.
    const QRect below = ProgressAreaFromParts(1, Main, QRect(0, 1030, 500, 22), ToolBarRect, Work);
    EXPECT_EQ(below.bottom(), Work.bottom());
    EXPECT_EQ(below.bottom() - below.top(), 35);
}

TEST(ProgressWindowPos, CentredOnTheAreaAndKeptOnTheScreen)
{
    EXPECT_EQ(ProgressWindowPos(QRect(10, 100, 500, 60), 34, Work), QPoint(10, 100 + 30 - 17));
    // Centred, the strip would start at 1030 + 10 - 17 = 1023 and end below the work area; 1006 is
    // the lowest start that fits.
    EXPECT_EQ(ProgressWindowPos(QRect(10, 1030, 500, 20), 34, Work), QPoint(10, 1040 - 34));
    EXPECT_EQ(ProgressWindowPos(QRect(10, -40, 500, 20), 34, Work), QPoint(10, 0));
}
}   // namespace
