/*
 * Checks what changes when a track bar stands upright. Window rows count downwards while values
 * grow upwards, so offsets are mirrored and a click, a held press or a drag has to turn its
 * direction round. The bar is not shown, and its timers are fired by hand.
 */
#include "controls/VclxVTrackBar.h"

#include "controls/FireTimer.h"
#include "support/Pictures.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {
// A 17 x 200 upright bar over 0 .. 100: R = 183, the lowest value at the bottom.
struct VTrackBarFixture : testing::Test {
    VTrackBarFixture() { bar.resize(17, 200); }
    TVclxVTrackBar bar;
};

TEST_F(VTrackBarFixture, MinStandsAtTheBottom)
{
    EXPECT_EQ(bar.PosToPixel(0), 183);
    EXPECT_EQ(bar.PosToPixel(100), 0);
    bar.SetPos(25);
    EXPECT_EQ(bar.ThumbOffset(), 183 - 46);   // round(0.25 * 183) = 46 from the bottom
}

TEST_F(VTrackBarFixture, UpRaisesAndDownLowers)
{
    bar.SetPos(50);
    QTest::keyClick(&bar, Qt::Key_Up);
    EXPECT_EQ(bar.Pos(), 51);
    // Two presses, so that the result of 49 lies below the starting value and not just back at it.
    QTest::keyClick(&bar, Qt::Key_Down);
    QTest::keyClick(&bar, Qt::Key_Down);
    EXPECT_EQ(bar.Pos(), 49);
}

TEST_F(VTrackBarFixture, ClicksBelowTheThumbLowerAndAboveRaise)
{
    bar.SetStep(10);
    bar.SetPos(50);
    auto* delay = bar.findChild<QTimer*>(QStringLiteral("DelayedPosTimer"));
    // At 50 the thumb is near the middle of the bar, so row 195 is well below it and row 3 well
    // above.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(8, 195));
    FireTimer(delay);
    EXPECT_EQ(bar.Pos(), 40);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(8, 3));
    FireTimer(delay);
    EXPECT_EQ(bar.Pos(), 50);
}

TEST_F(VTrackBarFixture, HoldingBelowTheThumbRepeatsDownwards)
{
    bar.SetMin(-100);
    bar.SetStep(10);
    bar.SetPos(-15);
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(8, 198));
    // Ten ticks of waiting and one that steps: -15 - 10 = -25, rounded down to the multiple -30.
    FireTimer(bar.findChild<QTimer*>(QStringLiteral("RepeatTimer")), 11);
    EXPECT_EQ(bar.Pos(), -30);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(8, 198));
}

TEST_F(VTrackBarFixture, DraggingUpRaisesThePos)
{
    const int t = bar.ThumbOffset();   // at the bottom
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(8, t + 8));
    // Moves up by the full track range of 183, from row 191 to row 8, which takes the value from
    // the lower to the upper limit.
    QTest::mouseMove(&bar, QPoint(8, t + 8 - 183));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(8, t + 8 - 183));
    EXPECT_EQ(bar.Pos(), 100);
    bar.SetAxis(2);
    KeepPicture(bar.grab(), "vtrackbar");
}
}   // namespace
