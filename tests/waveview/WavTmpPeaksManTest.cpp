/*
 * Checks the wave view manager at two depths: as plain page arithmetic, and as drawing onto real
 * canvases. The arithmetic tests set a document length, a zoom level, a cursor or a scroll
 * position, then read the resulting page back from the paint data. The drawing tests attach
 * canvases and a document store first. Drawing is deferred to the event queue, so they run the
 * queue after each request before they look at pixels or at the rectangles reported as changed.
 * The last tests complete the peak records, once by direct calls and once by the timer.
 */
#include "waveview/WavTmpPeaksMan.h"

#include "support/Patience.h"
#include "waveview/WaveViewTestDoc.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Delivers the events now pending, among them the manager's deferred redraw. Pixels and change
// notices checked without this call would still show the state before the request.
void TmpPeaksManRunQueued() { QCoreApplication::processEvents(); }

// The round brackets keep the comma inside one macro argument; a bare braced pair in EXPECT_EQ
// would be split by the preprocessor.
std::pair<int64_t, int64_t> P(int64_t aStart, int64_t aStop) { return {aStart, aStop}; }

TEST(PeaksManZoom, FactorTable)
{
    // Sixty levels make a factor of ten, and the steps within each decade repeat: 59 gives 9.5, so
    // 359 = 5 * 60 + 59 gives 9.5 * 100,000.
    const std::pair<int, double> cases[] = {{0, 1.0},      {1, 1.05},       {19, 1.95},      {20, 2.0},
                                            {40, 4.0},     {56, 8.0},       {59, 9.5},       {60, 10.0},
                                            {180, 1000.0}, {359, 950000.0}, {360, 1000000.0}};
    for (const auto& [level, factor] : cases)
        EXPECT_DOUBLE_EQ(TWavTmpPeaksMan::ZoomFactor(level), factor) << level;
}

TEST(PeaksManZoom, PageLengthOfALevel)
{
    TWavTmpPeaksMan man;
    man.SetNumSamples(1000000);
    // The page is the document length divided by the factor: level 180 gives 1,000,000 / 1,000.
    // Levels outside 0 to 360 are pulled to the nearer end, so 400 acts as 360 and -3 as 0.
    const std::pair<int, int64_t> cases[] = {{0, 1000000}, {60, 100000}, {180, 1000},
                                             {360, 1},     {400, 1},     {-3, 1000000}};
    for (const auto& [level, page] : cases) {
        man.SetZoom(level);
        EXPECT_EQ(man.PageLength(), page) << level;
        // ViewStop is the last frame shown, not one past it, hence the + 1.
        EXPECT_EQ(man.PaintData().ViewStop - man.PaintData().ViewStart + 1, page) << level;
    }
    EXPECT_EQ(man.Zoom(), 0);
    man.SetNumSamples(400000);
    // 400,000 / 1,000,000 is less than one frame, so the lower limit on the page length decides
    // here.
    man.SetZoom(360);
    EXPECT_EQ(man.PageLength(), 1);   // at least one frame
}

TEST(PeaksManZoom, ZoomToRangePicksTheClosestLevelThatHoldsIt)
{
    TWavTmpPeaksMan man;
    man.SetNumSamples(1000000);
    man.ZoomToRange(1000, 1999);
    EXPECT_EQ(man.Zoom(), 180);
    EXPECT_DOUBLE_EQ(man.GetZoomFactor(), 1000);
    // The page is centred with whole-number division: (1000 + 1999) / 2 = 1499, minus half a page
    // of 500 gives 999. The cursor takes no part and stays at 0.
    EXPECT_EQ(man.PaintData().ViewStart, 999);
    EXPECT_EQ(man.PaintData().ViewStop, 1998);
    EXPECT_EQ(man.Position(), 0);
    man.ZoomToRange(5, 5);   // one frame becomes two, which a page of factor 650,000 holds
    EXPECT_EQ(man.Zoom(), 350);
    EXPECT_EQ(man.PageLength(), 2);
    // Both ends are cut to the document, which leaves all of it and so level 0.
    man.ZoomToRange(-50, 5000000);
    EXPECT_EQ(man.Zoom(), 0);
}

TEST(PeaksManZoom, ZoomKeepsTheCursorWhereItWasInThePage)
{
    TWavTmpPeaksMan man;
    man.SetNumSamples(100000);
    // Without a position mode the page doesn't follow the cursor, so the page changes below come
    // from the zoom alone.
    man.SetPositionMode(TWavTmpPeaksManPositionMode::pomNone);
    man.SetZoom(120);   // 1,000 frames: 0 .. 999
    man.SetPosition(250);
    man.SetZoom(140);   // 500 frames; the cursor stays a quarter into the page
    // Frame 250 was 250 / 1,000 into the old page; a quarter of 500 is 125, and 250 - 125 = 125.
    EXPECT_EQ(man.PaintData().ViewStart, 125);
    EXPECT_EQ(man.PaintData().ViewStop, 624);
    man.SetPosition(90000);   // off the page: a zoom keeps the page's centre instead
    man.SetZoom(120);
    EXPECT_EQ(man.PaintData().ViewStart, 0);   // (125 + 624) / 2 - 500, kept in the document
    EXPECT_EQ(man.PaintData().ViewStop, 999);
}

// A 100,000-frame document at a 1,000-frame page 0 .. 999.
class PeaksManPosition : public testing::Test {
protected:
    PeaksManPosition()
    {
        man.SetNumSamples(100000);
        man.SetZoom(120);
    }
    std::pair<int64_t, int64_t> Page() const { return {man.PaintData().ViewStart, man.PaintData().ViewStop}; }
    TWavTmpPeaksMan man;
};

TEST_F(PeaksManPosition, StepJumpsNearTheEdges)
{
    ASSERT_EQ(Page(), P(0, 999));
    man.SetPosition(900);
    EXPECT_EQ(Page(), P(0, 999));
    man.SetPosition(940);   // not yet in the last 50 frames
    EXPECT_EQ(Page(), P(0, 999));
    // Frame 960 lies in the last 50 frames, 950 to 999, of the page, so the page jumps: 960 - 100
    // = 860.
    man.SetPosition(960);
    EXPECT_EQ(Page(), P(860, 1859));   // cursor 100 frames from the left
    // Frame 900 is only 40 frames into the page that starts at 860. The jump is mirrored: the new
    // page ends 100 frames after the cursor, at 1000.
    man.SetPosition(900);              // backward into the first margin: near the right edge
    EXPECT_EQ(Page(), P(1, 1000));
    man.SetPosition(50000);   // outside: centred
    EXPECT_EQ(Page(), P(49500, 50499));
}

TEST_F(PeaksManPosition, CenterAndNone)
{
    man.SetPositionMode(TWavTmpPeaksManPositionMode::pomCenter);
    man.SetPosition(30000);
    EXPECT_EQ(Page(), P(29500, 30499));
    // Centring would start the page at 99,490; the last start that still gives a full page is
    // 100,000 - 1,000 = 99,000.
    man.SetPosition(99990);   // the page stops at the end
    EXPECT_EQ(Page(), P(99000, 99999));
    man.SetPositionMode(TWavTmpPeaksManPositionMode::pomNone);
    man.SetPosition(10);
    EXPECT_EQ(Page(), P(99000, 99999));
    // Choosing a mode applies it to the cursor at once.
    man.SetPositionMode(TWavTmpPeaksManPositionMode::pomCenter);
    EXPECT_EQ(Page(), P(0, 999));
    EXPECT_EQ(man.Position(), 10);
}

TEST_F(PeaksManPosition, CursorStaysInTheDocument)
{
    // Moves the cursor away from 0 first, so that the 0 expected next can only come from the
    // limit.
    man.SetPosition(300);
    man.SetPosition(-5);
    EXPECT_EQ(man.Position(), 0);
    man.SetPosition(100010);
    EXPECT_EQ(man.Position(), 99999);
    man.ScrollTo(-10);
    EXPECT_EQ(Page(), P(0, 999));
    man.ScrollTo(99900);
    EXPECT_EQ(Page(), P(99000, 99999));
}

TEST(PeaksManSettings, CursorLookIsLimited)
{
    TWavTmpPeaksMan man;
    man.SetCursorContrast(5);
    EXPECT_FLOAT_EQ(man.CursorContrast(), 1);
    man.SetCursorContrast(0);
    EXPECT_FLOAT_EQ(man.CursorContrast(), 0.01f);
    man.SetCursorFrameSize(-3);
    EXPECT_EQ(man.CursorFrameSize(), 0);
}

// A view of a silent document on canvases that count what is shown again.
class PeaksManView : public testing::Test {
protected:
    PeaksManView()
    {
        doc.CompletePeaks();
        canvases.Attach(man.PaintData());
        // The pointer is captured by value because the callbacks outlive the loop variable. Each
        // notice is stored with its canvas, so tests can tell the views apart.
        for (TCanvas* c : {&canvases.Left, &canvases.Right, &canvases.Time})
            c->SetOnChanged([this, c](const QRect& r) { changed.emplace_back(c, r); });
        man.SetWav(&doc.Store());
        man.SetNumSamples(doc.Frames());
        // Grid lines would mix with the colours that the pixel checks expect.
        man.PaintData().ShowGrid = false;
        man.SetCursorFrameSize(6);
        man.SetCursorContrast(0.25f);
        // Draws what the set-up asked for and then drops those notices, so that a test counts just
        // its own.
        TmpPeaksManRunQueued();
        changed.clear();
    }
    int ChangesOf(const TCanvas& c) const
    {
        return int(std::count_if(changed.begin(), changed.end(), [&](const auto& e) { return e.first == &c; }));
    }
    // Members are destroyed in reverse order, so the manager goes before the canvases and the
    // document whose addresses it was given.
    TTestDocument doc{200000, [](int64_t) { return TStereoSample{0, 0}; }};
    TViewCanvases canvases{400, 60};
    TWavTmpPeaksMan man;
    std::vector<std::pair<const TCanvas*, QRect>> changed;
};

TEST_F(PeaksManView, RequestsBetweenTwoPassesMakeOneRedraw)
{
    man.Invalidate();
    man.Invalidate();
    man.ScrollTo(5);
    EXPECT_TRUE(changed.empty());   // nothing is drawn inside the call that asked
    TmpPeaksManRunQueued();
    EXPECT_EQ(ChangesOf(canvases.Left), 1);
    EXPECT_EQ(ChangesOf(canvases.Time), 1);
    EXPECT_EQ(changed.front().second, QRect(0, 0, 400, 60));
}

TEST_F(PeaksManView, CursorBandInvertsItsCentreAndDarkensItsEdges)
{
    man.SetPosition(100000);   // x = round(100000 / 199999 * 400) = 200
    TmpPeaksManRunQueued();
    const int x = 200, y = 10;
    EXPECT_EQ(Pixel(canvases.Left, x, y), QColor(0, 0, 0));             // white inverted
    // With a frame size of 6 the band reaches 6 columns to each side of the cursor. Darkening
    // starts beyond column 3 and grows linearly to the contrast of 0.25 at column 6: 0.75 * 255
    // gives 191.
    EXPECT_EQ(Pixel(canvases.Left, x + 3, y), QColor(255, 255, 255));   // inner half unchanged
    EXPECT_EQ(Pixel(canvases.Left, x - 6, y), QColor(191, 191, 191));   // 1 - contrast at the edge
    EXPECT_EQ(Pixel(canvases.Left, x + 5, y), QColor(212, 212, 212));   // (6 - 5) / 3 * 0.25 + 0.75
    EXPECT_EQ(Pixel(canvases.Left, x + 7, y), QColor(255, 255, 255));
    EXPECT_EQ(Pixel(canvases.Right, x, y), QColor(0, 0, 0));

    man.PaintData().Views[0].BkColor = QColor(200, 100, 50);
    man.SetCursorDrawMode(TWavTmpPeaksCursorDrawMode::cdmSolid);
    TmpPeaksManRunQueued();
    EXPECT_EQ(Pixel(canvases.Left, x, y), QColor(55, 155, 205));   // the background's complement
}

TEST_F(PeaksManView, CursorMoveShowsOnlyTheTwoStripsAgain)
{
    man.SetPosition(100000);
    TmpPeaksManRunQueued();
    changed.clear();
    man.SetPosition(150000);   // x = 300, same page
    TmpPeaksManRunQueued();
    // The old cursor column must be white again, which shows that the first strip was restored and
    // not just the second one drawn.
    EXPECT_EQ(Pixel(canvases.Left, 200, 10), QColor(255, 255, 255));
    EXPECT_EQ(Pixel(canvases.Left, 300, 10), QColor(0, 0, 0));
    ASSERT_EQ(ChangesOf(canvases.Left), 2);
    for (const auto& [canvas, rect] : changed)
        EXPECT_EQ(rect.width(), 13);
    EXPECT_EQ(ChangesOf(canvases.Time), 0);

    changed.clear();
    man.SetPosition(151000);   // x = 302: the strips overlap, one copy of both
    TmpPeaksManRunQueued();
    ASSERT_EQ(ChangesOf(canvases.Left), 1);
    // The strips cover columns 294 to 306 and 296 to 308; their union is 294 to 308, 15 columns
    // wide.
    EXPECT_EQ(changed.front().second, QRect(294, 0, 15, 60));
}

TEST_F(PeaksManView, HitTests)
{
    man.SetPosition(100000);
    TmpPeaksManRunQueued();
    const TWavTmpPeaksPaintData& d = man.PaintData();
    constexpr THitTestKind inArea = THitTestKind::InArea, frameAt = THitTestKind::FrameAt;
    // The first and last columns answer with exactly the ends of the page, in the wave views and
    // in the time view, which has index 2.
    EXPECT_EQ(man.HitTest(0, 0, 30, frameAt), d.ViewStart);
    EXPECT_EQ(man.HitTest(1, 399, 30, frameAt), d.ViewStop);
    EXPECT_EQ(man.HitTest(2, 399, 5, frameAt), d.ViewStop);
    EXPECT_EQ(man.HitTest(0, 400, 30, frameAt), TWavTmpPeaksMan::NoHit);
    EXPECT_EQ(man.HitTest(3, 10, 30, frameAt), TWavTmpPeaksMan::NoHit);
    EXPECT_EQ(man.HitTest(0, 10, 59, inArea), 0);
    EXPECT_EQ(man.HitTest(0, 10, 60, inArea), TWavTmpPeaksMan::NoHit);
    // The cursor's band answers with the frame under the cursor itself.
    EXPECT_EQ(man.HitTest(0, 204, 10, THitTestKind::CursorFrame), man.HitTest(0, 200, 10, frameAt));
    EXPECT_EQ(man.HitTest(0, 190, 10, THitTestKind::CursorFrame), TWavTmpPeaksMan::NoHit);
}

TEST(PeaksManCompletion, PeaksAreCompletedOneBlockPerCall)
{
    const int blocks = 12;
    TTestDocument doc(blocks * 65536, FullScaleSine(20));
    TViewCanvases canvases(300, 60);
    TWavTmpPeaksMan man;
    canvases.Attach(man.PaintData());
    man.SetWav(&doc.Store());
    man.SetNumSamples(doc.Frames());
    TmpPeaksManRunQueued();
    int incomplete = 0;
    while (!man.UpdatePeaks())
        ++incomplete;
    // The call that completes the last block still returns false; the next one finds nothing left
    // and returns true. That makes 12 false results for 12 blocks.
    EXPECT_EQ(incomplete, blocks);
    // The -1 makes a missing record fail the check instead of being dereferenced.
    for (const auto& record : *doc.PeakList())
        EXPECT_EQ(record ? record->State : -1, 2);
    EXPECT_NEAR(man.MaxLevels().Document[0], 1.0, 1e-6);
    EXPECT_NEAR(man.MaxLevels().Page[1], 1.0, 1e-6);
    EXPECT_EQ(man.MaxLevels().Selection[0], 0);
    man.PaintData().SelStart = 100;
    // The wave repeats every 20 frames, so frame 100 is at phase 0 and frame 104 gives sin(0.4
    // pi), about 0.951. Frame 105 is the peak, so reading one frame too many would give 1.0.
    man.PaintData().SelStop = 104;   // 0, sin(pi/10), ... up to the frame 5 before the peak
    QTest::qWait(int(550));
    man.UpdatePeaks();
    EXPECT_NEAR(man.MaxLevels().Selection[0], std::sin(2 * std::numbers::pi * 4 / 20), 1e-4);
}

TEST(PeaksManCompletion, TimerFillsTheViewWhileItIsShown)
{
    TTestDocument doc(30 * 65536, FullScaleSine(20));
    TViewCanvases canvases(300, 60);
    TWavTmpPeaksMan man;
    canvases.Attach(man.PaintData());
    man.PaintData().ShowGrid = false;
    man.SetWav(&doc.Store());
    man.SetNumSamples(doc.Frames());
    TmpPeaksManRunQueued();
    // Before any record exists the view shows silence: a line through the middle.
    EXPECT_FALSE(WaveColumnsInRow(canvases.Left, man.PaintData().Views[0], 5) > 250);
    man.SetToggleTimer(true);
    // Waiting runs the event loop, which the timer needs in order to fire. A column spans over
    // 6,000 frames, hundreds of periods, so once its peaks are known a full-scale wave reaches row
    // 5.
    ASSERT_TRUE(QTest::qWaitFor([&] { return WaveColumnsInRow(canvases.Left, man.PaintData().Views[0], 5) > 250; },
                                PatienceMs));
    for (const auto& record : *doc.PeakList())
        EXPECT_EQ(record ? record->State : -1, 2);
    man.SetToggleTimer(false);
    EXPECT_FALSE(man.ToggleTimer());
}

}   // namespace
