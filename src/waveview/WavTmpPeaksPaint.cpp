#include "waveview/WavTmpPeaksPaint.h"

#include "samplestore/WavTmp.h"
#include "waveview/WavTmpPeaksRuler.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr int BlockShift = 16;
constexpr int64_t BlockFrames = int64_t(1) << BlockShift;

int Round(double x) { return int(std::nearbyint(x)); }

bool HasArea(const TPaintRect& r) { return r.Right >= r.Left && r.Bottom >= r.Top; }

QRect ToQRect(const TPaintRect& r) { return QRect(QPoint(r.Left, r.Top), QPoint(r.Right, r.Bottom)); }

// The outline of columns whose quantised (Min, Max) are given, spread over the area's width.
void PlaceOutline(TOutline& Points, const std::vector<TWavTmpPeakPair>& Columns, const TPaintRect& Rect)
{
    const int n = int(Columns.size());
    const int W = std::max(Rect.Right - Rect.Left + 1, 1);
    const int64_t H = std::max((Rect.Bottom - Rect.Top + 1) / 2, 1);
    auto y = [&](int16_t v) { return int(Rect.Top + H - int64_t(v) * H / 32767); };
    Points.resize(size_t(2 * n + 1));
    for (int j = 0; j < n; ++j) {
        const int x = Round(double(j) / n * W) + Rect.Left;
        Points[size_t(j)] = QPoint(x, y(Columns[size_t(j)].Max));
        Points[size_t(2 * n - 1 - j)] = QPoint(x, y(Columns[size_t(j)].Min));
    }
    Points[size_t(2 * n)] = Points[0];
}

struct TTrackSpan {
    int X1 = 0, X2 = 0;
    bool ClippedLeft = false, ClippedRight = false;
};

// The part of a track inside the view, mapped to the area; false when the track is not shown.
bool TrackSpan(const TWavTmpPeaksTrack& Track, const TWavTmpPeaksPaintData& Data, const TPaintRect& Rect,
               TTrackSpan& Span)
{
    if (!(0 <= Track.Start && Track.Start < Track.Stop))
        return false;
    if (!(Track.Start < Data.ViewStop && Data.ViewStart < Track.Stop))
        return false;
    Span.ClippedLeft = Track.Start < Data.ViewStart;
    Span.ClippedRight = Track.Stop > Data.ViewStop;
    Span.X1 = FrameToX(std::max(Track.Start, Data.ViewStart), Data.ViewStart, Data.ViewStop, Rect);
    Span.X2 = FrameToX(std::min(Track.Stop, Data.ViewStop), Data.ViewStart, Data.ViewStop, Rect);
    return true;
}

// Fills the outline column by column between its upper and lower edge, then draws the edge
// with the frame pen. The outline runs left to right along the top and back along the bottom,
// so each pixel column holds one span; this is many times faster than a general polygon fill
// of a jagged wave, and the pen covers the border pixels where the two could differ.
void DrawOutline(QPainter& p, const TOutline& Points, const QColor& Fill, const QColor& Frame)
{
    const int n = int(Points.size() / 2);
    if (n < 1)
        return;
    const int first = Points[0].x();
    const int columns = Points[size_t(n - 1)].x() - first + 1;
    if (columns < 1)
        return;
    std::vector<int> top(size_t(columns), INT_MAX), bottom(size_t(columns), INT_MIN);
    auto edge = [&](QPoint a, QPoint b, std::vector<int>& limit, bool upper) {
        if (a.x() > b.x())
            std::swap(a, b);
        const int dx = b.x() - a.x();
        for (int x = a.x(); x <= b.x(); ++x) {
            const size_t c = size_t(x - first);
            if (c >= limit.size())
                continue;
            int y0 = a.y(), y1 = b.y();
            if (dx > 0) {
                // Halves are taken towards the inside, as the pen draws them.
                const double y = a.y() + double(b.y() - a.y()) * (x - a.x()) / dx;
                y0 = y1 = int(upper ? std::floor(y + 0.5) : std::ceil(y - 0.5));
            }
            limit[c] = upper ? std::min({limit[c], y0, y1}) : std::max({limit[c], y0, y1});
        }
    };
    for (int j = 0; j + 1 < n; ++j)
        edge(Points[size_t(j)], Points[size_t(j + 1)], top, true);
    for (int k = n; k + 1 < 2 * n; ++k)
        edge(Points[size_t(k)], Points[size_t(k + 1)], bottom, false);
    if (n == 1) {
        top[0] = Points[0].y();
        bottom[0] = Points[1].y();
    }
    std::vector<QLine> spans;
    spans.reserve(size_t(columns));
    for (int c = 0; c < columns; ++c)
        if (top[size_t(c)] <= bottom[size_t(c)])
            spans.emplace_back(first + c, top[size_t(c)], first + c, bottom[size_t(c)]);
    p.setPen(QPen(Fill, 0));
    p.drawLines(spans.data(), int(spans.size()));
    p.setPen(QPen(Frame, 0));
    p.drawPolyline(Points.data(), int(Points.size()));
}

void PaintChannel(QPainter& p, const TWavTmpPeaksPaintData& Data, const TWavTmpPeaksChannelView& View,
                  const TOutline* Outline)
{
    const TPaintRect& r = View.Rect;
    FillArea(p, r.Left, r.Top, r.Right, r.Bottom, View.BkColor);
    for (size_t i = 0; i < Data.Tracks.size(); ++i) {
        TTrackSpan span;
        if (TrackSpan(Data.Tracks[i], Data, r, span))
            FillArea(p, span.X1, r.Top, span.X2, r.Bottom, i % 2 == 0 ? Data.TrackOddColor : Data.TrackEvenColor);
    }
    if (Data.SelStart >= 0 && Data.SelStart < Data.SelStop && Data.SelStop > Data.ViewStart &&
        Data.SelStart < Data.ViewStop) {
        const int x1 = FrameToX(std::max(Data.SelStart, Data.ViewStart), Data.ViewStart, Data.ViewStop, r);
        const int x2 = FrameToX(std::min(Data.SelStop, Data.ViewStop), Data.ViewStart, Data.ViewStop, r);
        FillArea(p, x1, r.Top, x2, r.Bottom, Data.SelectionColor);
    }
    if (Outline && View.DrawWave)
        DrawOutline(p, *Outline, View.FillColor, View.FrameColor);
}

// Writes a label into a box filled with the label colour, the text clipped to the box.
void PaintLabel(QPainter& p, const TWavTmpPeaksPaintData& Data, const QRect& Box, int X, const QString& Text)
{
    if (Box.isEmpty())
        return;
    p.fillRect(Box, Data.TrackLabelColor);
    p.save();
    p.setClipRect(Box, Qt::IntersectClip);
    p.setPen(Data.TrackTextColor);
    TextOut(p, X, Box.top(), Text);
    p.restore();
}

void PaintTrackMarks(QPainter& p, const TWavTmpPeaksPaintData& Data, const TPaintRect& r, bool WithLabels)
{
    const QFontMetrics metrics = p.fontMetrics();
    const int h = metrics.height();
    const TTextWidth width = [&metrics](const std::string& text) {
        return metrics.horizontalAdvance(QString::fromStdString(text));
    };
    for (size_t i = 0; i < Data.Tracks.size(); ++i) {
        TTrackSpan span;
        if (!TrackSpan(Data.Tracks[i], Data, r, span))
            continue;
        p.setPen(QPen(Data.TrackLineColor, 0));
        if (!span.ClippedLeft)
            p.drawLine(span.X1, r.Top, span.X1, r.Bottom);
        if (!span.ClippedRight)
            p.drawLine(span.X2, r.Top, span.X2, r.Bottom);
        if (!WithLabels)
            continue;
        const int room = span.X2 - span.X1 - 3;
        auto box = [&](int width, int top) {
            return QRect(QPoint(span.X1 + 1, top), QPoint(std::min(span.X1 + 3 + width, span.X2), top + h - 1));
        };
        const QString label = QString::fromStdString(TrackNumberText(Data, i, room, width));
        PaintLabel(p, Data, box(metrics.horizontalAdvance(label), r.Top), span.X1 + 2, label);

        if (Data.SampleRate <= 0)
            continue;
        const int64_t ms = std::llround(double(Data.Tracks[i].Start) / Data.SampleRate * 1000);
        const QString time = QString::fromStdString(TrackTimeText(ms, room, width));
        if (time.isEmpty())
            continue;
        const int top = r.Bottom + 1 - h;
        PaintLabel(p, Data, box(metrics.horizontalAdvance(time), top), span.X1 + 2, time);
    }
}

}   // namespace

int AvailableOutlinePoints(const TWavTmpPeaksPaintData& PaintData)
{
    if (PaintData.OutlinePoints > 0)
        return PaintData.OutlinePoints;
    int available = 0;
    for (const TWavTmpPeaksChannelView& view : PaintData.Views)
        if (view.Canvas)
            available = std::max(available, 2 * (view.Rect.Right - view.Rect.Left) + 1);
    return available;
}

std::string TrackNumberText(const TWavTmpPeaksPaintData& PaintData, size_t Index, int Room, const TTextWidth& Width)
{
    const std::string number = std::to_string(int64_t(PaintData.FirstTrackNumber) + int64_t(Index));
    const std::string label = PaintData.TrackLabel + number;
    return Width(label) > Room ? number : label;
}

std::string TrackTimeText(int64_t Ms, int Room, const TTextWidth& Width)
{
    for (const bool longForm : {true, false}) {
        std::string text = FormatRulerTime(Ms, longForm, 0);
        if (Width(text) <= Room)
            return text;
    }
    return {};
}

int FrameToX(int64_t Frame, int64_t ViewStart, int64_t ViewStop, const TPaintRect& Rect)
{
    return Round(double(Frame - ViewStart) / double(ViewStop - ViewStart) * (Rect.Right - Rect.Left + 1)) + Rect.Left;
}

TPeakOutlineChoice ChoosePeakOutline(int64_t Frames, int Available)
{
    TPeakOutlineChoice choice;
    int64_t h = 5 * int64_t(Available);
    do {
        const int64_t l = (h - 1) / 2;
        int level = 8;
        int64_t framesPerPair = 256;
        while (level > 0 && Frames / framesPerPair > l) {
            --level;
            framesPerPair *= 2;
        }
        int g = 0;
        while (g < 8 && Frames / (framesPerPair << g) > l)
            g = g == 0 ? 1 : g * 2;
        const int64_t columns = Frames / (framesPerPair << g);
        choice.Level = level;
        choice.Grouping = g;
        choice.Columns = int(std::min<int64_t>(columns, INT32_MAX / 2 - 1));
        choice.Points = 2 * choice.Columns + 1;
        if (choice.Points <= Available) {
            // A view too short for even one column of that grouping shows no wave form.
            choice.Fits = choice.Columns > 0;
            return choice;
        }
        h -= h / 4 + 1;
    } while (h > 0 && Frames >= 10);
    return choice;
}

int BuildSampleOutline(TWavTmp& Store, int64_t ViewStart, int64_t ViewStop, int Points,
                       const std::array<TOutlineTarget, 2>& Targets)
{
    if (!(ViewStart < ViewStop && Points > 3))
        return 0;
    const bool want[2] = {Targets[0].Points && HasArea(Targets[0].Rect), Targets[1].Points && HasArea(Targets[1].Rect)};
    if (!want[0] && !want[1])
        return 0;
    const int n = (Points - 1) / 2;
    const double step = double(ViewStop - ViewStart) / n;
    std::vector<TWavTmpPeakPair> columns[2];
    for (auto& c : columns)
        c.assign(size_t(n), TWavTmpPeakPair{32767, -32767});
    for (int j = 0; j < n; ++j) {
        const int64_t a = std::llround(std::nearbyint(j * step));
        const int64_t e = std::max<int64_t>(std::llround(std::nearbyint((j + 1) * step)) - 1, a);
        TWavTmpPeakPair& left = columns[0][size_t(j)];
        TWavTmpPeakPair& right = columns[1][size_t(j)];
        for (int64_t index = ViewStart + a; index <= ViewStart + e; ++index) {
            const TStereoSample frame = index < 0 ? TStereoSample{0, 0} : Store.GetFrame(index);
            const int16_t l = QuantizePeak(frame.Left), r = QuantizePeak(frame.Right);
            left = {std::min(left.Min, l), std::max(left.Max, l)};
            right = {std::min(right.Min, r), std::max(right.Max, r)};
        }
    }
    for (int c = 0; c < 2; ++c)
        if (want[c])
            PlaceOutline(*Targets[size_t(c)].Points, columns[c], Targets[size_t(c)].Rect);
    return 2 * n + 1;
}

void BuildPeakOutline(int Channel, const TWavTmpPeakList& List, TOutline& Points, int Columns, int Grouping, int Level,
                      int64_t ViewStart, const TPaintRect& Rect)
{
    const int64_t block = ViewStart >= 0 ? ViewStart >> BlockShift : -((-ViewStart + BlockFrames - 1) >> BlockShift);
    const int64_t offset = ViewStart - block * BlockFrames;
    const int pairsPerBlock = 1 << Level;
    const int levelBase = pairsPerBlock - 1;
    const int64_t group = int64_t(1) << Grouping;
    int64_t currentBlock = block;
    int pair = int(offset >> (BlockShift - Level));
    const TWavTmpPeakPair* pairs = nullptr;
    auto fetchBlock = [&] {
        pairs = nullptr;
        if (currentBlock >= 0 && size_t(currentBlock) < List.size() && List[size_t(currentBlock)])
            pairs = (Channel == 0 ? List[size_t(currentBlock)]->Left : List[size_t(currentBlock)]->Right) + levelBase;
    };
    fetchBlock();
    std::vector<TWavTmpPeakPair> columns(size_t(std::max(Columns, 0)));
    for (TWavTmpPeakPair& column : columns) {
        column = {32767, -32767};
        for (int64_t k = 0; k < group; ++k) {
            const TWavTmpPeakPair value = pairs ? pairs[pair] : TWavTmpPeakPair{0, 0};
            column = {std::min(column.Min, value.Min), std::max(column.Max, value.Max)};
            if (++pair == pairsPerBlock) {
                pair = 0;
                ++currentBlock;
                fetchBlock();
            }
        }
    }
    PlaceOutline(Points, columns, Rect);
}

void SmoothOutline(TOutline& Points, int Columns)
{
    const int n = Columns;
    if (n < 3 || Points.size() < size_t(2 * n + 1))
        return;
    auto x = [&](int i) { return Points[size_t(i)].x(); };
    auto y = [&](int i) -> int& { return Points[size_t(i)].ry(); };
    for (int i = 1; i <= n - 2; ++i) {
        const int d = x(i + 1) - x(i - 1);
        if (d <= 2 && y(i) > y(i - 1) && y(i) > y(i + 1))
            y(i) = (y(i - 1) + y(i + 1)) / 2;
        if (1 < i && i < n - 2 && d <= 4 && y(i) > y(i - 2) && y(i) > y(i + 1))
            y(i) = (y(i - 1) + y(i) + y(i + 1)) / 3;
    }
    for (int j = 1; j <= n - 2; ++j) {
        const int b = 2 * n - j;
        const int d = x(b - 1) - x(b + 1);
        if (d <= 2 && y(b) < y(b - 1) && y(b) < y(b + 1))
            y(b) = (y(b + 1) + y(b - 1)) / 2;
        if (1 < j && j < n - 2 && d <= 4 && y(b) < y(b + 2) && y(b) < y(b - 2))
            y(b) = (y(b + 1) + y(b) + y(b - 1)) / 3;
    }
}

TWaveOutlines BuildWaveOutlines(TWavTmp& Store, const TWavTmpPeakList* PeakList, int Available, int64_t ViewStart,
                                int64_t ViewStop, const std::array<TOutlineTarget, 2>& Targets)
{
    TWaveOutlines result;
    const int64_t frames = ViewStop - ViewStart + 1;
    const bool anyTarget = Targets[0].Points || Targets[1].Points;
    if (frames < WavePaintSampleLimit) {
        result.FromSamples = true;
        result.Columns = std::max((Available - 1) / 2, 0);
        result.Points = 2 * result.Columns + 1;
        if (anyTarget)
            result.Built = BuildSampleOutline(Store, ViewStart, ViewStop, Available, Targets) > 0;
    } else {
        result.Peaks = ChoosePeakOutline(frames, Available);
        result.Columns = result.Peaks.Columns;
        result.Points = result.Peaks.Points;
        if (!anyTarget || !result.Peaks.Fits || !PeakList)
            return result;
        for (int c = 0; c < 2; ++c)
            if (Targets[size_t(c)].Points)
                BuildPeakOutline(c, *PeakList, *Targets[size_t(c)].Points, result.Columns, result.Peaks.Grouping,
                                 result.Peaks.Level, ViewStart, Targets[size_t(c)].Rect);
        result.Built = true;
    }
    if (result.Built)
        for (const TOutlineTarget& target : Targets)
            if (target.Points && !target.Points->empty())
                SmoothOutline(*target.Points, result.Columns);
    return result;
}

void PaintWavePeaks(TWavTmp& Store, const TWavTmpPeakList* PeakList, TWavTmpPeaksPaintData& PaintData)
{
    TWavTmpPeaksPaintData& d = PaintData;
    if (d.ViewStop - d.ViewStart <= 0 || (!d.Views[0].Canvas && !d.Views[1].Canvas))
        return;
    TCanvasPainters painters;
    if (!PeakList) {
        for (const TWavTmpPeaksChannelView& view : d.Views)
            if (QPainter* p = painters.For(view.Canvas))
                FillArea(*p, view.Rect.Left, view.Rect.Top, view.Rect.Right, view.Rect.Bottom, view.BkColor);
        if (QPainter* p = painters.For(d.TimeCanvas))
            FillArea(*p, d.TimeRect.Left, d.TimeRect.Top, d.TimeRect.Right, d.TimeRect.Bottom, d.TimeBkColor);
        return;
    }

    const int available = AvailableOutlinePoints(d);
    std::array<TOutline, 2> outlines;
    std::array<TOutlineTarget, 2> targets;
    for (size_t c = 0; c < 2; ++c)
        if (d.Views[c].Canvas && d.Views[c].DrawWave && HasArea(d.Views[c].Rect))
            targets[c] = {&outlines[c], d.Views[c].Rect};
    TWaveOutlines built;
    if (available >= 10)
        built = BuildWaveOutlines(Store, PeakList, available, d.ViewStart, d.ViewStop, targets);

    const QFont font = WaveViewFont(d);
    bool painted[2] = {false, false};
    for (size_t c = 0; c < 2; ++c) {
        const TWavTmpPeaksChannelView& view = d.Views[c];
        QPainter* p = painters.For(view.Canvas);
        if (!p || !(view.Rect.Left + 2 < view.Rect.Right && view.Rect.Top + 2 < view.Rect.Bottom))
            continue;
        painted[c] = true;
        p->save();
        p->setClipRect(ToQRect(view.Rect));
        PaintChannel(*p, d, view, built.Built && targets[c].Points ? &outlines[c] : nullptr);
        p->restore();
    }

    PaintRulers(d, painters);

    for (size_t c = 0; c < 2; ++c) {
        if (!painted[c])
            continue;
        QPainter& p = *painters.For(d.Views[c].Canvas);
        p.save();
        p.setClipRect(ToQRect(d.Views[c].Rect));
        p.setFont(font);
        PaintTrackMarks(p, d, d.Views[c].Rect, c == 0);
        p.restore();
    }
}

void PaintPeaks(TWavTmp& Store, TWavTmpPeaksPaintData& PaintData)
{
    if (!Store.Opened() || !Store.Cache())
        return;
    PaintWavePeaks(Store, Store.Cache()->PeakList(), PaintData);
}
