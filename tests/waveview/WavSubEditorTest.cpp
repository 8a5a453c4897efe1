/*
 * Drives the wave view as a user and its owner do, with mouse events on the paint boxes, clicks on
 * the tool bar and calls from outside, and checks selection, cursor, page and pixels. Most tests
 * use a fixture with 1,000 frames under each column at the widest zoom, so expected frames can be
 * read off the mouse positions. Generated documents stand in for sound files and can count how
 * often their frames are read. The later tests cover peak files, very long documents and a view
 * repainted piece by piece while its store grows. A view holds a pointer to its store, so it is
 * destroyed first or detached.
 */
#include "waveview/WavSubEditor.h"

#include "controls/VclxHTrackBar.h"
#include "controls/VclxToolBarButton.h"
#include "foundation/ArvCfg.h"
#include "platform/IniFile.h"
#include "samplestore/WavTmp.h"
#include "support/Patience.h"
#include "support/Pictures.h"
#include "support/SignalLoader.h"
#include "support/TestEnv.h"
#include "support/TxrCoverage.h"
#include "waveview/PaintBox.h"
#include "waveview/WavSubEditorFrames.h"
#include "waveview/WaveViewTestDoc.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Registered during static initialisation, like the window after it; neither constant is read in
// this file.
const bool subEditorKeys = RegisterTxrKeys("arveditorsubform.txr", {"Track", "HintStartMove", "HintStopMove"});
const bool subEditorWindow =
    RegisterTxrWindow("TWavSubEditor", [] { return std::make_unique<TWavSubEditor>(nullptr); });

constexpr int Y = 40;   // a row inside the left wave box

// Handles waiting events once. Repaints in particular are not done when a call returns, so tests
// run this before they look at the result.
void RunQueued() { QCoreApplication::processEvents(); }

// A document of a generated signal in a memory store, with peak records of both channels.
struct TDocument {
    // The number of peak channels is set before the store is opened. The loader reports 44.1 kHz
    // for each document.
    TDocument(int64_t aFrames, TSignalLoader::TFrameFunction aFrame) : loader(aFrames, 44100, std::move(aFrame))
    {
        store.SetPeaks(2);
        store.Open("", &loader, false);
    }
    // Polls until the records cover the last frame. Tests that count reads of the signal leave
    // this out, because it makes the store go through the whole document.
    void CompletePeaks()
    {
        while (!store.PeaksReady(0, loader.NumSamples() - 1)) {
        }
    }
    // Declared before the store, which holds a pointer to it, so that it is destroyed after the
    // store.
    TSignalLoader loader;
    TWavTmp store;
};

// Passes only a pointer to the store. The caller destroys the view before the document or detaches
// it with SetWav(nullptr).
void Bind(TWavSubEditor& aView, TDocument& aDoc)
{
    aView.SetWav(&aDoc.store);
    aView.SetSampleRate(44100);
    aView.SetStereo(true);
    aView.SetNumSamples(aDoc.loader.NumSamples());
}

// A shown view whose wave boxes are W pixels wide over a document of 1000 W frames, so that the
// frame under column x at the widest zoom is 1000 x.
class WaveView : public testing::Test {
protected:
    void SetUp() override
    {
        view = std::make_unique<TWavSubEditor>();
        view->resize(600, 300);
        view->show();
        // The boxes get their final width only once the view is laid out and shown, and everything
        // measured below depends on that width.
        ASSERT_TRUE(QTest::qWaitFor([this] { return view->Shown(); }, PatienceMs));
        box = view->findChild<TPaintBox*>("LPaintBox");
        W = box->width();
        // Tests drag to columns as far as 450 and need some room beside them, so a much narrower
        // box would make them meaningless.
        ASSERT_GT(W, 400);
        N = int64_t(W) * 1000;
        doc = std::make_unique<TDocument>(N, FullScaleSine(441));
        doc->CompletePeaks();
        Bind(*view, *doc);
        // Lets a plain click move the cursor without first waiting for a possible double click;
        // one test switches the wait back on.
        view->NeedleDelay = false;
        view->Events.OnSelectionChanged = [this](TWavSubEditor&) { ++selectionChanges; };
        view->Events.OnCursorChanged = [this](TWavSubEditor&) { ++cursorChanges; };
    }
    // The view goes first, while the document and the counters used by its handlers still exist.
    void TearDown() override { view.reset(); }

    // Finds a child by its Qt object name, so renaming a control in the view breaks the tests that
    // look for it. The view keeps ownership.
    template <typename T>
    T* Find(const char* aName) const
    {
        T* found = view->findChild<T*>(aName);
        EXPECT_NE(found, nullptr) << aName;
        return found;
    }
    // Press, Move and Release send to the left wave box in its own coordinates, so x is directly
    // the column whose frame is expected.
    void Press(int x, Qt::KeyboardModifiers aKeys = {}) { QTest::mousePress(box, Qt::LeftButton, aKeys, {x, Y}); }
    void Move(int x) { QTest::mouseMove(box, {x, Y}); }
    void Release(int x) { QTest::mouseRelease(box, Qt::LeftButton, {}, {x, Y}); }
    // Goes through the midpoint, so the view sees a drag in progress and not just its end points.
    void Drag(int aFrom, int aTo)
    {
        Press(aFrom);
        Move((aFrom + aTo) / 2);
        Move(aTo);
        Release(aTo);
        RunQueued();
    }
    // Both ends are inclusive, and -1, -1 means no selection.
    std::pair<int64_t, int64_t> Selection() const { return {view->GetSelStart(), view->GetSelStop()}; }
    // Inclusive at both ends, so the page length is the difference plus one.
    std::pair<int64_t, int64_t> Page() const { return {view->GetViewStart(), view->GetViewStop()}; }

    std::unique_ptr<TDocument> doc;
    std::unique_ptr<TWavSubEditor> view;
    TPaintBox* box = nullptr;
    int W = 0;
    int64_t N = 0;
    int selectionChanges = 0, cursorChanges = 0;
};

using TRange = std::pair<int64_t, int64_t>;

// From column 100 to 300 the frames are 100,000 .. 299,999, as the frame under the later column is
// left out. The direction makes no difference, and two pixels are enough for a drag.
TEST_F(WaveView, DraggingSelectsFromTheEarlierFrameToOneBeforeTheLater)
{
    struct {
        int From, To;
        TRange Expected;
    } const cases[] = {{100, 300, {100000, 299999}}, {300, 100, {100000, 299999}}, {0, 2, {0, 1999}}};
    for (const auto& c : cases) {
        view->SetSelection(-1, -1);
        Move(W / 2);   // away from any edge
        // Cleared after the set-up calls, so only the drag itself is counted.
        selectionChanges = 0;
        Drag(c.From, c.To);
        EXPECT_EQ(Selection(), c.Expected) << c.From << " -> " << c.To;
        EXPECT_EQ(selectionChanges, 1);
        EXPECT_EQ(view->CursorFrame(), c.Expected.first) << "the cursor goes to the selection's start";
    }
}

// A shift of one pixel still counts as a click, and the cursor then goes to where the button came
// up: 151 gives frame 151,000.
TEST_F(WaveView, AClickWithoutMovingRemovesTheSelectionAndPutsTheCursorThere)
{
    for (const int moved : {0, 1}) {
        view->SetSelection(10000, 20000);
        Press(150);
        Release(150 + moved);
        RunQueued();
        EXPECT_EQ(Selection(), TRange(-1, -1)) << moved;
        EXPECT_EQ(view->CursorFrame(), (150 + moved) * 1000) << moved;
    }
}

// An edge is grabbed within a few pixels, and the pointer's shape shows it. The test hovers before
// each press, as a real mouse would.
TEST_F(WaveView, DraggingAnEdgeMovesOnlyThatEdge)
{
    view->SetSelection(100000, 299999);
    Move(101);   // within three pixels of the start
    EXPECT_EQ(box->cursor().shape(), Qt::SplitHCursor);
    selectionChanges = 0;
    Press(101);
    Move(80);
    Move(50);
    Release(50);
    EXPECT_EQ(Selection(), TRange(50000, 299999));
    // Two moves and a release make one notification: the owner hears of the finished edge, not of
    // every step.
    EXPECT_EQ(selectionChanges, 1);
    EXPECT_EQ(box->cursor().shape(), Qt::PointingHandCursor);

    // The stop frame 299,999 lies under column 299, so that is where the edge is grabbed. Dropped
    // on column 400, it becomes 399,999.
    Move(299);   // the stop edge
    Press(299);
    Move(400);
    Release(400);
    EXPECT_EQ(Selection(), TRange(50000, 399999));

    // An edge dragged over the other stops one frame short of it.
    Move(50);
    // Column 500 is past the stop at 399,999, so the start ends at 399,998 and the selection keeps
    // two frames. The two edges never swap roles.
    Press(50);
    Move(500);
    Release(500);
    EXPECT_EQ(Selection(), TRange(399998, 399999));

    view->SetSelection(100000, 299999);
    Move(299);
    Press(299);
    Move(20);
    Release(20);
    // The same limit from the other side: the stop is held one frame after the start.
    EXPECT_EQ(Selection(), TRange(100000, 100001));
}

// A press away from both edges sets the cursor but keeps the selection, so the owner can offer a
// menu for it. The flag in the event tells the owner which case it has.
TEST_F(WaveView, AClickWellInsideTheSelectionIsReportedAndKeepsIt)
{
    std::vector<std::pair<bool, int64_t>> downs;
    view->Events.OnWaveMouseDown = [&](TWavSubEditor&, int, bool aInside, int64_t aFrame, int) {
        downs.emplace_back(aInside, aFrame);
    };
    view->SetSelection(100000, 299999);
    Press(200);
    Release(200);
    RunQueued();
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0], std::make_pair(true, int64_t(200000)));
    EXPECT_EQ(Selection(), TRange(100000, 299999));
    EXPECT_EQ(view->CursorFrame(), 200000);

    // Without the edge menu the same click is a plain click.
    view->EdgeMenu = false;
    Press(200);
    Release(200);
    RunQueued();
    EXPECT_EQ(downs.back(), std::make_pair(false, int64_t(200000)));
    EXPECT_EQ(Selection(), TRange(-1, -1));
}

// The owner's menu, opened by a press inside the selection, takes that press's release; the
// drag after it still selects and is reported.
TEST_F(WaveView, ADragAfterAPressWhoseReleaseWentElsewhereIsReported)
{
    view->SetSelection(100000, 299999);
    Press(200);                   // inside: the owner opens its menu, which gets the release
    view->SetSelection(-1, -1);   // the menu's choice: no selection
    // Cleared here because changing the selection from outside may also have been counted.
    selectionChanges = 0;
    Drag(350, 450);
    EXPECT_EQ(Selection(), TRange(350000, 449999));
    EXPECT_EQ(selectionChanges, 1) << "the owner learns of the new selection";
}

// With the wait switched on, a click only starts a timer. The cursor moves when the timer fires,
// and a double click stops it before that.
TEST_F(WaveView, WithDoubleClicksTheCursorMovesLateAndADoubleClickCancelsIt)
{
    view->NeedleDelay = true;
    int doubleClicks = 0;
    view->Events.OnWaveDblClick = [&](TWavSubEditor&) { ++doubleClicks; };
    auto* needle = Find<QTimer>("SetNeedleTimer");
    Press(150);
    Release(150);
    RunQueued();
    // The cursor has not moved yet, although the click is complete and its events have been
    // handled.
    EXPECT_EQ(view->CursorFrame(), 0);
    EXPECT_TRUE(needle->isActive());
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->CursorFrame() == 150000; }, PatienceMs));
    EXPECT_EQ(cursorChanges, 1);

    // A double click: press and release, the double click, which the platform may or may not
    // precede with a second press, and the last release.
    for (const bool secondPress : {false, true}) {
        Press(250);
        Release(250);
        if (secondPress)
            Press(250);
        QTest::mouseDClick(box, Qt::LeftButton, {}, {250, Y});
        Release(250);
        RunQueued();
        // The timer must be stopped, not just ignored, or the cursor would jump shortly after the
        // double click.
        EXPECT_FALSE(needle->isActive()) << secondPress;
        EXPECT_EQ(view->CursorFrame(), 150000) << secondPress;
    }
    // One for each pass of the loop, so the optional second press neither adds a double click nor
    // hides one.
    EXPECT_EQ(doubleClicks, 2);
    EXPECT_EQ(cursorChanges, 1);
}

// The cursor moves on the press, without the wait, and the owner is told on the release.
TEST_F(WaveView, ShiftAndCtrlClicksSetTheCursorAtOnceAndAreReportedOnRelease)
{
    std::vector<std::string> clicks;
    view->Events.OnShiftClick = [&](TWavSubEditor&, int x, int) { clicks.push_back("shift " + std::to_string(x)); };
    view->Events.OnCtrlClick = [&](TWavSubEditor&, int x, int) { clicks.push_back("ctrl " + std::to_string(x)); };
    view->Events.OnWaveRightClick = [&](TWavSubEditor&, int x, int) { clicks.push_back("right " + std::to_string(x)); };
    Press(150, Qt::ShiftModifier);
    EXPECT_EQ(view->CursorFrame(), 150000);
    EXPECT_EQ(cursorChanges, 1);
    EXPECT_TRUE(clicks.empty());
    // The modifier is given again on the release, which the Release helper does not do.
    QTest::mouseRelease(box, Qt::LeftButton, Qt::ShiftModifier, {150, Y});
    Press(250, Qt::ControlModifier);
    EXPECT_EQ(view->CursorFrame(), 250000);
    QTest::mouseRelease(box, Qt::LeftButton, Qt::ControlModifier, {250, Y});
    view->SetSelection(10000, 20000);
    QTest::mouseClick(box, Qt::RightButton, {}, {300, Y});
    EXPECT_EQ(clicks, (std::vector<std::string>{"shift 150", "ctrl 250", "right 300"}));
    EXPECT_EQ(Selection(), TRange(10000, 20000)) << "a right click selects nothing";
}

// One click changes the level by 10 and stops at 0 and 360, so 355 goes to 360 and 5 to 0. The
// zoom bar has to follow each time.
TEST_F(WaveView, ZoomStepsStayWithinTheLevels)
{
    auto* zoomIn = Find<TVclxToolBarButton>("BtnZoomIn");
    auto* zoomOut = Find<TVclxToolBarButton>("BtnZoomOut");
    auto* bar = Find<TVclxHTrackBar>("ZoomTrackBar");
    struct {
        int From;
        TVclxToolBarButton* Button;
        int Expected;
    } const cases[] = {{0, zoomIn, 10},    {0, zoomOut, 0},    {5, zoomOut, 0},
                       {355, zoomIn, 360}, {360, zoomIn, 360}, {200, zoomOut, 190}};
    for (const auto& c : cases) {
        view->Zoom().SetLevel(c.From);
        QTest::mouseClick(c.Button, Qt::LeftButton);
        EXPECT_EQ(view->Zoom().Level(), c.Expected) << c.From;
        EXPECT_EQ(bar->Pos(), c.Expected);
        // The page is the document divided by the zoom factor and rounded. It never falls below
        // one frame, even where the division would round to zero.
        const int64_t page = std::max<int64_t>(std::llround(double(N) / TWavTmpPeaksMan::ZoomFactor(c.Expected)), 1);
        EXPECT_EQ(Page().second - Page().first + 1, page) << c.From;
    }
    // Moving the bar changes the zoom as well. Level 120 is a factor of 100 and level 60 one of
    // 10, so 60 levels make a factor of ten.
    bar->SetPos(120);   // as a drag of the bar does
    EXPECT_EQ(view->Zoom().Level(), 120);
    EXPECT_DOUBLE_EQ(view->Zoom().Factor(), 100);
}

// Without a selection the button does nothing. With one, the page has to hold all of it and still
// be as short as the levels allow.
TEST_F(WaveView, ZoomToSelectionShowsItAndZoomOutFullTheWholeDocument)
{
    view->Zoom().SetLevel(30);
    auto* button = Find<TVclxToolBarButton>("BtnZoomInSelection");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(view->Zoom().Level(), 30) << "no selection: the zoom stays";

    view->SetSelection(200000, 209999);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_LE(Page().first, 200000);
    EXPECT_GE(Page().second, 209999);
    // At 60 levels to a factor of ten, one level changes the page by about 4 percent, so the best
    // level for 10,000 frames stays below 11,000.
    EXPECT_LT(Page().second - Page().first + 1, 11000) << "the closest level that still holds it";
    EXPECT_EQ(Find<TVclxHTrackBar>("ZoomTrackBar")->Pos(), view->Zoom().Level());

    QTest::mouseClick(Find<TVclxToolBarButton>("BtnZoomOutFull"), Qt::LeftButton);
    EXPECT_EQ(view->Zoom().Level(), 0);
    EXPECT_EQ(Page(), TRange(0, N - 1));
}

TEST_F(WaveView, TheScrollBarAndTheRulerMoveThePage)
{
    auto* bar = Find<TVclxHTrackBar>("TimeTrackBar");
    view->Zoom().SetLevel(60);   // a tenth of the document: 100 frames a pixel
    // Exact, because the document has 1,000 frames for each column and so divides by ten.
    const int64_t page = N / 10;
    ASSERT_EQ(Page(), TRange(0, page - 1));

    // Asks for far more than there is; the page stops at the last frame and keeps its length. The
    // bar runs from 0 to 1000.
    view->Zoom().ScrollBy(N);
    EXPECT_EQ(Page(), TRange(N - page, N - 1));
    EXPECT_EQ(bar->Pos(), 1000);
    view->Zoom().ScrollBy(-N);
    EXPECT_EQ(Page(), TRange(0, page - 1));
    EXPECT_EQ(bar->Pos(), 0);

    bar->SetPos(500);   // as a drag of the bar does
    // The largest start a page can have, which equals N - page. The bar's position is a share of
    // this and not of the whole document, so 1000 means the last page.
    const int64_t room = N - (page - 1) - 1;
    EXPECT_EQ(Page().first, std::llround(double(room) * 0.5));
    EXPECT_EQ(Page().second - Page().first + 1, page);

    // Dragging the ruler to the left by 100 pixels moves the page 10,000 frames on.
    auto* ruler = Find<TPaintBox>("TimePaintBox");
    // The two moves of 50 pixels at 100 frames each have to add up to 10,000 frames.
    const int64_t before = Page().first;
    QTest::mousePress(ruler, Qt::LeftButton, {}, {300, 5});
    QTest::mouseMove(ruler, {250, 5});
    QTest::mouseMove(ruler, {200, 5});
    QTest::mouseRelease(ruler, Qt::LeftButton, {}, {200, 5});
    EXPECT_EQ(Page().first, before + 10000);
    EXPECT_EQ(bar->Pos(), int(Page().first * 1000 / room));

    // Not past the end, and not at all while the whole document is shown.
    view->Zoom().ScrollBy(N - page - 5000 - Page().first);
    // The page starts 5,000 frames before its last possible place and the drag asks for 10,000, so
    // it has to stop halfway.
    QTest::mousePress(ruler, Qt::LeftButton, {}, {300, 5});
    QTest::mouseMove(ruler, {200, 5});
    QTest::mouseRelease(ruler, Qt::LeftButton, {}, {200, 5});
    EXPECT_EQ(Page(), TRange(N - page, N - 1));
    // With the whole document on the page there is nowhere to scroll to, so the drag must change
    // nothing.
    view->Zoom().ZoomOutFull();
    QTest::mousePress(ruler, Qt::LeftButton, {}, {300, 5});
    QTest::mouseMove(ruler, {100, 5});
    QTest::mouseRelease(ruler, Qt::LeftButton, {}, {100, 5});
    EXPECT_EQ(Page(), TRange(0, N - 1));
}

// Near the right edge a timer scrolls on while the mouse rests, and the selection has to grow with
// the page.
TEST_F(WaveView, DraggingPastTheRightEdgeScrollsAndStretchesTheSelection)
{
    view->Zoom().SetLevel(60);
    auto* timer = Find<QTimer>("AutoScrollTimer");
    Press(100);
    Move(200);
    Move(W - 2);
    EXPECT_TRUE(timer->isActive());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Page().first > 0; }, PatienceMs));
    // The right edge's frame is worked out from the page as it is now, since the page has moved an
    // unknown number of times by this point. As with any drag, the selection ends one frame before
    // it.
    EXPECT_EQ(Selection().second, FrameAtX(W - 1, W, Page().first, Page().second) - 1)
        << "the selection reaches the right edge";
    Release(W - 2);
    // Releasing the button must stop the timer, or the page would go on scrolling.
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(Selection().first, 10000) << "column 100 at 100 frames a pixel";
}

TEST_F(WaveView, ShortDocumentsPaintOnlyTheBackground)
{
    // A colour the view does not use. It is painted over the boxes before each redraw, so a pixel
    // left untouched is not mistaken for background.
    const QColor marker(255, 0, 255);
    auto mark = [&] {
        for (auto* b : {box, Find<TPaintBox>("RPaintBox")})
            b->Canvas().Image().fill(marker);
    };
    auto onlyBackground = [&](TPaintBox* b, const QColor& aBk) {
        const QImage& image = b->Canvas().Image();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) != aBk)
                    return false;
        return true;
    };
    // No frames and a single frame are the documents too short for a wave.
    for (const int64_t frames : {0, 1}) {
        view->SetNumSamples(frames);
        mark();
        view->RedrawWave();
        RunQueued();
        EXPECT_TRUE(onlyBackground(box, view->Colors.LeftBk)) << frames;
        EXPECT_TRUE(onlyBackground(Find<TPaintBox>("RPaintBox"), view->Colors.RightBk)) << frames;
    }
    // The same check sees a wave where there is one.
    view->SetNumSamples(N);
    mark();
    view->RedrawWave();
    RunQueued();
    EXPECT_FALSE(onlyBackground(box, view->Colors.LeftBk));
    // In the middle column, above the centre line, where a full-scale sine is sure to reach.
    const QColor wave = box->Canvas().Image().pixelColor(W / 2, 15);
    EXPECT_TRUE(wave == view->Colors.LeftFill || wave == view->Colors.LeftFrame);
}

// The left box takes over the room of the hidden right one. The view also changes the number of
// peak channels in the store itself, so going back to stereo has to ask for two again.
TEST_F(WaveView, AMonoViewHidesTheRightChannelAndKeepsOneChannelOfPeaks)
{
    auto* right = Find<TPaintBox>("RPaintBox");
    const int stereoHeight = box->height();
    view->SetStereo(false);
    EXPECT_FALSE(right->isVisible());
    EXPECT_GT(box->height(), stereoHeight * 3 / 2);
    EXPECT_EQ(doc->store.Peaks(), 1);
    view->SetStereo(true);
    EXPECT_TRUE(right->isVisible());
    EXPECT_EQ(box->height(), stereoHeight);
    EXPECT_EQ(doc->store.Peaks(), 2);
}

// A negative start removes the selection, while an end past the document is cut to the last frame.
// Setting just the start to N leaves it at 10.
TEST_F(WaveView, SelectionsAndTrackMarksAreLimitedNotRefused)
{
    view->SetSelection(-5, 100);
    EXPECT_EQ(Selection(), TRange(-1, -1));
    view->SetSelection(10, N + 50);
    EXPECT_EQ(Selection(), TRange(10, N - 1));
    view->SetSelStart(N);
    view->SetSelStop(N);
    EXPECT_EQ(Selection(), TRange(10, N - 1));
    view->SetSelStop(500);
    EXPECT_EQ(Selection(), TRange(10, 500));

    using TMark = std::pair<int64_t, int64_t>;
    auto mark = [&](int i) { return TMark(view->GetTrackMark(i).Start, view->GetTrackMark(i).Stop); };
    // Marks count from 1. Setting the third in an empty list makes three, and those skipped over
    // read -1, -1.
    view->SetTrackMark(3, 100, 200);
    // There is no mark 0, so this is ignored; reading an index outside the list gives 0, 0.
    view->SetTrackMark(0, 5, 6);
    ASSERT_EQ(view->GetTrackMarkCount(), 3);
    EXPECT_EQ(mark(1), TMark(-1, -1));
    EXPECT_EQ(mark(3), TMark(100, 200));
    EXPECT_EQ(mark(0), TMark(0, 0));
    EXPECT_EQ(mark(4), TMark(0, 0));
    // Marks added through the count start as 0, 0, unlike those skipped over above, and existing
    // ones are kept.
    view->SetTrackMarkCount(5);
    EXPECT_EQ(mark(5), TMark(0, 0));
    EXPECT_EQ(mark(3), TMark(100, 200));
    view->ClearTrackMarks();
    EXPECT_EQ(view->GetTrackMarkCount(), 0);
}

// The pop-up comes after a delay but disappears at once when the mouse leaves the edge. For the
// start edge it opens to the right of the mouse and above it.
TEST_F(WaveView, TheTrackInfoPopUpFollowsTheEdgeUnderTheMouse)
{
    view->TrackInfo().ExtraHints = true;
    view->SetSelection(100000, 299999);
    Move(101);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->TrackInfo().Window() && view->TrackInfo().Window()->isVisible(); },
                                PatienceMs));
    const QWidget* info = view->TrackInfo().Window();
    const QPoint mouse = box->mapToGlobal(QPoint(101, Y));
    EXPECT_EQ(info->geometry().left(), mouse.x()) << "starts at the mouse for the start edge";
    EXPECT_LT(info->geometry().bottom(), mouse.y());
    Move(W / 2);
    EXPECT_FALSE(view->TrackInfo().Window()->isVisible());

    view->TrackInfo().SetEnabled(false);
    Move(299);
    // Looking at the timer shows that nothing is pending, so the test need not wait to see that no
    // pop-up appears.
    EXPECT_FALSE(Find<QTimer>("ShowTrackInfoTimer")->isActive());
}

// The same drag is made in both modes, so its success at the end shows that the earlier one failed
// because of the mode and not because of the drag.
TEST_F(WaveView, ViewOnlyHidesTheControlsAndIgnoresTheMouse)
{
    view->SetViewOnly(true);
    EXPECT_FALSE(Find<QWidget>("ControlPanel")->isVisible());
    EXPECT_FALSE(Find<QWidget>("BtnLSelect")->isVisible());
    view->SetSelection(10000, 20000);
    Drag(100, 300);
    EXPECT_EQ(Selection(), TRange(10000, 20000));
    view->SetViewOnly(false);
    EXPECT_TRUE(Find<QWidget>("ControlPanel")->isVisible());
    Drag(100, 300);
    EXPECT_EQ(Selection(), TRange(100000, 299999));
}

// The view borrows the panel: it becomes a child of the bar while it is there, and the view has to
// remember the former parent to give it back.
TEST_F(WaveView, ExtraControlsGoIntoTheBarAndBackToTheirOwner)
{
    QWidget owner;
    auto* panel = new QWidget(&owner);
    panel->resize(80, 20);
    auto* extra = Find<QWidget>("ExtraControlPanel");
    view->AddExtraControl(panel);
    EXPECT_EQ(panel->parentWidget(), extra);
    // The panel's 80 pixels and 8 more around it. Once empty, the bar shrinks to a width of 1.
    EXPECT_EQ(extra->width(), 88);
    EXPECT_TRUE(panel->isVisible());
    view->RemoveExtraControl(panel);
    EXPECT_EQ(panel->parentWidget(), &owner);
    // The owner is never shown, so isVisible() would be false in any case; isVisibleTo() tells
    // whether the panel itself was hidden.
    EXPECT_FALSE(panel->isVisibleTo(&owner));
    EXPECT_EQ(extra->width(), 1);
}

// Both channels start selected, so the click switches the right one off and its wave is no longer
// drawn. A change made by a call is reported just like a click.
TEST_F(WaveView, ChannelButtonsSayWhichChannelsAreEdited)
{
    std::vector<std::pair<int, bool>> events;
    view->Events.OnChannelSelect = [&](TWavSubEditor&, int aChannel, bool aDown) {
        events.emplace_back(aChannel, aDown);
    };
    QTest::mouseClick(Find<TVclxToolBarButton>("BtnRSelect"), Qt::LeftButton);
    EXPECT_FALSE(view->GetChannelSelect(1));
    EXPECT_FALSE(view->PeaksMan().PaintData().Views[1].DrawWave);
    view->SetChannelSelect(1, true);
    EXPECT_TRUE(view->GetChannelSelect(1));
    EXPECT_EQ(events, (std::vector<std::pair<int, bool>>{{1, false}, {1, true}}));
}

// The page moves only during playback. In centre mode it moves for each cursor change, in step
// mode when the cursor leaves the page, and not at all while the selection is in view.
TEST_F(WaveView, DuringPlaybackThePageFollowsTheCursorByTheMode)
{
    struct {
        const char* Name;
        bool Playing, Center, SelectionInPage;
        bool CentresOnACursorInThePage, FollowsACursorOffThePage;
    } const cases[] = {{"CentreCursor", true, true, false, true, true},
                       {"Step", true, false, false, false, true},
                       {"SelectionInView", true, false, true, false, false},
                       {"Stopped", false, true, false, false, false}};
    const int64_t page = N / 10;
    for (const auto& c : cases) {
        // Playback and centring are switched off first, so that placing the page and cursor for
        // the next case does not itself scroll.
        view->SetPlaying(false);
        view->SetCenterCursor(false);
        view->SetSelection(-1, -1);
        view->Zoom().SetLevel(60);
        view->Zoom().ScrollBy(N / 2 - view->GetViewStart());
        view->SetCursor(N / 2 + 10);
        if (c.SelectionInPage)
            view->SetSelection(N / 2 + 100, N / 2 + 200);
        view->SetCenterCursor(c.Center);
        view->SetPlaying(c.Playing);
        // Read only after the modes are set, so a page move caused by those calls is not counted
        // as following the cursor.
        const int64_t start = view->GetViewStart();
        // Three quarters along the page: still on it, but well away from its centre. Only centring
        // has a reason to move the page now.
        view->SetCursor(start + page * 3 / 4);
        EXPECT_EQ(view->GetViewStart() != start, c.CentresOnACursorInThePage) << c.Name;
        // An eighth of the document lies far before the page, which starts near the middle.
        view->SetCursor(N / 8);
        EXPECT_EQ(view->GetViewStart() <= N / 8 && N / 8 <= view->GetViewStop(), c.FollowsACursorOffThePage) << c.Name;
    }
    // The scroll bar learns of a page the cursor moved when the peaks are next checked.
    auto* bar = Find<TVclxHTrackBar>("TimeTrackBar");
    view->SetPlaying(true);
    view->SetCursor(N - 1);
    EXPECT_EQ(view->GetViewStop(), N - 1);
    view->CheckPeaksReady();
    EXPECT_EQ(bar->Pos(), 1000);
    view->SetPlaying(false);
}

TEST_F(WaveView, TheAlignButtonMovesTheControlBarAndRemembersIt)
{
    auto* bar = Find<QWidget>("ControlPanel");
    auto* main = Find<QWidget>("MainPanel");
    auto* align = Find<TVclxToolBarButton>("BtnAlign");
    EXPECT_LT(bar->y(), main->y());
    QTest::mouseClick(align, Qt::LeftButton);
    RunQueued();
    EXPECT_GT(bar->y(), main->y());
    // The default passed is the opposite of what is expected, so the answer must come from the
    // file. The check at the end does the same with false.
    EXPECT_FALSE(TIniFile(ConfigFileName()).ReadBool("Editor", "ZoomBarAlignTop", true));
    {
        // A second view shows that the setting is also read, not just written.
        TWavSubEditor second;
        second.resize(600, 300);
        second.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return second.Shown(); }, PatienceMs));
        EXPECT_GT(second.findChild<QWidget*>("ControlPanel")->y(), second.findChild<QWidget*>("MainPanel")->y());
    }
    // Also puts the stored setting back, so later tests open with the bar on top again.
    QTest::mouseClick(align, Qt::LeftButton);
    RunQueued();
    EXPECT_LT(bar->y(), main->y());
    EXPECT_TRUE(TIniFile(ConfigFileName()).ReadBool("Editor", "ZoomBarAlignTop", false));
}

// The owner answers through a reference. A refusal leaves everything as it was, while an allowed
// close hides the view and resets the zoom but keeps the document.
TEST_F(WaveView, ClosingAsksTheOwnerAndOnlyHidesTheView)
{
    bool allow = false;
    view->Events.OnCloseRequest = [&](TWavSubEditor&, bool& aCanClose) { aCanClose = allow; };
    view->Zoom().SetLevel(100);
    EXPECT_FALSE(view->close());
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->Zoom().Level(), 100);
    allow = true;
    EXPECT_TRUE(view->close());
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(view->Zoom().Level(), 0);
    EXPECT_EQ(view->NumSamples(), N) << "the document stays bound";
}

// The view paints through its own paint data, so it has to put its own canvas back afterwards.
// Otherwise the next repaint of the channel would go to a canvas that may be gone.
TEST_F(WaveView, PaintsAChannelIntoAForeignCanvasAndKeepsItsOwn)
{
    const QColor marker(255, 0, 255);
    TCanvas canvas(QSize(200, 60));
    auto untouched = [&] {
        const QImage& image = canvas.Image();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) != marker)
                    return false;
        return true;
    };
    canvas.Image().fill(marker);
    // The height comes before the width here, so these two calls are too low and too narrow; the
    // third asks for a channel that does not exist.
    view->PaintToCanvas(0, canvas, 5, 200);
    view->PaintToCanvas(0, canvas, 60, 5);
    view->PaintToCanvas(2, canvas, 60, 200);
    EXPECT_TRUE(untouched()) << "too small, or no such channel";
    view->PaintToCanvas(1, canvas, 60, 200);
    EXPECT_FALSE(untouched());
    const QColor wave = canvas.Image().pixelColor(100, 15);
    EXPECT_TRUE(wave == view->Colors.RightFill || wave == view->Colors.RightFrame) << "the right channel's wave";
    EXPECT_EQ(view->PeaksMan().PaintData().Views[1].Canvas, &Find<TPaintBox>("RPaintBox")->Canvas());
}

TEST_F(WaveView, PeakLevelsOfTheDocumentAndOfTheSelection)
{
    const int64_t half = N / 2;
    // The first half is a quarter as loud as the second, and the right channel half as loud as the
    // left, so each range and channel has a level of its own.
    TDocument quietFirstHalf(N, [half](int64_t i) {
        const float x = float(std::sin(double(i) * 0.1)) * (i < half ? 0.25f : 1.0f);
        return TStereoSample{x, x * 0.5f};
    });
    quietFirstHalf.CompletePeaks();
    Bind(*view, quietFirstHalf);
    // The signal moves 0.1 radian a frame, so some frame lies within 0.05 of a crest, where the
    // sine is still above 0.998. A tolerance of 0.01 covers that.
    auto near = [](const TStereoLevels& a, float aLeft, float aRight) {
        return std::fabs(a[0] - aLeft) < 0.01f && std::fabs(a[1] - aRight) < 0.01f;
    };
    // The levels are not ready at once: CheckPeaksReady has to be called again until they are.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return view->CheckPeaksReady() && near(view->GetPeakLevels(), 1, 0.5f); }, PatienceMs));
    EXPECT_TRUE(near(view->GetSelectionPeakLevels(), 1, 0.5f)) << "without a selection, the whole document's";
    // Ends 1,000 frames before the louder half, so a peak record that reaches past the selection
    // does not pick it up.
    view->SetSelection(1000, half - 1000);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return view->CheckPeaksReady() && near(view->GetSelectionPeakLevels(), 0.25f, 0.125f); }, PatienceMs));
    EXPECT_TRUE(near(view->GetPeakLevels(), 1, 0.5f));
    // The document is local and ends with this test, before TearDown destroys the view, so it is
    // detached here.
    view->SetWav(nullptr);
}

// A peak folder in a temporary folder, and the source file whose peak files it keeps.
class WaveViewPeakFiles : public testing::Test {
protected:
    void SetUp() override
    {
        // The stream is a temporary, so the file is written and closed before anything asks for
        // it.
        std::ofstream(source) << "sound";
        std::filesystem::create_directory(folder);
    }
    void Place(TWavSubEditor& aView, TDocument& aDoc) const
    {
        Bind(aView, aDoc);
        aView.PeakFiles().SetFolder(folder.string() + "/");
        aView.PeakFiles().SetSourceName(source);
    }

    // Declared first because the two paths below are built from it.
    TTempDir dir;
    const std::string source = dir.File("source.wav");
    const std::filesystem::path folder = dir.Path() / "peaks";
};

// Peak files are kept for documents of a million frames and more.
TEST_F(WaveViewPeakFiles, ShortDocumentsRemoveThemLongOnesWriteThem)
{
    // The long document comes first on purpose. The short one, a single frame below the limit,
    // then finds a file in the folder and has to remove it.
    for (const int64_t frames : {TWavViewPeakFiles::MinFrames, TWavViewPeakFiles::MinFrames - 1}) {
        TDocument doc(frames, FullScaleSine(100));
        doc.CompletePeaks();
        TWavSubEditor view;
        Place(view, doc);
        EXPECT_TRUE(view.PeakFiles().Save());
        EXPECT_EQ(FileNamesIn(folder).empty(), frames < TWavViewPeakFiles::MinFrames) << frames;
    }
}

// The next view of a long document reads its records from the file instead of scanning; a view
// without slots or without a store reads none and leaves the file alone, and an empty document
// reads none and, being short, removes it.
TEST_F(WaveViewPeakFiles, TheNextViewOfALongDocumentReadsItsFile)
{
    const int64_t frames = TWavViewPeakFiles::MinFrames;
    {
        // The first document and its view end with this block, so later views can share nothing
        // with them but the file.
        TDocument first(frames, FullScaleSine(100));
        first.CompletePeaks();
        TWavSubEditor view;
        Place(view, first);
        ASSERT_TRUE(view.PeakFiles().Save());
        ASSERT_EQ(FileNamesIn(folder).size(), 1u);
    }
    // Reads says whether loading should succeed, FileAfterSave whether the file should survive a
    // save made in that state.
    const struct {
        const char* Name;
        std::function<void(TWavSubEditor&)> Change;
        bool Reads;
        bool FileAfterSave;
    } cases[] = {
        {"as saved", [](TWavSubEditor&) {}, true, true},
        {"no slots", [](TWavSubEditor& aView) { aView.PeakFiles().SetSlots(0); }, false, true},
        {"no store", [](TWavSubEditor& aView) { aView.SetWav(nullptr); }, false, true},
        {"an empty document", [](TWavSubEditor& aView) { aView.SetNumSamples(0); }, false, false},
    };
    // The order matters: all cases use the one file saved above, and only the last removes it.
    for (const auto& c : cases) {
        // Shared, because the signal function that counts is moved into the loader while the test
        // goes on reading the number.
        auto read = std::make_shared<int64_t>(0);
        TDocument doc(frames, [read, sine = FullScaleSine(100)](int64_t i) {
            ++*read;
            return sine(i);
        });
        TWavSubEditor view;
        Place(view, doc);
        c.Change(view);
        EXPECT_EQ(view.PeakFiles().Load(), c.Reads) << c.Name;
        if (c.Reads) {
            // Loading may have read a few frames itself; what counts is that asking for the
            // finished records reads no more.
            const int64_t readBefore = *read;
            EXPECT_TRUE(doc.store.PeaksReady(0, frames - 1)) << c.Name;
            EXPECT_EQ(*read, readBefore) << "the records came from the file";
        }
        EXPECT_TRUE(view.PeakFiles().Save()) << c.Name;
        EXPECT_EQ(FileNamesIn(folder).size(), c.FileAfterSave ? 1u : 0u) << c.Name;
    }
}

// Documents of an hour and past 2^31 frames, whose peaks have not been computed yet: zooming to
// the end, selecting there and repainting read only the blocks on the page.
TEST(WaveViewLongDocument, WorksOnThePageOnly)
{
    for (const int64_t frames : {int64_t(44100) * 3600, (int64_t(1) << 31) + 123457}) {
        // Counts the frames fetched from the signal. CompletePeaks is not called here, since it
        // would go through the whole document.
        auto read = std::make_shared<int64_t>(0);
        TDocument doc(frames, [read](int64_t i) {
            ++*read;
            return TStereoSample{float(std::sin(double(i % 441) * 0.01425)), 0.5f};
        });
        TWavSubEditor view;
        view.resize(600, 300);
        view.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.Shown(); }, PatienceMs));
        Bind(view, doc);
        view.NeedleDelay = false;
        RunQueued();
        view.Zoom().ZoomToRange(frames - 20000, frames - 1);
        RunQueued();
        auto* box = view.findChild<TPaintBox*>("LPaintBox");
        const int64_t start = view.GetViewStart(), stop = view.GetViewStop();
        // The page has to end exactly on the last frame, also where frame numbers no longer fit in
        // 32 bits.
        ASSERT_EQ(stop, frames - 1);
        QTest::mousePress(box, Qt::LeftButton, {}, {100, Y});
        QTest::mouseMove(box, {200, Y});
        QTest::mouseRelease(box, Qt::LeftButton, {}, {300, Y});
        RunQueued();
        // The page is not a whole number of frames per column here, so the expected frames come
        // from the same conversion the view offers. The button is released at 300 without a move
        // there, and the release position counts.
        const int64_t from = FrameAtX(100, box->width(), start, stop), to = FrameAtX(300, box->width(), start, stop);
        EXPECT_EQ(view.GetSelStart(), from) << frames;
        EXPECT_EQ(view.GetSelStop(), to - 1) << frames;
        EXPECT_EQ(view.CursorFrame(), from) << frames;
        view.Zoom().ZoomOutFull();
        RunQueued();
        EXPECT_EQ(view.GetViewStop(), frames - 1);
        // 196,608 frames at most for everything done above, against 158,760,000 in the shorter
        // document. Reading for the full view as well would go far beyond it.
        EXPECT_LE(*read, 3 * 65536) << frames;
    }
}

// --- a view drawn as its document grows ---------------------------------------------------

constexpr int GrowRate = 1764;       // the recording view's points per second at 44.1 kHz
constexpr int HighGrowRate = 7680;   // and at 192 kHz, where its page is drawn from peak records

// A shown view-only view of a store, as the recording view is.
struct TShownView {
    // A constructor cannot use the fatal assertions of the test framework, so the result of
    // waiting is kept in Ready for the test to check.
    TShownView(TWavTmp& aStore, bool aStereo, int aAxisMode, int aRate = GrowRate) : rate(aRate)
    {
        view.resize(600, 240);
        view.SetViewOnly(true);
        view.show();
        Ready = QTest::qWaitFor([this] { return view.Shown(); }, PatienceMs);
        view.SetWav(&aStore);
        view.SetSampleRate(aRate);
        view.SetStereo(aStereo);
        view.SetAxisMode(aAxisMode);
    }
    // The recording view's page: the last half minute up to 25 s after the newest point.
    void ShowPage(int64_t aNewest)
    {
        // At 1,764 points a second the page is 52,920 long and ends 44,100 after the newest point,
        // so growth has 25 seconds of room before the page must move.
        const int64_t stop = aNewest + 25 * int64_t(rate);
        view.SetNumSamples(stop);
        view.Zoom().ZoomToRange(stop - 30 * int64_t(rate), stop - 1);
        view.RedrawWave();
    }
    // What the window shows: the offscreen platform's backing store.
    QImage Screen() { return view.screen()->grabWindow(view.winId()).toImage(); }

    int rate;
    TWavSubEditor view;
    bool Ready = false;
};

// Where two pictures differ, for a failure's message.
std::string Difference(const QImage& a, const QImage& b)
{
    // Pictures of different size have no common pixels to compare, so this is settled first.
    if (a.size() != b.size())
        return "sizes differ";
    // Starts as a null rectangle; uniting it with the first differing pixel gives just that pixel,
    // and later ones widen it.
    QRect where;
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                ++count;
                where |= QRect(x, y, 1, 1);
            }
    return std::to_string(count) + " pixels in x " + std::to_string(where.left()) + ".." +
           std::to_string(where.right()) + ", y " + std::to_string(where.top()) + ".." + std::to_string(where.bottom());
}

// How a box was painted again: the widest area, and how often all of it.
struct TPaintWatch : QObject {
    // Watches the box from outside through an event filter. It has to be declared after the view,
    // since it keeps a reference to a box the view owns.
    explicit TPaintWatch(TWavSubEditor& aView) : box(*aView.findChild<TPaintBox*>("LPaintBox"))
    {
        box.installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* aEvent) override
    {
        if (aEvent->type() == QEvent::Paint) {
            // This is the bounding rectangle of the area to paint, so two thin strips far apart
            // count as one wide area.
            const int width = static_cast<QPaintEvent*>(aEvent)->rect().width();
            Widest = std::max(Widest, width);
            Whole += width == box.width();
        }
        // Lets the event through; returning true would keep the box from painting at all.
        return false;
    }
    // Waits until the box is painted whole after Redraw.
    bool PaintedWhole(const std::function<void()>& aRedraw)
    {
        // Taken before the redraw, so a paint done inside that call counts as well.
        const int before = Whole;
        aRedraw();
        return QTest::qWaitFor([&] { return Whole > before; }, PatienceMs);
    }
    TPaintBox& box;
    int Widest = 0;
    int Whole = 0;
};

// Two views share one store. One repaints only the frames just written, the other its whole page,
// and both must show the same pixels. Differences would come from columns partly filled or from
// peak records completed later.
TEST(GrowingWaveView, DrawingOnlyWhatEachStepWroteLooksLikeDrawingTheWholePage)
{
    struct TLook {
        const char* Name;
        bool Stereo;
        int AxisMode;
        bool Tracks;
        int Rate = GrowRate;
    };
    const TLook looks[] = {{"stereo, percent", true, 0, false},
                           {"mono, dB", false, 1, false},
                           {"stereo with track marks", true, 0, true},
                           {"192 kHz, drawn from peak records", true, 1, true, HighGrowRate}};
    // Frames written per step at 44.1 kHz: a tenth of a second, parts of a column, several
    // columns at once.
    const int steps[] = {176, 1, 2, 49, 176, 700, 3, 176, 90, 1500, 176, 5};
    for (const TLook& look : looks) {
        SCOPED_TRACE(look.Name);
        TWavTmp store;
        store.SetPeaks(2);
        ASSERT_TRUE(store.Open("", nullptr, false));
        // Equal in every setting, so a difference between the pictures can only come from how they
        // were repainted.
        TShownView growing(store, look.Stereo, look.AxisMode, look.Rate),
            whole(store, look.Stereo, look.AxisMode, look.Rate);
        ASSERT_TRUE(growing.Ready && whole.Ready);
        TPaintWatch growingWatch(growing.view), wholeWatch(whole.view);
        int64_t written = 0;
        // Adds frames at the end of the store and moves written on, so written is always the first
        // frame not there yet.
        auto write = [&](int64_t aCount) {
            for (const int64_t end = written + aCount; written < end; ++written)
                store.PutFrame(written, JaggedFrame(written));
        };
        // The first mark spans the newest point and the second lies wholly ahead of it, so the
        // growing wave is drawn over track colours as well.
        auto showPage = [&](TShownView& aShown) {
            aShown.ShowPage(written);
            if (look.Tracks) {
                aShown.view.SetTrackMark(1, written - 3000, written + 2000);
                aShown.view.SetTrackMark(2, written + 2100, written + 9000);
            }
            aShown.view.RedrawWave();
        };
        // The cursor is part of the picture, so it is copied first. The other view is then painted
        // whole, and the growing one is given time to reach the same state without being asked to
        // redraw.
        auto sameAsWhole = [&](const std::string& aWhen) {
            ASSERT_TRUE(wholeWatch.PaintedWhole([&] {
                whole.view.SetCursor(growing.view.CursorFrame());
                whole.view.RedrawWave();
            }));
            EXPECT_TRUE(QTest::qWaitFor([&] { return growing.Screen() == whole.Screen(); }, PatienceMs))
                << aWhen << ": " << Difference(growing.Screen(), whole.Screen());
        };
        write(3000);
        // The 60 steps of a page write 15,270 frames at the base rate, well inside the 44,100 left
        // free after the newest point. The page therefore stays put until the next pass.
        for (int page = 0; page < 2; ++page) {
            const std::string name = "page " + std::to_string(page);
            ASSERT_TRUE(growingWatch.PaintedWhole([&] { showPage(growing); }));
            showPage(whole);
            sameAsWhole(name);
            // Cleared after the full repaint and the comparison, so that only the steps below are
            // measured.
            growingWatch.Widest = 0;
            for (size_t step = 0; step < 60; ++step) {
                const int64_t from = written;
                // Scaled so that a step covers the same time at both rates: 176 frames become 766
                // at the higher one.
                write(int64_t(steps[step % std::size(steps)]) * look.Rate / GrowRate);
                // The block being written is summarised as the view's own check would, twice a
                // second.
                if (step % 5 == 4)
                    store.Flush();
                growing.view.SetCursor(written);
                growing.view.CheckPeaksReady();
                // The end is inclusive, while written is one past the last frame.
                growing.view.RedrawFrames(from, written - 1);
                RunQueued();
                // Compared only now and then, because each comparison repaints the other view
                // whole and waits for it.
                if (step % 20 == 19)
                    sameAsWhole(name + ", step " + std::to_string(step));
            }
            // The largest step, 1,500 of the page's 52,920 points, is under 3 percent of the
            // width. A quarter leaves room for the cursor band and still fails on a repaint of the
            // whole page.
            EXPECT_LT(growingWatch.Widest, growingWatch.box.width() / 4)
                << name << ": only new columns are shown again";
        }
    }
}

}   // namespace
