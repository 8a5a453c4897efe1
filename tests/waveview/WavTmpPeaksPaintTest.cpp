#include "waveview/WavTmpPeaksPaint.h"

#include "waveview/WaveViewTestDoc.h"
#include "waveview/WavTmpPeaksRuler.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// --- choice of level and grouping ---------------------------------------------------------

struct OutlineCase {
    const char* Name;
    int64_t Frames;
    int Available;
    int Level, Grouping, Columns, Points;
};

class PeakOutlineChoice : public testing::TestWithParam<OutlineCase> {};

TEST_P(PeakOutlineChoice, PicksLevelAndGrouping)
{
    const OutlineCase& c = GetParam();
    const TPeakOutlineChoice choice = ChoosePeakOutline(c.Frames, c.Available);
    EXPECT_TRUE(choice.Fits);
    EXPECT_EQ(choice.Level, c.Level);
    EXPECT_EQ(choice.Grouping, c.Grouping);
    EXPECT_EQ(choice.Columns, c.Columns);
    EXPECT_EQ(choice.Points, c.Points);
}

INSTANTIATE_TEST_SUITE_P(Table, PeakOutlineChoice,
                         testing::Values(OutlineCase{"MillionFrames", 1000000, 1999, 6, 0, 976, 1953},
                                         OutlineCase{"TwoHoursAt44100", 317520000, 1999, 0, 4, 302, 605},
                                         OutlineCase{"TwoBlocks", 131072, 1199, 8, 0, 512, 1025},
                                         OutlineCase{"OneHourWideView", 158760000, 1999, 0, 2, 605, 1211}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(PeakOutlineChoice, ViewTooLongForItsPointsDrawsNoWave)
{
    // Ten points cannot hold even 256 root pairs per column of two hours.
    EXPECT_FALSE(ChoosePeakOutline(317520000, 10).Fits);
    // A view whose coarsest grouping leaves no whole column has nothing to draw either.
    EXPECT_FALSE(ChoosePeakOutline(10000000, 11).Fits);
}

TEST(WaveOutlines, TwoBlocksAreTheBorderBetweenSamplesAndPeaks)
{
    TTestDocument doc(300000, FullScaleSine(100));
    const std::array<TOutlineTarget, 2> none{};
    EXPECT_TRUE(BuildWaveOutlines(doc.Store(), doc.PeakList(), 1199, 0, 131070, none).FromSamples);
    EXPECT_FALSE(BuildWaveOutlines(doc.Store(), doc.PeakList(), 1199, 0, 131071, none).FromSamples);
    EXPECT_FALSE(BuildWaveOutlines(doc.Store(), doc.PeakList(), 1199, 0, 131071, none).Built);
}

TEST(WaveOutlines, OneColumnPerPixel)
{
    TCanvas canvas(QSize(600, 80));
    TWavTmpPeaksPaintData d;
    d.Views[0].Canvas = &canvas;
    d.Views[0].Rect = {0, 0, 599, 79};
    EXPECT_EQ(AvailableOutlinePoints(d), 1199);
    d.OutlinePoints = 77;
    EXPECT_EQ(AvailableOutlinePoints(d), 77);

    TTestDocument doc(100000, FullScaleSine(100));
    TOutline left;
    const TWaveOutlines built =
        BuildWaveOutlines(doc.Store(), doc.PeakList(), 1199, 0, 99999, {TOutlineTarget{&left, d.Views[0].Rect}, {}});
    EXPECT_TRUE(built.Built);
    EXPECT_EQ(built.Columns, 599);
    EXPECT_EQ(built.Points, 1199);
    EXPECT_EQ(left.size(), 1199u);
    EXPECT_EQ(left.front(), left.back());
}

// --- building outlines --------------------------------------------------------------------

TEST(SampleOutline, ColumnsOfFramesBecomeMaximaAndMinima)
{
    TWavTmp store;
    store.SetPeaks(2);
    ASSERT_TRUE(store.Open("", nullptr, false));
    const float left[] = {1.0f, -1.0f, 0.5f, 0.25f, 0, 0, -0.5f, -1.5f, 0.9f};
    for (int i = 0; i < 9; ++i)
        store.PutFrame(i, {left[i], 0});
    TOutline points;
    // Nine points give four columns of two frames each; the last frame of the view is not read.
    ASSERT_EQ(BuildSampleOutline(store, 0, 8, 9, {TOutlineTarget{&points, {0, 0, 39, 99}}, {}}), 9);
    const TOutline expected = {{0, 0}, {10, 25}, {20, 50}, {30, 75}, {30, 100}, {20, 50}, {10, 38}, {0, 100}, {0, 0}};
    EXPECT_EQ(points, expected);
}

TEST(SampleOutline, FramesBeforeTheDocumentAreSilent)
{
    TTestDocument doc(1000, [](int64_t) { return TStereoSample{0.5f, 0.5f}; });
    TOutline points;
    ASSERT_EQ(BuildSampleOutline(doc.Store(), -100, 99, 5, {TOutlineTarget{&points, {0, 0, 9, 9}}, {}}), 5);
    // Column 0 covers frames -100 .. -1, column 1 frames 0 .. 98: (0, 0) and (16384, 16384).
    EXPECT_EQ(points[0].y(), 5);
    EXPECT_EQ(points[1].y(), 3);
}

TEST(PeakOutline, WalksPairsAcrossBlocksAndTreatsMissingRecordsAsSilence)
{
    TWavTmpPeakList list(3);
    list[0] = std::make_unique<TWavTmpPeaksBlock>();
    list[0]->Left[1] = {-10, 10};
    list[0]->Left[2] = {-20, 5};
    list[2] = std::make_unique<TWavTmpPeaksBlock>();
    list[2]->Left[1] = {-5, 30000};
    list[2]->Left[2] = {1, 2};
    list[2]->Right[1] = {-32767, 32767};
    TOutline points;
    const TPaintRect rect{0, 0, 19, 65533};
    // Level 1 (two pairs per block), two pairs per column, starting in the second half of block 0.
    BuildPeakOutline(0, list, points, 2, 1, 1, 32768, rect);
    ASSERT_EQ(points.size(), 5u);
    auto y = [](int v) { return 32767 - v; };     // H = 32767 makes y = Top + H - v
    EXPECT_EQ(points[0], QPoint(0, y(5)));        // (-20, 5) with block 1's missing (0, 0)
    EXPECT_EQ(points[1], QPoint(10, y(30000)));   // (0, 0) with (-5, 30000)
    EXPECT_EQ(points[2], QPoint(10, y(-5)));
    EXPECT_EQ(points[3], QPoint(0, y(-20)));

    BuildPeakOutline(1, list, points, 1, 0, 1, 2 * 65536, rect);
    EXPECT_EQ(points[0].y(), y(32767));
    // A start before the document reads blocks that do not exist.
    BuildPeakOutline(0, list, points, 2, 0, 1, -32768, rect);
    EXPECT_EQ(points[0].y(), y(0));
    EXPECT_EQ(points[1].y(), y(10));
}

struct SmoothCase {
    const char* Name;
    int Spacing;
    std::vector<int> Upper, Lower;   // lower edge left to right
    std::vector<int> SmoothUpper, SmoothLower;
};

class OutlineSmoothing : public testing::TestWithParam<SmoothCase> {};

TEST_P(OutlineSmoothing, FillsNotches)
{
    const SmoothCase& c = GetParam();
    const int n = int(c.Upper.size());
    TOutline points(size_t(2 * n + 1));
    for (int j = 0; j < n; ++j) {
        points[size_t(j)] = QPoint(j * c.Spacing, c.Upper[size_t(j)]);
        points[size_t(2 * n - 1 - j)] = QPoint(j * c.Spacing, c.Lower[size_t(j)]);
    }
    points[size_t(2 * n)] = points[0];
    SmoothOutline(points, n);
    for (int j = 0; j < n; ++j) {
        EXPECT_EQ(points[size_t(j)].y(), c.SmoothUpper[size_t(j)]) << "upper " << j;
        EXPECT_EQ(points[size_t(2 * n - 1 - j)].y(), c.SmoothLower[size_t(j)]) << "lower " << j;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, OutlineSmoothing,
                         testing::Values(SmoothCase{"OnePixelNotches",
                                                    1,
                                                    {10, 10, 30, 10, 10},
                                                    {90, 90, 70, 90, 90},
                                                    {10, 10, 10, 10, 10},
                                                    {90, 90, 90, 90, 90}},
                                         SmoothCase{"WideColumnsStay",
                                                    3,
                                                    {10, 10, 30, 10, 10},
                                                    {90, 90, 70, 90, 90},
                                                    {10, 10, 30, 10, 10},
                                                    {90, 90, 70, 90, 90}},
                                         SmoothCase{"TwoPixelColumnsAveraged",
                                                    2,
                                                    {10, 10, 10, 30, 20, 10, 10},
                                                    {90, 90, 90, 70, 80, 90, 90},
                                                    {10, 10, 10, 20, 16, 10, 10},
                                                    {90, 90, 90, 80, 80, 90, 90}}),
                         [](const auto& info) { return std::string(info.param.Name); });

// --- labels -------------------------------------------------------------------------------

TEST(TrackLabels, NumberAloneWhereTheLabelDoesNotFit)
{
    const TTextWidth width = [](const std::string& aText) { return int(aText.size()) * 7; };
    TWavTmpPeaksPaintData d;
    d.TrackLabel = "Track ";
    EXPECT_EQ(TrackNumberText(d, 4, 100, width), "Track 5");
    EXPECT_EQ(TrackNumberText(d, 4, 20, width), "5");
    d.FirstTrackNumber = 3;
    EXPECT_EQ(TrackNumberText(d, 4, 100, width), "Track 7");
    EXPECT_EQ(TrackNumberText(d, 4, 20, width), "7");

    EXPECT_EQ(TrackTimeText(65432, 100, width), "01:05.432");
    EXPECT_EQ(TrackTimeText(65432, 40, width), "01:05");
    EXPECT_EQ(TrackTimeText(65432, 30, width), "");
}

// --- painting -----------------------------------------------------------------------------

const QColor WhiteColor(255, 255, 255);

class WavePainting : public testing::Test {
protected:
    WavePainting() { canvases.Attach(data); }
    void Paint(TTestDocument& aDoc, int64_t aStart, int64_t aStop)
    {
        data.ViewStart = aStart;
        data.ViewStop = aStop;
        PaintWavePeaks(aDoc.Store(), aDoc.PeakList(), data);
    }
    TViewCanvases canvases{400, 100};
    TWavTmpPeaksPaintData data;
};

TEST_F(WavePainting, FullScaleSineReachesTopAndBottomRows)
{
    // Every 20-frame period holds exact peaks of +1 and -1.
    TTestDocument doc(40 * 65536, FullScaleSine(20));
    doc.CompletePeaks();
    for (const auto& [start, stop] : {std::pair<int64_t, int64_t>{0, 9999}, {0, 40 * 65536 - 1}}) {
        Paint(doc, start, stop);
        for (int c = 0; c < 2; ++c) {
            const TCanvas& canvas = c == 0 ? canvases.Left : canvases.Right;
            EXPECT_GT(WaveColumnsInRow(canvas, data.Views[c], 0), 300) << "top, view to " << stop;
            EXPECT_GT(WaveColumnsInRow(canvas, data.Views[c], 99), 300) << "bottom, view to " << stop;
        }
    }
}

TEST_F(WavePainting, BandsSelectionAndTrackMarksLieWhereTheirFramesAre)
{
    TTestDocument doc(100000, [](int64_t i) {
        const float x = float(0.15 * std::sin(double(i) / 20));
        return TStereoSample{x, x};
    });
    doc.CompletePeaks();
    data.Tracks = {{10000, 30000}, {40000, 60000}, {-1, 500}, {50, 50}, {0, -1}};
    data.SelStart = 70000;
    data.SelStop = 80000;
    data.TrackLabel = "Track ";
    Paint(doc, 0, 99999);
    // x = round(frame / 99999 * 400)
    const int row = 35;                                               // between the label box and the wave
    EXPECT_EQ(Pixel(canvases.Left, 80, row), data.TrackOddColor);     // the first track
    EXPECT_EQ(Pixel(canvases.Left, 200, row), data.TrackEvenColor);   // the second
    EXPECT_EQ(Pixel(canvases.Left, 300, row), data.SelectionColor);
    EXPECT_EQ(Pixel(canvases.Right, 300, row), data.SelectionColor);
    EXPECT_EQ(Pixel(canvases.Left, 360, row), WhiteColor);
    EXPECT_EQ(Pixel(canvases.Left, 1, row), WhiteColor);   // unset starts and empty tracks are not banded
    EXPECT_EQ(Pixel(canvases.Left, 40, row), data.TrackLineColor);
    EXPECT_EQ(Pixel(canvases.Left, 120, row), data.TrackLineColor);
    EXPECT_EQ(Pixel(canvases.Right, 160, row), data.TrackLineColor);
    // The number label sits at the top of the band in the left channel only.
    EXPECT_EQ(Pixel(canvases.Left, 41, 5), data.TrackLabelColor);
    EXPECT_EQ(Pixel(canvases.Right, 41, 5), data.TrackOddColor);
    // The time label at the bottom.
    EXPECT_EQ(Pixel(canvases.Left, 41, 97), data.TrackLabelColor);
    // The wave is drawn over the bands.
    EXPECT_TRUE(IsWave(Pixel(canvases.Left, 81, 53), data.Views[0]));
}

TEST_F(WavePainting, TrackStartingBeforeTheViewHasNoLeftBoundary)
{
    TTestDocument doc(100000, [](int64_t) { return TStereoSample{0, 0}; });
    doc.CompletePeaks();
    data.ShowGrid = false;
    data.Tracks = {{1000, 30000}};
    Paint(doc, 10000, 99999);
    const int x2 = FrameToX(30000, 10000, 99999, data.Views[0].Rect);
    EXPECT_EQ(Pixel(canvases.Left, 0, 30), data.TrackOddColor);
    EXPECT_EQ(Pixel(canvases.Left, x2, 30), data.TrackLineColor);
    // Its labels are still drawn, from the left edge of the area.
    EXPECT_EQ(Pixel(canvases.Left, 1, 5), data.TrackLabelColor);
    EXPECT_EQ(Pixel(canvases.Left, 1, 97), data.TrackLabelColor);
}

TEST_F(WavePainting, SelectionOfOneFrameIsNotDrawn)
{
    TTestDocument doc(100000, [](int64_t) { return TStereoSample{0, 0}; });
    doc.CompletePeaks();
    data.SelStart = data.SelStop = 50000;
    Paint(doc, 0, 99999);
    for (int x = 190; x < 210; ++x)
        EXPECT_NE(Pixel(canvases.Left, x, 20), data.SelectionColor) << x;
}

TEST_F(WavePainting, WithoutPeaksOnlyTheBackgroundsAreDrawn)
{
    TTestDocument doc(100000, FullScaleSine(441), 0);
    data.Views[0].BkColor = QColor(10, 20, 30);
    data.TimeBkColor = QColor(40, 50, 60);
    data.SelStart = 0;
    data.SelStop = 5000;
    canvases.Left.Image().fill(Qt::green);
    Paint(doc, 0, 9999);
    const QImage& left = canvases.Left.Image();
    for (int y = 0; y < left.height(); ++y)
        for (int x = 0; x < left.width(); ++x)
            ASSERT_EQ(left.pixelColor(x, y), QColor(10, 20, 30)) << x << "," << y;
    EXPECT_EQ(Pixel(canvases.Time, 200, 10), QColor(40, 50, 60));
}

TEST_F(WavePainting, EmptyViewPaintsNothing)
{
    TTestDocument doc(1000, FullScaleSine(441));
    canvases.Left.Image().fill(Qt::green);
    Paint(doc, 500, 500);
    EXPECT_EQ(Pixel(canvases.Left, 10, 10), QColor(Qt::green));
}

TEST_F(WavePainting, RulerMarksLieWhereTheirLabelsSay)
{
    TTestDocument doc(441001, [](int64_t) { return TStereoSample{0, 0}; });
    doc.CompletePeaks();
    TViewCanvases wide(600, 100);
    wide.Attach(data);
    Paint(doc, 0, 441000);
    QPainter p(&wide.Time.Image());
    const TTimeRulerMarks marks =
        LayoutTimeRuler(data.TimeRect, 0, 441000, 44100, 0, RulerTextMetrics(WaveViewFont(data), p));
    p.end();
    // Seconds or two seconds per label on 600 pixels for 10 s: "00:02" lies at 2/10 of the width.
    int found = -1;
    for (int i = 1; i < marks.Count; ++i)
        if (marks.Marks[size_t(i)].Text == "00:02")
            found = i;
    ASSERT_GE(found, 1);
    const TTimeRulerMark& mark = marks.Marks[size_t(found)];
    EXPECT_EQ(mark.TickX, 120);
    for (int dx = -1; dx <= 1; ++dx)
        EXPECT_EQ(Pixel(wide.Time, 120 + dx, 1), data.TimeLineColor) << dx;
    EXPECT_EQ(Pixel(wide.Time, 123, 1), data.TimeBkColor);
    // The label's text is there, centred on the mark.
    int ink = 0;
    for (int y = marks.LabelY; y < 20; ++y)
        for (int x = mark.LabelX; x < 2 * 120 - mark.LabelX; ++x)
            ink += Pixel(wide.Time, x, y) != data.TimeBkColor;
    EXPECT_GT(ink, 10);
    // The percent grid puts a cross at each major mark on every level, over the silent wave.
    const int mid = 50;   // round(100 * 0.5)
    EXPECT_EQ(Pixel(wide.Left, 120, mid - 25), data.GridColor[0]);
    EXPECT_EQ(Pixel(wide.Left, 121, mid + 25), data.GridColor[0]);
}

TEST_F(WavePainting, DecibelGridIsDottedAcrossTheChannel)
{
    TTestDocument doc(100000, [](int64_t) { return TStereoSample{0, 0}; });
    doc.CompletePeaks();
    data.ScaleInDB = true;
    Paint(doc, 0, 99999);
    // -3 dB lies round(50 * 0.7079) = 35 pixels from the centre.
    for (const int y : {50 - 35, 50 + 35}) {
        int dots = 0;
        for (int x = 0; x < 400; ++x)
            dots += Pixel(canvases.Left, x, y) == data.GridColor[0];
        EXPECT_GT(dots, 60) << y;
        EXPECT_LT(dots, 340) << y;
    }
    // Its label is written in the scale beside the channel.
    int ink = 0;
    for (int y = 10; y < 22; ++y)
        for (int x = 0; x < 44; ++x)
            ink += Pixel(canvases.LeftScale, x, y) != data.Scales[0].BkColor;
    EXPECT_GT(ink, 5);
}

// --- painting columns again -----------------------------------------------------------------

// What the frames change into: spikes every fifth frame over a low hum.
TStereoSample ChangedFrame(int64_t aIndex)
{
    const float v = aIndex % 5 != 0 ? 0.05f : aIndex % 10 == 0 ? 0.95f : -0.95f;
    return {v, 0.5f * v};
}

// A growing store with peak records, a page of it painted once with what the paint worked out
// kept, and the check that painting again only the columns that moved gives the pixels of a
// whole paint.
struct TKeptPage {
    TKeptPage(int64_t aPage, bool aDecibels, TWavTmpPeaksTrackList aTracks) : columns(559, 108), whole(559, 108)
    {
        store.SetPeaks(2);
        Opened = store.Open("", nullptr, false);
        d.ViewStart = 0;
        d.ViewStop = aPage - 1;
        d.ScaleInDB = aDecibels;
        d.Tracks = std::move(aTracks);
        columns.Attach(d);
    }
    void Write(int64_t aCount)
    {
        for (const int64_t end = Written + aCount; Written < end; ++Written)
            store.PutFrame(Written, JaggedFrame(Written));
    }
    void Paint() { PaintWavePeaks(store, store.Cache()->PeakList(), d, &Memory); }
    // Paints the columns that Moved of each channel; the first channel's, after checking them.
    TColumnSpan Repaint(const std::array<TColumnSpan, 2>& aMoved, const std::string& aName)
    {
        for (int c = 0; c < 2; ++c)
            RepaintColumns((c == 0 ? columns.Left : columns.Right).Image(), d, Memory, c, aMoved[size_t(c)]);
        TWavTmpPeaksPaintData w = d;
        whole.Attach(w);
        PaintWavePeaks(store, store.Cache()->PeakList(), w);
        EXPECT_EQ(columns.Left.Image(), whole.Left.Image()) << aName;
        EXPECT_EQ(columns.Right.Image(), whole.Right.Image()) << aName;
        return aMoved[0];
    }
    const TWavTmpPeakList& Peaks() const { return *store.Cache()->PeakList(); }

    TWavTmp store;
    bool Opened = false;
    int64_t Written = 0;
    TWavePaintMemory Memory;

private:
    TViewCanvases columns, whole;
    TWavTmpPeaksPaintData d;
};

// Frames of a painted page change; painting only the columns that show them gives the pixels
// of a whole paint, wherever they lie: where a recording grows into the silence after it (by
// steps of a tenth of a second, a part of a column or many columns), at the first column (where
// the outline closes), at the last (where it turns), under track marks and labels, over the dB
// grid's dots.
TEST(WaveColumns, PaintedAgainLikeAWholePaint)
{
    constexpr int64_t Page = 47100;
    const int steps[] = {176, 1, 2, 49, 176, 700, 3, 176, 90, 1500};
    struct TChange {
        const char* Name;
        int64_t First, Last;
    };
    const TChange changes[] = {{"one frame", 10000, 10000},          {"a quiet stretch", 6100, 6900},
                               {"the first columns", 0, 300},        {"the last columns", Page - 400, Page - 1},
                               {"under a track label", 9950, 10400}, {"from before the page", -500, 420},
                               {"most of the page", 2000, 45000}};
    for (const bool decibels : {false, true}) {
        SCOPED_TRACE(decibels ? "dB" : "percent");
        TKeptPage page(Page, decibels, {{10000, 16000}, {16500, 30000}});
        ASSERT_TRUE(page.Opened);
        page.Write(3000);
        page.Paint();
        ASSERT_EQ(page.Memory.From, TWaveSource::Samples);
        auto change = [&](const std::string& aName, int64_t aFirst, int64_t aLast, TStereoSample (*aFrame)(int64_t)) {
            for (int64_t i = std::max<int64_t>(aFirst, 0); i <= aLast; ++i)
                page.store.PutFrame(i, aFrame(i));
            return page.Repaint(RereadColumns(page.store, page.Memory, aFirst, aLast), aName);
        };
        for (size_t step = 0; page.Written < 20000; ++step) {
            const int64_t from = page.Written;
            page.Written += steps[step % std::size(steps)];
            change("growing, step " + std::to_string(step), from, page.Written - 1, JaggedFrame);
        }
        // Unlike a short step, each of these moves points.
        for (const TChange& c : changes)
            EXPECT_FALSE(change(c.Name, c.First, c.Last, ChangedFrame).Empty()) << c.Name;
    }
}

TEST(WaveColumns, APaintKeepsWhatItWasDrawnFrom)
{
    TTestDocument doc(3 * 65536, FullScaleSine(100));
    doc.CompletePeaks();
    TViewCanvases canvases(400, 60);
    TWavTmpPeaksPaintData d;
    canvases.Attach(d);
    TWavePaintMemory memory;
    d.ViewStop = 99999;
    PaintWavePeaks(doc.Store(), doc.PeakList(), d, &memory);
    EXPECT_EQ(memory.From, TWaveSource::Samples);
    EXPECT_TRUE(RebuildPeakColumns(*doc.PeakList(), memory)[0].Empty());
    d.ViewStop = 3 * 65536 - 1;   // drawn from the peak records
    PaintWavePeaks(doc.Store(), doc.PeakList(), d, &memory);
    EXPECT_EQ(memory.From, TWaveSource::PeakRecords);
    EXPECT_TRUE(RereadColumns(doc.Store(), memory, 0, 1000)[0].Empty());
    PaintWavePeaks(doc.Store(), nullptr, d, &memory);
    EXPECT_EQ(memory.From, TWaveSource::Nothing);
}

// A page drawn from peak records as a recording grows into it: the records change when the
// block being written is summarised (on a flush), not with every frame; building the outlines
// again then paints only the columns that moved, with the pixels of a whole paint.
TEST(WaveColumns, PeakPictureBuiltAgainLikeAWholePaint)
{
    for (const bool decibels : {false, true}) {
        SCOPED_TRACE(decibels ? "dB" : "percent");
        TKeptPage page(4 * 65536, decibels, {{30000, 70000}, {71000, 140000}});
        ASSERT_TRUE(page.Opened);
        page.Write(20000);
        page.store.Flush();
        page.Paint();
        ASSERT_EQ(page.Memory.From, TWaveSource::PeakRecords);
        page.Write(3000);
        EXPECT_TRUE(RebuildPeakColumns(page.Peaks(), page.Memory)[0].Empty())
            << "the block being written is not summarised yet";
        // Steps of a tenth of a second at 192 kHz, a part of a column, across blocks.
        const int steps[] = {768, 1, 300, 768, 5000, 2, 768, 70000, 768};
        int repainted = 0;
        for (size_t step = 0; step < std::size(steps); ++step) {
            page.Write(steps[step]);
            page.store.Flush();
            repainted +=
                !page.Repaint(RebuildPeakColumns(page.Peaks(), page.Memory), "step " + std::to_string(step)).Empty();
        }
        EXPECT_GE(repainted, 5) << "the steps move columns";
    }
}

}   // namespace
