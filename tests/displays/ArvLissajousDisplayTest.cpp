// The X/Y display: where mono, one-sided and opposed signals land, full scale at the largest
// zoom staying inside the picture, and the colours chosen kept for the next window.
#include "displays/ArvLissajousDisplay.h"

#include "DisplaySignals.h"
#include "support/Patience.h"
#include "support/Pictures.h"
#include "support/Tools.h"
#include "support/TxrCoverage.h"

#include <QAction>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks the geometry of the X/Y picture from two sides. The XYWindow tests feed a real window a
// tone whose right channel is derived from the left, collect the trace-coloured pixels and require
// them all to lie on the expected line. The LissajousPoints test calls the mapping function
// directly with single frames, which reaches the clamped edges and non-finite input. In both, left
// minus right moves a point horizontally and left plus right moves it vertically.
const bool xyTexts =
    RegisterTxrWindow("TLissajousDisplay", [] { return std::make_unique<TLissajousDisplay>(nullptr); });

constexpr QRgb XYTrace = 0xFF00FFFF;

// The trace's pixels of a picture.
std::vector<QPoint> TracePixels(const QImage& aPicture)
{
    // The result is empty when nothing was drawn, and a loop of assertions over an empty list
    // passes. Callers therefore check the size first.
    std::vector<QPoint> points;
    for (int y = 0; y < aPicture.height(); ++y)
        for (int x = 0; x < aPicture.width(); ++x)
            if (aPicture.pixel(x, y) == XYTrace)
                points.emplace_back(x, y);
    return points;
}

class XYWindow : public testing::Test {
protected:
    void SetUp() override
    {
        SetToolWindowsMode(1);
        form = std::make_unique<TLissajousDisplay>(nullptr);
        // The fixture's unique_ptr deletes the window, so Qt must not do so on close.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), PatienceMs));
    }
    // A sox tone on the left, the right taken from it by Right.
    void Feed(float aRightFromLeft, bool aRightSilent)
    {
        // At 44100 Hz a 441 Hz tone repeats every 100 frames, so 1024 frames trace the figure
        // about ten times over.
        std::vector<TStereoSample> tone = SoxSynth(44100, 1, 1024, {"sine", "441", "vol", "0.9"});
        ASSERT_FALSE(tone.empty());
        // aRightSilent takes precedence: when it is set, the factor is ignored.
        for (TStereoSample& f : tone)
            f.Right = aRightSilent ? 0.0f : aRightFromLeft * f.Left;
        form->FeedFromBuffer(tone.data(), int64_t(tone.size()));
    }
    int W() const { return form->Bitmap().width(); }
    int H() const { return form->Bitmap().height(); }

    std::unique_ptr<TLissajousDisplay> form;
};

TEST_F(XYWindow, MonoIsAVerticalLineThroughTheCentre)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    Feed(1.0f, false);
    const std::vector<QPoint> trace = TracePixels(form->Bitmap());
    // A single dot in the centre would satisfy the column check below, so the trace must also be
    // long enough to be a line.
    ASSERT_GT(trace.size(), size_t(H() / 3));
    for (const QPoint& p : trace)
        ASSERT_NEAR(p.x(), W() / 2, 1) << p.y();
}

TEST_F(XYWindow, OneSideAloneIsTheDiagonalAndOpposedSidesTheMiddleRow)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    Feed(0.0f, true);
    const std::vector<QPoint> diagonal = TracePixels(form->Bitmap());
    ASSERT_FALSE(diagonal.empty());
    // Through (w/4, h/4) and (3w/4, 3h/4): y - h/4 = (x - w/4) h / w.
    for (const QPoint& p : diagonal)
        ASSERT_NEAR(p.y() - H() / 4.0, (p.x() - W() / 4.0) * H() / W(), 2) << p.x() << "," << p.y();
    // The diagonal is still in the window when this feed arrives. The loop below tolerates no
    // pixel away from the middle row, so a feed has to replace the picture, not add to it.
    Feed(-1.0f, false);
    const std::vector<QPoint> row = TracePixels(form->Bitmap());
    ASSERT_FALSE(row.empty());
    for (const QPoint& p : row)
        ASSERT_NEAR(p.y(), H() / 2, 1) << p.x();
}

TEST_F(XYWindow, TheChosenColoursAreThoseOfTheNextWindow)
{
    // Going through both modes means at least one trigger changes the setting, whichever was in
    // force at the start. The next window is built while the first is still open, so the choice
    // must be stored when it is made, not on closing.
    for (const char* mode : {"WhiteMode", "BlackMode"}) {
        form->findChild<QAction*>(mode)->trigger();
        const TLissajousDisplay next(nullptr);
        EXPECT_TRUE(next.findChild<QAction*>(mode)->isChecked()) << mode;
    }
}

TEST(LissajousPoints, FullScaleAtTheLargestZoomStaysInside)
{
    const int w = 256, h = 200;
    struct TCase {
        TStereoSample Frame;
        QPoint At;
    };
    // With 256 by 200 at zoom 9, the frame {1, 1} would land at y = 100 + 2 * 50 * 9 = 1000 and is
    // held at the last row, 199. Likewise {1, -1} is held at column 255 and the negative extremes
    // at 0.
    const TCase cases[] = {
        {{0, 0}, {128, 100}},  {{1, 1}, {128, 199}}, {{-1, -1}, {128, 0}},
        {{1, -1}, {255, 100}}, {{-1, 1}, {0, 100}},  {{1, 0}, {255, 199}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(LissajousPoint(c.Frame, w, h, 9), c.At) << c.Frame.Left << "," << c.Frame.Right;
    EXPECT_EQ(LissajousPoint({1, 0}, w, h, 1), QPoint(192, 150)) << "zoom 1: a quarter of the size per unit";
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Frames that are not finite go to the centre, so they cannot produce a coordinate outside the
    // picture.
    EXPECT_EQ(LissajousPoint({nan, std::numeric_limits<float>::infinity()}, w, h, 9), QPoint(128, 100));
}

}   // namespace
