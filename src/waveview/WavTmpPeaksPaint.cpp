/*
 * Turns a page of the store into closed wave outlines and paints them with tracks, selection,
 * rulers and marks. PaintPeaks hands an open store's peak list to PaintWavePeaks, which has
 * BuildWaveOutlines read single samples or peak records, depending on the page, and paints the
 * result in layers. What was drawn can be kept in a TWavePaintMemory. RereadColumns (samples) or
 * RebuildPeakColumns (peak records) then brings that memory up to date and reports which outline
 * columns moved, and RepaintColumns draws just those into the picture. The memory must therefore
 * come from a full paint of the same page.
 */
#include "waveview/WavTmpPeaksPaint.h"

#include "samplestore/WavTmp.h"
#include "waveview/WavTmpPeaksRuler.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// A peak record covers one block of 65536 frames, so a frame's block is its number shifted right
// by 16.
constexpr int BlockShift = 16;
constexpr int64_t BlockFrames = int64_t(1) << BlockShift;

// Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int Round(double x) { return int(std::nearbyint(x)); }

// Edges are inclusive: a rectangle with Right equal to Left is still one pixel wide.
bool HasArea(const TPaintRect& r) { return r.Right >= r.Left && r.Bottom >= r.Top; }

// Built from two corner points because QRect counts both corners as inside, as TPaintRect does; a
// width taken as Right - Left would lose a pixel column.
QRect ToQRect(const TPaintRect& r) { return QRect(QPoint(r.Left, r.Top), QPoint(r.Right, r.Bottom)); }

// The outline of columns whose quantised (Min, Max) are given, spread over the area's width.
void PlaceOutline(TOutline& aPoints, const std::vector<TWavTmpPeakPair>& aColumns, const TPaintRect& aRect)
{
    // Column j puts its maximum at point j and its minimum at point 2n - 1 - j, so the points run
    // right along the top and back along the bottom. With n = 3 the tops are 0, 1, 2, the bottoms
    // of the same columns are 5, 4, 3, and point 6 repeats point 0 to close the shape. The other
    // outline functions rely on this layout.
    const int n = int(aColumns.size());
    const int W = std::max(aRect.Right - aRect.Left + 1, 1);
    const int64_t H = std::max((aRect.Bottom - aRect.Top + 1) / 2, 1);
    // Full scale up lands on Top, silence on Top + H and full scale down on Top + 2H. For an area
    // 100 pixels high that last value is one row below Bottom, so painting relies on the clip set
    // by the caller.
    auto y = [&](int16_t v) { return int(aRect.Top + H - int64_t(v) * H / 32767); };
    aPoints.resize(size_t(2 * n + 1));
    for (int j = 0; j < n; ++j) {
        const int x = Round(double(j) / n * W) + aRect.Left;
        aPoints[size_t(j)] = QPoint(x, y(aColumns[size_t(j)].Max));
        aPoints[size_t(2 * n - 1 - j)] = QPoint(x, y(aColumns[size_t(j)].Min));
    }
    aPoints[size_t(2 * n)] = aPoints[0];
}

using TColumnPair = std::array<TWavTmpPeakPair, 2>;

// A view of frames ViewStart .. ViewStop split into Columns columns of samples.
struct TSampleColumns {
    // Column borders are computed from the column number each time and not added up, so a single
    // column can be read again later and cover the same frames as in the full pass.
    int64_t ViewStart = 0, ViewStop = 0;
    int Columns = 1;

    double Step() const { return double(ViewStop - ViewStart) / Columns; }
    // The frames of column J, relative to the view's start; a column has at least one.
    std::pair<int64_t, int64_t> Frames(int aJ) const
    {
        // Each column ends one frame before the next begins. A view 0 .. 100 in 40 columns has a
        // step of 2.5, so column 0 holds frames 0 .. 1, column 1 holds 2 .. 4 and column 2 holds 5
        // .. 7. With a step below 1 the end would fall before the start, and the max keeps one
        // frame, which neighbouring columns may then share.
        const double step = Step();
        const int64_t a = std::llround(std::nearbyint(aJ * step));
        return {a, std::max<int64_t>(std::llround(std::nearbyint((aJ + 1) * step)) - 1, a)};
    }
    // The quantised lowest and highest frame of column J, both channels; frames before the
    // store are silent.
    TColumnPair Read(TWavTmp& aStore, int aJ) const
    {
        // Starts inverted so that the first frame sets both limits. Frames gives every column at
        // least one frame, so the inverted pair is not returned.
        TColumnPair pair{TWavTmpPeakPair{32767, -32767}, TWavTmpPeakPair{32767, -32767}};
        const auto [a, e] = Frames(aJ);
        for (int64_t index = ViewStart + a; index <= ViewStart + e; ++index) {
            const TStereoSample frame = index < 0 ? TStereoSample{0, 0} : aStore.GetFrame(index);
            const int16_t l = QuantizePeak(frame.Left), r = QuantizePeak(frame.Right);
            pair[0] = {std::min(pair[0].Min, l), std::max(pair[0].Max, l)};
            pair[1] = {std::min(pair[1].Min, r), std::max(pair[1].Max, r)};
        }
        return pair;
    }
};

// X1 and X2 are pixel columns. A clipped side means the track goes on beyond the view there, so no
// border line belongs at that end.
struct TTrackSpan {
    int X1 = 0, X2 = 0;
    bool ClippedLeft = false, ClippedRight = false;
};

// The part of a track inside the view, mapped to the area; false when the track is not shown.
bool TrackSpan(const TWavTmpPeaksTrack& aTrack, const TWavTmpPeaksPaintData& aData, const TPaintRect& aRect,
               TTrackSpan& aSpan)
{
    // Tracks with a negative start or without length are not shown.
    if (!(0 <= aTrack.Start && aTrack.Start < aTrack.Stop))
        return false;
    // Start counts as inside the track and Stop as outside, so a track that ends exactly at
    // ViewStart is not in view.
    if (!(aTrack.Start < aData.ViewStop && aData.ViewStart < aTrack.Stop))
        return false;
    aSpan.ClippedLeft = aTrack.Start < aData.ViewStart;
    aSpan.ClippedRight = aTrack.Stop > aData.ViewStop;
    aSpan.X1 = FrameToX(std::max(aTrack.Start, aData.ViewStart), aData.ViewStart, aData.ViewStop, aRect);
    aSpan.X2 = FrameToX(std::min(aTrack.Stop, aData.ViewStop), aData.ViewStart, aData.ViewStop, aRect);
    return true;
}

// Fills the outline column by column between its upper and lower edge, then draws the edge
// with the frame pen. The outline runs left to right along the top and back along the bottom,
// so each pixel column holds one span; this is many times faster than a general polygon fill
// of a jagged wave, and the pen covers the border pixels where the two could differ. Only the
// columns of a part of the outline are drawn; the pixels are those of the whole outline except
// near either end of the part, where the lines that go on beyond it are missing.
void DrawOutline(QPainter& p, const TOutline& aPoints, const QColor& aFill, const QColor& aFrame, TColumnSpan aPart)
{
    const int n = int(aPoints.size() / 2);
    if (n < 1)
        return;
    // The limits are clamped here, so callers may pass a part that reaches past either end, such
    // as 0 .. INT_MAX for the whole outline.
    const int from = std::max(aPart.First, 0), to = std::min(aPart.Last, n - 1);
    if (to < from)
        return;
    const int first = aPoints[size_t(from)].x();
    const int columns = aPoints[size_t(to)].x() - first + 1;
    if (columns < 1)
        return;
    // Each pixel column starts with top below bottom. One that no edge crosses stays that way and
    // is skipped when the spans are collected.
    std::vector<int> top(size_t(columns), INT_MAX), bottom(size_t(columns), INT_MIN);
    auto edge = [&](QPoint a, QPoint b, std::vector<int>& aLimit, bool aUpper) {
        if (a.x() > b.x())
            std::swap(a, b);
        const int dx = b.x() - a.x();
        for (int x = a.x(); x <= b.x(); ++x) {
            // A pixel left of the first column turns into a huge unsigned number, so the one
            // comparison below rejects both sides.
            const size_t c = size_t(x - first);
            if (c >= aLimit.size())
                continue;
            // A vertical edge has no slope to interpolate, so both its ends count towards the
            // limit.
            int y0 = a.y(), y1 = b.y();
            if (dx > 0) {
                // Halves are taken towards the inside, as the pen draws them.
                const double y = a.y() + double(b.y() - a.y()) * (x - a.x()) / dx;
                // Y grows downwards: at 2.5 the upper edge takes 3 and the lower edge takes 2,
                // both towards the inside of the wave.
                y0 = y1 = int(aUpper ? std::floor(y + 0.5) : std::ceil(y - 0.5));
            }
            aLimit[c] = aUpper ? std::min({aLimit[c], y0, y1}) : std::max({aLimit[c], y0, y1});
        }
    };
    // The bottom runs back: column j is point 2n - 1 - j.
    const int bottomFrom = 2 * n - 1 - to, bottomTo = 2 * n - 1 - from;
    for (int j = from; j < to; ++j)
        edge(aPoints[size_t(j)], aPoints[size_t(j + 1)], top, true);
    for (int k = bottomFrom; k < bottomTo; ++k)
        edge(aPoints[size_t(k)], aPoints[size_t(k + 1)], bottom, false);
    // A single column has no edge to a neighbour, so its span comes straight from its two points.
    if (n == 1) {
        top[0] = aPoints[0].y();
        bottom[0] = aPoints[1].y();
    }
    std::vector<QLine> spans;
    spans.reserve(size_t(columns));
    for (int c = 0; c < columns; ++c)
        if (top[size_t(c)] <= bottom[size_t(c)])
            spans.emplace_back(first + c, top[size_t(c)], first + c, bottom[size_t(c)]);
    // The fill goes first so that the frame lines drawn afterwards stay visible on top. A pen of
    // width 0 is one pixel wide in Qt whatever the painter's transform.
    p.setPen(QPen(aFill, 0));
    p.drawLines(spans.data(), int(spans.size()));
    if (from == 0 && to == n - 1) {
        p.setPen(QPen(aFrame, 0));
        p.drawPolyline(aPoints.data(), int(aPoints.size()));
        return;
    }
    // A part's edges run on open lines, whose ends the whole closed outline does not cap.
    QPen open(aFrame, 0);
    open.setCapStyle(Qt::FlatCap);
    p.setPen(open);
    auto line = [&](int aFirst, int aLast) { p.drawPolyline(aPoints.data() + aFirst, aLast - aFirst + 1); };
    // Points from .. bottomTo are consecutive here, so one line can run along the top, round the
    // right end and back.
    if (to == n - 1) {   // the turn from the top to the bottom is in the part
        line(from, bottomTo);
        return;
    }
    line(from, to);
    // From the start, the bottom closes the outline on its first point.
    line(bottomFrom, from == 0 ? 2 * n : bottomTo);
}

void PaintChannel(QPainter& p, const TWavTmpPeaksPaintData& aData, const TWavTmpPeaksChannelView& aView,
                  const TOutline* aOutline, TColumnSpan aPart = {0, INT_MAX})
{
    // The layers go from back to front: background, tracks, selection, wave. The part limits only
    // the outline; the fills cover the whole area and are cut by the painter's clip.
    const TPaintRect& r = aView.Rect;
    FillArea(p, r.Left, r.Top, r.Right, r.Bottom, aView.BkColor);
    for (size_t i = 0; i < aData.Tracks.size(); ++i) {
        TTrackSpan span;
        // Colours alternate by the index in Tracks, not by the tracks in view, so a track keeps
        // its colour while the page scrolls.
        if (TrackSpan(aData.Tracks[i], aData, r, span))
            FillArea(p, span.X1, r.Top, span.X2, r.Bottom, i % 2 == 0 ? aData.TrackOddColor : aData.TrackEvenColor);
    }
    if (aData.SelStart >= 0 && aData.SelStart < aData.SelStop && aData.SelStop > aData.ViewStart &&
        aData.SelStart < aData.ViewStop) {
        const int x1 = FrameToX(std::max(aData.SelStart, aData.ViewStart), aData.ViewStart, aData.ViewStop, r);
        const int x2 = FrameToX(std::min(aData.SelStop, aData.ViewStop), aData.ViewStart, aData.ViewStop, r);
        FillArea(p, x1, r.Top, x2, r.Bottom, aData.SelectionColor);
    }
    if (aOutline && aView.DrawWave)
        DrawOutline(p, *aOutline, aView.FillColor, aView.FrameColor, aPart);
}

// Writes a label into a box filled with the label colour, the text clipped to the box.
void PaintLabel(QPainter& p, const TWavTmpPeaksPaintData& aData, const QRect& aBox, int aX, const QString& aText)
{
    if (aBox.isEmpty())
        return;
    p.fillRect(aBox, aData.TrackLabelColor);
    // The clip is intersected with the channel's own, so a label at the border cannot spill out of
    // the area, and the restore lifts it before the next label.
    p.save();
    p.setClipRect(aBox, Qt::IntersectClip);
    p.setPen(aData.TrackTextColor);
    TextOut(p, aX, aBox.top(), aText);
    p.restore();
}

void PaintTrackMarks(QPainter& p, const TWavTmpPeaksPaintData& aData, const TPaintRect& r, bool aWithLabels)
{
    // Measuring the font costs more than the rest of a recording view's few new columns.
    if (aData.Tracks.empty())
        return;
    // The metrics are those of the painter's current font, so the caller has to set the font
    // before calling this.
    const QFontMetrics metrics = p.fontMetrics();
    const int h = metrics.height();
    const TTextWidth width = [&metrics](const std::string& aText) {
        return metrics.horizontalAdvance(QString::fromStdString(aText));
    };
    for (size_t i = 0; i < aData.Tracks.size(); ++i) {
        TTrackSpan span;
        if (!TrackSpan(aData.Tracks[i], aData, r, span))
            continue;
        p.setPen(QPen(aData.TrackLineColor, 0));
        if (!span.ClippedLeft)
            p.drawLine(span.X1, r.Top, span.X1, r.Bottom);
        if (!span.ClippedRight)
            p.drawLine(span.X2, r.Top, span.X2, r.Bottom);
        if (!aWithLabels)
            continue;
        // The 3 pixels match the box below, which makes a text of exactly this width end at X2. A
        // track from 10 to 60 has room 47, and a text 47 wide gives a box from 11 to 60.
        const int room = span.X2 - span.X1 - 3;
        auto box = [&](int aWidth, int aTop) {
            return QRect(QPoint(span.X1 + 1, aTop), QPoint(std::min(span.X1 + 3 + aWidth, span.X2), aTop + h - 1));
        };
        const QString label = QString::fromStdString(TrackNumberText(aData, i, room, width));
        PaintLabel(p, aData, box(metrics.horizontalAdvance(label), r.Top), span.X1 + 2, label);

        if (aData.SampleRate <= 0)
            continue;
        // The time is that of the track's real start, even when that lies left of the view. Start
        // 66150 at 44100 frames a second gives 1500 ms.
        const int64_t ms = std::llround(double(aData.Tracks[i].Start) / aData.SampleRate * 1000);
        const QString time = QString::fromStdString(TrackTimeText(ms, room, width));
        if (time.isEmpty())
            continue;
        // Bottom is inclusive, so a box of height h starting here ends on the area's last row.
        const int top = r.Bottom + 1 - h;
        PaintLabel(p, aData, box(metrics.horizontalAdvance(time), top), span.X1 + 2, time);
    }
}

// Smooths Outline, a channel's outline placed anew, and puts it in place of the one Memory
// kept; the columns where the two differ.
TColumnSpan ReplaceOutline(TWavePaintMemory& aMemory, size_t aChannel, TOutline aOutline)
{
    // The kept outline was smoothed before it was stored, so the new one must be smoothed before
    // the comparison or unchanged columns would seem to have moved. Both need 2n + 1 points. The
    // closing point needs no check of its own, since it repeats point 0. The result is one span
    // from the first to the last difference, including equal columns in between.
    const int n = aMemory.Columns;
    SmoothOutline(aOutline, n);
    const TOutline& old = aMemory.Outlines[aChannel];
    TColumnSpan span;
    for (int j = 0; j < n; ++j) {
        const size_t top = size_t(j), bottom = size_t(2 * n - 1 - j);
        if (aOutline[top] == old[top] && aOutline[bottom] == old[bottom])
            continue;
        span.First = span.Empty() ? j : span.First;
        span.Last = j;
    }
    aMemory.Outlines[aChannel] = std::move(aOutline);
    return span;
}

}   // namespace

int AvailableOutlinePoints(const TWavTmpPeaksPaintData& aPaintData)
{
    // A positive OutlinePoints overrides the size taken from the canvases. Otherwise the widest
    // channel decides: an area from 0 to 99 gives 199 points, which is 99 columns or about one per
    // pixel.
    if (aPaintData.OutlinePoints > 0)
        return aPaintData.OutlinePoints;
    int available = 0;
    for (const TWavTmpPeaksChannelView& view : aPaintData.Views)
        if (view.Canvas)
            available = std::max(available, 2 * (view.Rect.Right - view.Rect.Left) + 1);
    return available;
}

std::string TrackNumberText(const TWavTmpPeaksPaintData& aPaintData, size_t aIndex, int aRoom, const TTextWidth& aWidth)
{
    // Added in 64 bits so that a high first number cannot overflow. The bare number is returned
    // even when it does not fit either; PaintLabel then cuts it.
    const std::string number = std::to_string(int64_t(aPaintData.FirstTrackNumber) + int64_t(aIndex));
    const std::string label = aPaintData.TrackLabel + number;
    return aWidth(label) > aRoom ? number : label;
}

std::string TrackTimeText(int64_t aMs, int aRoom, const TTextWidth& aWidth)
{
    // Tries the long form first, then the short one. An empty result tells the caller to leave the
    // time out.
    for (const bool longForm : {true, false}) {
        std::string text = FormatRulerTime(aMs, longForm, 0);
        if (aWidth(text) <= aRoom)
            return text;
    }
    return {};
}

int FrameToX(int64_t aFrame, int64_t aViewStart, int64_t aViewStop, const TPaintRect& aRect)
{
    // Needs ViewStop above ViewStart. In a view 0 .. 1000 on pixels 10 .. 109, frame 500 maps to
    // 60 and frame 1000 to 110, one pixel past Right.
    return Round(double(aFrame - aViewStart) / double(aViewStop - aViewStart) * (aRect.Right - aRect.Left + 1)) +
           aRect.Left;
}

TPeakOutlineChoice ChoosePeakOutline(int64_t aFrames, int aAvailable)
{
    // Looks for the finest level and grouping whose outline fits the available points, starting
    // with a generous limit and tightening it until the result fits. With 1000000 frames and 1001
    // points, the first pass takes level 7 with 1953 columns, which is 3907 points and too many.
    // Later passes reach level 6 with 976 columns, still too many, and then level 5 with 488
    // columns, or 977 points.
    TPeakOutlineChoice choice;
    int64_t h = 5 * int64_t(aAvailable);
    do {
        const int64_t l = (h - 1) / 2;
        // Level 8 has 256 pairs a block, each of 256 frames. Every level down halves the pairs and
        // doubles their frames, to level 0 with one pair for the whole block.
        int level = 8;
        int64_t framesPerPair = 256;
        while (level > 0 && aFrames / framesPerPair > l) {
            --level;
            framesPerPair *= 2;
        }
        // Grouping is an exponent that takes the values 0, 1, 2, 4 and 8, so a column joins 1, 2,
        // 4, 16 or 256 pairs. It rises above 0 only when even level 0 leaves too many columns.
        int g = 0;
        while (g < 8 && aFrames / (framesPerPair << g) > l)
            g = g == 0 ? 1 : g * 2;
        const int64_t columns = aFrames / (framesPerPair << g);
        choice.Level = level;
        choice.Grouping = g;
        // The cap keeps twice the columns plus one within an int.
        choice.Columns = int(std::min<int64_t>(columns, INT32_MAX / 2 - 1));
        choice.Points = 2 * choice.Columns + 1;
        if (choice.Points <= aAvailable) {
            // A view too short for even one column of that grouping shows no wave form.
            choice.Fits = choice.Columns > 0;
            return choice;
        }
        // Takes off at least 1, so the limit keeps falling and the loop ends.
        h -= h / 4 + 1;
    } while (h > 0 && aFrames >= 10);
    return choice;
}

int BuildSampleOutline(TWavTmp& aStore, int64_t aViewStart, int64_t aViewStop, int aPoints,
                       const std::array<TOutlineTarget, 2>& aTargets)
{
    // Four points are the least that give a column. The result 0 tells BuildWaveOutlines that
    // nothing was built.
    if (!(aViewStart < aViewStop && aPoints > 3))
        return 0;
    const bool want[2] = {aTargets[0].Points && HasArea(aTargets[0].Rect),
                          aTargets[1].Points && HasArea(aTargets[1].Rect)};
    if (!want[0] && !want[1])
        return 0;
    const int n = (aPoints - 1) / 2;
    const TSampleColumns grid{aViewStart, aViewStop, n};
    std::vector<TWavTmpPeakPair> columns[2];
    for (auto& c : columns)
        c.resize(size_t(n));
    // One pass over the store serves both channels, as each frame read holds the two; a channel
    // that is not wanted is simply not placed.
    for (int j = 0; j < n; ++j) {
        const TColumnPair pair = grid.Read(aStore, j);
        columns[0][size_t(j)] = pair[0];
        columns[1][size_t(j)] = pair[1];
    }
    for (int c = 0; c < 2; ++c) {
        if (!want[c])
            continue;
        const TOutlineTarget& target = aTargets[size_t(c)];
        // The outline is placed before the column values are moved out to the target, which keeps
        // them so that RereadColumns can replace single columns.
        PlaceOutline(*target.Points, columns[c], target.Rect);
        if (target.Columns)
            *target.Columns = std::move(columns[c]);
    }
    return 2 * n + 1;
}

void BuildPeakOutline(int Channel, const TWavTmpPeakList& aList, TOutline& aPoints, int aColumns, int aGrouping,
                      int aLevel, int64_t aViewStart, const TPaintRect& aRect)
{
    // Rounds down for negative starts too, so that the offset stays within 0 .. 65535. Start -1
    // gives block -1 and offset 65535, the last frame before the store.
    const int64_t block = aViewStart >= 0 ? aViewStart >> BlockShift : -((-aViewStart + BlockFrames - 1) >> BlockShift);
    const int64_t offset = aViewStart - block * BlockFrames;
    const int pairsPerBlock = 1 << aLevel;
    // A record stores its levels one after another from the coarsest: level 0 at index 0, level 1
    // at 1 .. 2, level 2 at 3 .. 6. Level L therefore begins at 2^L - 1.
    const int levelBase = pairsPerBlock - 1;
    const int64_t group = int64_t(1) << aGrouping;
    int64_t currentBlock = block;
    // Rounded down to a whole pair, so the first column may include frames just before ViewStart.
    // At level 8, offset 1000 falls in pair 3, which begins at frame 768.
    int pair = int(offset >> (BlockShift - aLevel));
    const TWavTmpPeakPair* pairs = nullptr;
    // Blocks before the store, past the end of the list or without a record leave the pointer
    // null, and their pairs count as silence.
    auto fetchBlock = [&] {
        pairs = nullptr;
        if (currentBlock >= 0 && size_t(currentBlock) < aList.size() && aList[size_t(currentBlock)])
            pairs = (Channel == 0 ? aList[size_t(currentBlock)]->Left : aList[size_t(currentBlock)]->Right) + levelBase;
    };
    fetchBlock();
    std::vector<TWavTmpPeakPair> columns(size_t(std::max(aColumns, 0)));
    for (TWavTmpPeakPair& column : columns) {
        column = {32767, -32767};
        for (int64_t k = 0; k < group; ++k) {
            const TWavTmpPeakPair value = pairs ? pairs[pair] : TWavTmpPeakPair{0, 0};
            column = {std::min(column.Min, value.Min), std::max(column.Max, value.Max)};
            // A column may run across block borders, so the record is changed in the middle of a
            // group when needed.
            if (++pair == pairsPerBlock) {
                pair = 0;
                ++currentBlock;
                fetchBlock();
            }
        }
    }
    PlaceOutline(aPoints, columns, aRect);
}

void SmoothOutline(TOutline& aPoints, int aColumns)
{
    // Fills narrow notches, points nearer the centre line than their neighbours, where the columns
    // lie only a pixel or two apart. The first and last top points stay as they are. It works in
    // place from left to right, so a smoothed point feeds the next one.
    const int n = aColumns;
    if (n < 3 || aPoints.size() < size_t(2 * n + 1))
        return;
    auto x = [&](int i) { return aPoints[size_t(i)].x(); };
    auto y = [&](int i) -> int& { return aPoints[size_t(i)].ry(); };
    for (int i = 1; i <= n - 2; ++i) {
        const int d = x(i + 1) - x(i - 1);
        // A larger y is lower on the screen, so this is a dip in the upper edge. Heights 10, 30,
        // 14 turn the 30 into 12.
        if (d <= 2 && y(i) > y(i - 1) && y(i) > y(i + 1))
            y(i) = (y(i - 1) + y(i + 1)) / 2;
        if (1 < i && i < n - 2 && d <= 4 && y(i) > y(i - 2) && y(i) > y(i + 1))
            y(i) = (y(i - 1) + y(i) + y(i + 1)) / 3;
    }
    for (int j = 1; j <= n - 2; ++j) {
        // The bottom is stored right to left, so b + 1 is the neighbour on the left, already
        // smoothed, and b - 1 the one on the right. The comparisons are mirrored, since a notch in
        // the lower edge points upwards.
        const int b = 2 * n - j;
        const int d = x(b - 1) - x(b + 1);
        if (d <= 2 && y(b) < y(b - 1) && y(b) < y(b + 1))
            y(b) = (y(b + 1) + y(b - 1)) / 2;
        if (1 < j && j < n - 2 && d <= 4 && y(b) < y(b + 2) && y(b) < y(b - 2))
            y(b) = (y(b + 1) + y(b) + y(b - 1)) / 3;
    }
}

TWaveOutlines BuildWaveOutlines(TWavTmp& aStore, const TWavTmpPeakList* aPeakList, int aAvailable, int64_t aViewStart,
                                int64_t aViewStop, const std::array<TOutlineTarget, 2>& aTargets)
{
    // Without targets, only the column and point counts are worked out, and Built is not set. When
    // Built is set, the wanted outlines have been filled in and smoothed.
    TWaveOutlines result;
    const int64_t frames = aViewStop - aViewStart + 1;
    const bool anyTarget = aTargets[0].Points || aTargets[1].Points;
    if (PageFromSamples(aViewStart, aViewStop)) {
        result.FromSamples = true;
        // Must be the same column count that BuildSampleOutline works out from its points, since
        // smoothing and the paint memory index the outline by it.
        result.Columns = std::max((aAvailable - 1) / 2, 0);
        result.Points = 2 * result.Columns + 1;
        if (anyTarget)
            result.Built = BuildSampleOutline(aStore, aViewStart, aViewStop, aAvailable, aTargets) > 0;
    } else {
        result.Peaks = ChoosePeakOutline(frames, aAvailable);
        result.Columns = result.Peaks.Columns;
        result.Points = result.Peaks.Points;
        if (!anyTarget || !result.Peaks.Fits || !aPeakList)
            return result;
        // The record format holds the channels apart, so each is walked by itself, both with the
        // same level and grouping.
        for (int c = 0; c < 2; ++c)
            if (aTargets[size_t(c)].Points)
                BuildPeakOutline(c, *aPeakList, *aTargets[size_t(c)].Points, result.Columns, result.Peaks.Grouping,
                                 result.Peaks.Level, aViewStart, aTargets[size_t(c)].Rect);
        result.Built = true;
    }
    if (result.Built)
        for (const TOutlineTarget& target : aTargets)
            if (target.Points && !target.Points->empty())
                SmoothOutline(*target.Points, result.Columns);
    return result;
}

void PaintWavePeaks(TWavTmp& aStore, const TWavTmpPeakList* aPeakList, TWavTmpPeaksPaintData& aPaintData,
                    TWavePaintMemory* aMemory)
{
    TWavTmpPeaksPaintData& d = aPaintData;
    // Cleared before any early return, so that a paint which draws no wave cannot leave a memory
    // describing an older picture.
    if (aMemory)
        aMemory->From = TWaveSource::Nothing;
    if (d.ViewStop - d.ViewStart <= 0 || (!d.Views[0].Canvas && !d.Views[1].Canvas))
        return;
    TCanvasPainters painters;
    // Without a peak list only the backgrounds are filled, and the memory stays empty.
    if (!aPeakList) {
        for (const TWavTmpPeaksChannelView& view : d.Views)
            if (QPainter* p = painters.For(view.Canvas))
                FillArea(*p, view.Rect.Left, view.Rect.Top, view.Rect.Right, view.Rect.Bottom, view.BkColor);
        if (QPainter* p = painters.For(d.TimeCanvas))
            FillArea(*p, d.TimeRect.Left, d.TimeRect.Top, d.TimeRect.Right, d.TimeRect.Bottom, d.TimeBkColor);
        return;
    }

    const int available = AvailableOutlinePoints(d);
    std::array<TOutline, 2> outlines;
    std::array<std::vector<TWavTmpPeakPair>, 2> sums;
    std::array<TOutlineTarget, 2> targets;
    // A channel without canvas, wave or area gets no target. Column values are collected only when
    // a memory is there to keep them.
    for (size_t c = 0; c < 2; ++c)
        if (d.Views[c].Canvas && d.Views[c].DrawWave && HasArea(d.Views[c].Rect))
            targets[c] = {&outlines[c], d.Views[c].Rect, aMemory ? &sums[c] : nullptr};
    TWaveOutlines built;
    if (available >= 10)
        built = BuildWaveOutlines(aStore, aPeakList, available, d.ViewStart, d.ViewStop, targets);

    const QFont font = WaveViewFont(d);
    bool painted[2] = {false, false};
    for (size_t c = 0; c < 2; ++c) {
        const TWavTmpPeaksChannelView& view = d.Views[c];
        QPainter* p = painters.For(view.Canvas);
        // Areas less than 4 pixels wide or high are not painted.
        if (!p || !(view.Rect.Left + 2 < view.Rect.Right && view.Rect.Top + 2 < view.Rect.Bottom))
            continue;
        painted[c] = true;
        p->save();
        p->setClipRect(ToQRect(view.Rect));
        PaintChannel(*p, d, view, built.Built && targets[c].Points ? &outlines[c] : nullptr);
        p->restore();
    }

    // Runs after both waves and before the track marks. The marks it returns are kept, so that
    // RepaintColumns can draw the same grid without laying out the ruler again.
    const TTimeRulerMarks marks = PaintRulers(d, painters);

    for (size_t c = 0; c < 2; ++c) {
        if (!painted[c])
            continue;
        QPainter& p = *painters.For(d.Views[c].Canvas);
        p.save();
        p.setClipRect(ToQRect(d.Views[c].Rect));
        // Has to come before PaintTrackMarks, which measures its labels with the painter's font.
        // Only the left channel carries labels.
        p.setFont(font);
        PaintTrackMarks(p, d, d.Views[c].Rect, c == 0);
        p.restore();
    }

    if (!aMemory || !built.Built)
        return;
    TWavePaintMemory& m = *aMemory;
    m.From = built.FromSamples ? TWaveSource::Samples : TWaveSource::PeakRecords;
    m.ViewStart = d.ViewStart;
    m.ViewStop = d.ViewStop;
    m.Points = available;
    m.Columns = built.Columns;
    m.Peaks = built.Peaks;
    for (size_t c = 0; c < 2; ++c) {
        // A channel that was not painted keeps empty vectors, and the functions that update or
        // repaint columns take those as a sign to skip it. Moving is possible because the outlines
        // have already been drawn.
        const bool kept = painted[c] && targets[c].Points;
        m.Rects[c] = d.Views[c].Rect;
        m.Sums[c] = kept ? std::move(sums[c]) : std::vector<TWavTmpPeakPair>();
        m.Outlines[c] = kept ? std::move(outlines[c]) : TOutline();
        m.Grid[c] = d.ShowGrid && painters.For(d.Scales[c].Canvas);
    }
    m.Marks = marks;
}

void PaintPeaks(TWavTmp& aStore, TWavTmpPeaksPaintData& aPaintData, TWavePaintMemory* aMemory)
{
    // Cleared here as well, because a closed store returns before PaintWavePeaks could do it.
    if (aMemory)
        aMemory->From = TWaveSource::Nothing;
    if (!aStore.Opened() || !aStore.Cache())
        return;
    PaintWavePeaks(aStore, aStore.Cache()->PeakList(), aPaintData, aMemory);
}

std::array<TColumnSpan, 2> RereadColumns(TWavTmp& aStore, TWavePaintMemory& aMemory, int64_t aFirst, int64_t aLast)
{
    std::array<TColumnSpan, 2> moved;
    TWavePaintMemory& m = aMemory;
    const int n = m.Columns;
    // The changed range is cut to the page. A change wholly outside it leaves first above last,
    // and empty spans are returned.
    const int64_t first = std::max(aFirst, m.ViewStart), last = std::min(aLast, m.ViewStop);
    if (m.From != TWaveSource::Samples || n < 1 || first > last || (m.Sums[0].empty() && m.Sums[1].empty()))
        return moved;
    const TSampleColumns grid{m.ViewStart, m.ViewStop, n};
    // A column's frames are rounded: the neighbours of those the frames fall into are read too.
    const double step = grid.Step();
    // On a page 0 .. 1000 in 400 columns the step is 2.5, so a change of frame 100 alone falls in
    // column 40 and reads columns 39 .. 41.
    const int from = std::clamp(int(std::floor(double(first - m.ViewStart) / step)) - 1, 0, n - 1);
    const int to = std::clamp(int(double(last - m.ViewStart) / step) + 1, 0, n - 1);
    for (int j = from; j <= to; ++j) {
        const TColumnPair pair = grid.Read(aStore, j);
        for (size_t c = 0; c < 2; ++c)
            if (!m.Sums[c].empty())
                m.Sums[c][size_t(j)] = pair[c];
    }
    for (size_t c = 0; c < 2; ++c) {
        if (m.Sums[c].empty())
            continue;
        // Smoothing carries a change on to the right: the outline is placed and smoothed whole
        // and compared with the one painted.
        TOutline outline;
        PlaceOutline(outline, m.Sums[c], m.Rects[c]);
        moved[c] = ReplaceOutline(m, c, std::move(outline));
    }
    return moved;
}

std::array<TColumnSpan, 2> RebuildPeakColumns(const TWavTmpPeakList& aList, TWavePaintMemory& aMemory)
{
    std::array<TColumnSpan, 2> moved;
    TWavePaintMemory& m = aMemory;
    // Level, grouping and column count are those of the picture, not chosen anew. Otherwise the
    // old and new outlines would not match column by column.
    if (m.From != TWaveSource::PeakRecords || m.Columns < 1)
        return moved;
    for (size_t c = 0; c < 2; ++c) {
        if (m.Outlines[c].empty())
            continue;
        TOutline outline;
        BuildPeakOutline(int(c), aList, outline, m.Columns, m.Peaks.Grouping, m.Peaks.Level, m.ViewStart, m.Rects[c]);
        moved[c] = ReplaceOutline(m, c, std::move(outline));
    }
    return moved;
}

TColumnSpan RepaintColumns(QImage& aImage, const TWavTmpPeaksPaintData& aPaintData, const TWavePaintMemory& aMemory,
                           int aChannel, TColumnSpan aColumns)
{
    const TWavePaintMemory& m = aMemory;
    const size_t c = size_t(aChannel);
    const TOutline& outline = m.Outlines[c];
    const int n = m.Columns;
    // Takes outline columns but returns pixel columns of the image, the ones that were replaced.
    // An empty span means that the image was not touched.
    if (aColumns.Empty() || outline.empty() || aImage.isNull())
        return {};
    const TPaintRect& r = m.Rects[c];
    // The pixel column of outline column J; the area's edge beyond the first and the last.
    auto x = [&](int aJ) {
        if (aJ <= 0)
            return r.Left;
        return aJ >= n - 1 ? r.Right : outline[size_t(aJ)].x();
    };
    // A moved point moves the edges to its neighbours, and the pen may add a pixel beyond
    // where an edge turns. The part painted reaches further, so that the ends of its lines lie
    // well outside what is kept of it.
    constexpr int Reach = 6;
    constexpr int Turn = 2;
    // With columns one pixel apart, a change in columns 50 .. 52 replaces pixels 47 .. 55, while
    // the strip is painted from 44 to 58.
    const TColumnSpan changed{std::max(x(aColumns.First - 1) - Turn, r.Left),
                              std::min(x(aColumns.Last + 1) + Turn, r.Right)};
    const TColumnSpan part{aColumns.First - Reach, aColumns.Last + Reach};
    const TColumnSpan pixels{x(part.First), x(part.Last)};

    // Painted apart from the image, so that the imperfect line ends near the strip's borders do
    // not reach the picture.
    QImage strip(pixels.Last - pixels.First + 1, aImage.height(), aImage.format());
    {
        QPainter p(&strip);
        // Lets the calls below use the image's own coordinates.
        p.translate(-pixels.First, 0);
        TWavTmpPeaksChannelView view = aPaintData.Views[c];
        // The remembered rectangle is used because the kept outline was placed in it.
        view.Rect = r;
        p.save();
        p.setClipRect(ToQRect(r));
        // The layers follow the order of the full paint: channel, grid, track marks. Any other
        // order would make the replaced columns differ from those beside them.
        PaintChannel(p, aPaintData, view, &outline, part);
        p.restore();
        if (m.Grid[c])
            PaintGrid(p, r, aPaintData.GridColor[c], m.Marks, aPaintData.ScaleInDB, pixels.First);
        p.setClipRect(ToQRect(r));
        p.setFont(WaveViewFont(aPaintData));
        PaintTrackMarks(p, aPaintData, r, c == 0);
    }
    // The strip's painter has ended with its block, so the strip is complete when it is read here.
    QPainter(&aImage).drawImage(changed.First, 0, strip, changed.First - pixels.First, 0,
                                changed.Last - changed.First + 1, strip.height());
    return changed;
}
