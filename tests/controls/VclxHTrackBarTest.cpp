/*
 * Drives a horizontal track bar by keys, mouse, focus and setters, and checks its value, its thumb
 * offset and its pop-ups. Time never has to pass for the bar's own delays: the tests look up its
 * timers by object name and fire them by hand. A press on the track starts a repeat timer, while a
 * short click arms a delayed step that a double click cancels. Two tables cover the rounding of
 * key steps and of held clicks, which follow different rules.
 */
#include "controls/VclxHTrackBar.h"

#include "controls/FireTimer.h"
#include "controls/VclxButtonUtils.h"
#include "support/Patience.h"
#include "support/Pictures.h"

#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <ostream>

#include <memory>

namespace {
// A 200 x 17 bar over 0 .. 100 with the thumb at 0: the track range R is 200 - 16 - 1 = 183.
struct TrackBarFixture : testing::Test {
    TrackBarFixture()
    {
        bar->resize(200, 17);
        bar->show();
    }
    // The timers are found as children by object name, so renaming one in the control makes this
    // return null.
    QTimer* Timer(const char* aName) const { return bar->findChild<QTimer*>(QString::fromLatin1(aName)); }
    std::unique_ptr<TVclxHTrackBar> bar = std::make_unique<TVclxHTrackBar>();
};

struct KeyCase {
    const char* Name;
    int Min, Max, Step, Pos;
    Qt::Key Key;
    int Expect;
};
// Lets GoogleTest print the case by its name instead of dumping its bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.Name; }
class TrackBarKeys : public testing::TestWithParam<KeyCase> {};

// Keys go straight to the widget, so the bar is neither shown nor focused here.
TEST_P(TrackBarKeys, StepInThePressedDirection)
{
    const KeyCase& c = GetParam();
    TVclxHTrackBar bar;
    bar.SetMin(c.Min);
    bar.SetMax(c.Max);
    bar.SetStep(c.Step);
    bar.SetPos(c.Pos);
    QTest::keyClick(&bar, c.Key);
    EXPECT_EQ(bar.Pos(), c.Expect);
}

// Page keys move to the next multiple of Step in their direction: 37 goes to 40 or 30, while 40
// goes on to 50 or 30. Below zero that means rounding by direction and not towards zero, so -15
// goes down to -20. Near the top of int the next multiple, 2147483650, does not fit, so the sum
// must not be formed in plain int. Arrow keys ignore Step and move by one, and a Step of 0 pages
// by one.
INSTANTIATE_TEST_SUITE_P(
    Table, TrackBarKeys,
    testing::Values(KeyCase{"PageUpSnapsToNextStep", 0, 100, 10, 37, Qt::Key_PageUp, 40},
                    KeyCase{"PageUpFromAStep", 0, 100, 10, 40, Qt::Key_PageUp, 50},
                    KeyCase{"PageUpStopsAtMax", 0, 100, 10, 95, Qt::Key_PageUp, 100},
                    KeyCase{"PageDownFromAStep", 0, 100, 10, 40, Qt::Key_PageDown, 30},
                    KeyCase{"PageDownFromBetweenSteps", 0, 100, 10, 37, Qt::Key_PageDown, 30},
                    KeyCase{"PageDownStopsAtMin", 0, 100, 10, 5, Qt::Key_PageDown, 0},
                    KeyCase{"NegativePageDownBetweenSteps", -100, 100, 10, -15, Qt::Key_PageDown, -20},
                    KeyCase{"NegativePageDownFromAStep", -100, 100, 10, -20, Qt::Key_PageDown, -30},
                    KeyCase{"NegativePageUpBetweenSteps", -100, 100, 10, -15, Qt::Key_PageUp, -10},
                    KeyCase{"NegativePageUpFromAStep", -100, 100, 10, -20, Qt::Key_PageUp, -10},
                    KeyCase{"PageUpAcrossZero", -100, 100, 10, -5, Qt::Key_PageUp, 0},
                    KeyCase{"PageUpNearIntMax", 0, 2147483647, 10, 2147483645, Qt::Key_PageUp, 2147483647},
                    KeyCase{"RightAddsOne", 0, 100, 10, 37, Qt::Key_Right, 38},
                    KeyCase{"UpAddsOne", 0, 100, 10, 37, Qt::Key_Up, 38},
                    KeyCase{"LeftTakesOne", 0, 100, 10, 37, Qt::Key_Left, 36},
                    KeyCase{"DownTakesOne", -100, 100, 10, -37, Qt::Key_Down, -38},
                    KeyCase{"LeftStopsAtMin", 0, 100, 10, 0, Qt::Key_Left, 0},
                    KeyCase{"RightStopsAtMax", 0, 100, 10, 100, Qt::Key_Right, 100},
                    KeyCase{"ZeroStepPagesByOne", 0, 100, 0, 37, Qt::Key_PageUp, 38}),
    [](const auto& info) { return std::string(info.param.Name); });

struct RepeatCase {
    const char* Name;
    int Min, Max, Step, Pos;
    // Chooses the side of the thumb that is pressed, and with it the direction of the step.
    bool LeftOfThumb;
    int Expect;
};
void PrintTo(const RepeatCase& c, std::ostream* os) { *os << c.Name; }
class TrackBarAutoRepeat : public testing::TestWithParam<RepeatCase> {};

// Holding the mouse on the track does nothing for ten ticks of 50 ms, then steps on every tick
// and snaps down to a multiple of Step.
TEST_P(TrackBarAutoRepeat, StartsAfterTenTicksAndSnapsDown)
{
    const RepeatCase& c = GetParam();
    TVclxHTrackBar bar;
    bar.resize(200, 17);
    bar.SetMin(c.Min);
    bar.SetMax(c.Max);
    bar.SetStep(c.Step);
    bar.SetPos(c.Pos);
    const int t = bar.ThumbOffset();
    // The thumb is 16 pixels wide, so both points lie just outside it. For the case at -95 the
    // thumb starts about 4.6 pixels in (5 / 200 * 183), which leaves room for t - 2 on the bar.
    const QPoint at(c.LeftOfThumb ? t - 2 : t + 16 + 2, 8);
    ASSERT_GE(at.x(), 0);
    ASSERT_LT(at.x(), 200);
    QTest::mousePress(&bar, Qt::LeftButton, {}, at);
    auto* timer = bar.findChild<QTimer*>(QStringLiteral("RepeatTimer"));
    ASSERT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 50);
    // Ten ticks of 50 ms are a waiting time of half a second in which the value must not change;
    // the eleventh tick makes the first step.
    FireTimer(timer, 10);
    EXPECT_EQ(bar.Pos(), c.Pos);
    FireTimer(timer);
    EXPECT_EQ(bar.Pos(), c.Expect);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, at);
    EXPECT_FALSE(timer->isActive());
    // A held click that repeated asks for no further step on release.
    EXPECT_FALSE(bar.findChild<QTimer*>(QStringLiteral("DelayedPosTimer"))->isActive());
}

// The results are those of adding or taking Step first and then rounding down to a multiple: 37 +
// 10 = 47 gives 40, 57 - 10 = 47 gives 40, and -15 - 10 = -25 gives -30. Page keys differ, as they
// take -15 only to -20. From -95 the result would be -110, which the lower limit turns into -100.
INSTANTIATE_TEST_SUITE_P(Table, TrackBarAutoRepeat,
                         testing::Values(RepeatCase{"RightOfThumbUp", 0, 100, 10, 37, false, 40},
                                         RepeatCase{"LeftOfThumbDown", 0, 100, 10, 57, true, 40},
                                         RepeatCase{"NegativeDown", -100, 100, 10, -15, true, -30},
                                         RepeatCase{"NegativeUp", -100, 100, 10, -15, false, -10},
                                         RepeatCase{"StopsAtMin", -100, 100, 10, -95, true, -100}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(TrackBarFixture, ClickOnTheTrackStepsOnlyAfterTheDoubleClickTime)
{
    bar->SetStep(10);
    bar->SetPos(37);
    QSignalSpy changes(bar.get(), &TVclxHTrackBar::OnChange);
    QTest::mouseClick(bar.get(), Qt::LeftButton, {}, QPoint(190, 8));
    // Nothing moves yet, because the click may still turn out to be the first half of a double
    // click.
    EXPECT_EQ(bar->Pos(), 37);
    QTimer* delay = Timer("DelayedPosTimer");
    ASSERT_TRUE(delay->isActive());
    // The delay must outlast the system's double click time, or the step would come before the
    // second click could cancel it.
    EXPECT_EQ(delay->interval(), QApplication::doubleClickInterval() + 20);
    FireTimer(delay);
    // A delayed click step adds the full Step without snapping, so 37 becomes 47 and not 40.
    EXPECT_EQ(bar->Pos(), 47);
    EXPECT_EQ(changes.count(), 1);

    // Left of the thumb steps down.
    QTest::mouseClick(bar.get(), Qt::LeftButton, {}, QPoint(2, 8));
    FireTimer(delay);
    EXPECT_EQ(bar->Pos(), 37);
}

TEST_F(TrackBarFixture, DoubleClickOnTheTrackDoesNotMove)
{
    bar->SetPos(37);
    QTest::mouseClick(bar.get(), Qt::LeftButton, {}, QPoint(190, 8));
    QTest::mouseDClick(bar.get(), Qt::LeftButton, {}, QPoint(190, 8));
    QTimer* delay = Timer("DelayedPosTimer");
    // Even when the timer is fired by hand, the double click must have withdrawn the pending step.
    FireTimer(delay);
    EXPECT_EQ(bar->Pos(), 37);
    // The next single click steps again.
    QTest::mouseClick(bar.get(), Qt::LeftButton, {}, QPoint(190, 8));
    FireTimer(delay);
    // Step is not set in this test, so the move from 37 to 38 relies on its default of one.
    EXPECT_EQ(bar->Pos(), 38);
}

// A double click on the thumb has no pending step to cancel, and it must leave nothing behind that
// would swallow the next single click on the track.
TEST_F(TrackBarFixture, DoubleClickOnTheThumbLeavesLaterClicksStepping)
{
    bar->SetPos(37);
    const QPoint thumb(bar->ThumbOffset() + 8, 8);
    QTest::mouseDClick(bar.get(), Qt::LeftButton, {}, thumb);   // press, release, double click
    QTest::mouseRelease(bar.get(), Qt::LeftButton, {}, thumb);
    EXPECT_EQ(bar->Pos(), 37);
    QTest::mouseClick(bar.get(), Qt::LeftButton, {}, QPoint(190, 8));
    QTimer* delay = Timer("DelayedPosTimer");
    EXPECT_TRUE(delay->isActive());
    FireTimer(delay);
    EXPECT_EQ(bar->Pos(), 38);
}

TEST_F(TrackBarFixture, ClickStepStaysWithinTheRange)
{
    bar->SetStep(10);
    bar->SetPos(95);
    const int t = bar->ThumbOffset();
    // One pixel past the first one right of the thumb. At 95 the thumb starts near 174, so the
    // click falls near 191 and is still on the bar; the step to 105 is then cut to 100.
    QTest::mouseClick(bar.get(), Qt::LeftButton, {}, QPoint(t + 17, 8));
    FireTimer(Timer("DelayedPosTimer"));
    EXPECT_EQ(bar->Pos(), 100);
}

TEST_F(TrackBarFixture, DraggingTheThumbFollowsTheMouse)
{
    QSignalSpy changes(bar.get(), &TVclxHTrackBar::OnChange);
    // The thumb is taken at its middle, and that distance of 8 pixels is kept while dragging: the
    // mouse at 100 puts the thumb at 92.
    QTest::mousePress(bar.get(), Qt::LeftButton, {}, QPoint(8, 8));
    QTest::mouseMove(bar.get(), QPoint(8 + 92, 8));
    EXPECT_EQ(bar->ThumbOffset(), 92);
    EXPECT_EQ(bar->Pos(), 50);   // round(92 / 183 * 100)
    // Less the 8 pixels this asks for 191, which is limited to the track range of 183.
    QTest::mouseMove(bar.get(), QPoint(199, 8));
    EXPECT_EQ(bar->ThumbOffset(), 183);
    EXPECT_EQ(bar->Pos(), 100);
    QTest::mouseRelease(bar.get(), Qt::LeftButton, {}, QPoint(199, 8));
    // One signal for each of the two moves; the release adds none.
    EXPECT_EQ(changes.count(), 2);
    EXPECT_FALSE(Timer("DelayedPosTimer")->isActive());
}

// With Max equal to Min the span is zero, so a position cannot be worked out by dividing by it.
// The thumb stays at 0 and dragging leaves the value alone.
TEST_F(TrackBarFixture, EqualLimitsKeepTheThumbAtTheStart)
{
    bar->SetMin(5);
    bar->SetMax(5);
    bar->SetPos(5);
    EXPECT_EQ(bar->ThumbOffset(), 0);
    QTest::mousePress(bar.get(), Qt::LeftButton, {}, QPoint(8, 8));
    QTest::mouseMove(bar.get(), QPoint(120, 8));
    QTest::mouseRelease(bar.get(), Qt::LeftButton, {}, QPoint(120, 8));
    EXPECT_EQ(bar->Pos(), 5);
}

TEST_F(TrackBarFixture, ABarShorterThanItsThumbStaysPut)
{
    // The track range would be 10 - 16 - 1 = -7, so the bar must treat it as no room at all, both
    // when dragging and when painting.
    bar->resize(10, 17);
    bar->SetPos(40);
    EXPECT_EQ(bar->ThumbOffset(), 0);
    QTest::mousePress(bar.get(), Qt::LeftButton, {}, QPoint(3, 8));
    QTest::mouseMove(bar.get(), QPoint(9, 8));
    QTest::mouseRelease(bar.get(), Qt::LeftButton, {}, QPoint(9, 8));
    EXPECT_EQ(bar->Pos(), 40);
    EXPECT_FALSE(bar->grab().isNull());
}

// SetPos does not limit the value, only the thumb is held within the track. Code reading Pos()
// must expect values outside Min and Max.
TEST_F(TrackBarFixture, PosOutsideTheRangeIsStoredWithTheThumbAtTheEnd)
{
    bar->SetPos(150);
    EXPECT_EQ(bar->Pos(), 150);
    EXPECT_EQ(bar->ThumbOffset(), 183);
    bar->SetPos(-20);
    EXPECT_EQ(bar->ThumbOffset(), 0);
}

TEST_F(TrackBarFixture, AxisDrawsATickAtMinTheQuartersAndMax)
{
    // Four is the number of intervals, which makes five ticks.
    bar->SetAxis(4);
    const QImage img = bar->grab().toImage();
    const QColor tick = ScaleColorBrightness(bar->Color(), 0.8f);
    int ticks = 0;
    // Counts exact matches along pixel row 1, so a tick wider than one pixel or drawn in a blended
    // colour would fail the test.
    for (int x = 0; x < img.width(); ++x)
        if (img.pixelColor(x, 1) == tick)
            ++ticks;
    EXPECT_EQ(ticks, 5);
    // A tick stands under the middle of the thumb at that value, hence the 8 added to the thumb
    // offset.
    for (int k = 0; k <= 4; ++k)
        EXPECT_EQ(img.pixelColor(bar->PosToPixel(25.0 * k) + 8, 1), tick) << "tick " << k;
    KeepPicture(img, "htrackbar");
}

TEST_F(TrackBarFixture, FocusBlinksTheThumbAndLeavingStopsIt)
{
    bar->activateWindow();
    // A widget gets the keyboard focus only in an active window, so the test has to wait before it
    // calls setFocus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(bar.get(), PatienceMs));
    bar->setFocus();
    ASSERT_TRUE(bar->hasFocus());
    QTimer* blink = Timer("BlinkTimer");
    EXPECT_TRUE(blink->isActive());
    EXPECT_EQ(blink->interval(), 330);
    EXPECT_TRUE(bar->Highlighted());
    // The thumb starts highlighted on focus and one tick turns it off.
    FireTimer(blink);
    EXPECT_FALSE(bar->Highlighted());
    bar->LeaveFocus();
    EXPECT_FALSE(blink->isActive());
    EXPECT_FALSE(bar->Highlighted());
}

TEST_F(TrackBarFixture, ValuePopupShowsThePosAndGoesAfterItsInterval)
{
    bar->grab();   // pop-ups wait for the first paint
    bar->SetShowPosHint(true);
    bar->SetPos(42);
    QWidget* hint = bar->PosHintWindow();
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    // QRect::bottom() is the last row inside the rectangle, so one more is the first row below it.
    // The pop-up thus ends exactly at the upper edge of the bar.
    EXPECT_EQ(hint->geometry().bottom() + 1, bar->mapToGlobal(QPoint(0, 0)).y());
    QTimer* removal = Timer("PosHintTimer");
    EXPECT_EQ(removal->interval(), 2000);
    FireTimer(removal);
    // When the time is up the bar gives null, not a hidden window, so callers must not keep the
    // pointer.
    EXPECT_EQ(bar->PosHintWindow(), nullptr);
}

TEST_F(TrackBarFixture, FocusPopupShowsTheHint)
{
    bar->grab();
    bar->setToolTip(QStringLiteral("Volume"));
    bar->SetShowFocusHint(true);
    bar->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(bar.get(), PatienceMs));
    bar->setFocus();
    ASSERT_NE(bar->FocusHintWindow(), nullptr);
    EXPECT_EQ(Timer("FocusHintTimer")->interval(), 3000);
    // Losing the focus takes the pop-up away at once, without waiting for the 3000 ms timer.
    bar->LeaveFocus();
    EXPECT_EQ(bar->FocusHintWindow(), nullptr);
}
}   // namespace
