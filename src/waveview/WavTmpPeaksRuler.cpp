/*
 * Lays out and paints the time ruler, the amplitude scales beside the channels and the grid laid
 * over them. The time marks are worked out first, as plain data with pixel positions, then
 * painted, and the percent grid reuses them so that its crossings stand under the ruler's ticks.
 * Scale labels and grid lines take their heights from one shared layout based on the channel's
 * height. Painters that set a clip, pen or font save the canvas state and restore it afterwards.
 * Areas have inclusive edges, hence the many + 1 in widths and heights.
 */
#include "waveview/WavTmpPeaksRuler.h"

#include "waveview/Canvas.h"
#include "waveview/WavTmpPeaksPaint.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace {

constexpr int64_t MsPerDay = 86400000;

// Pads with zeros to at least Digits; a longer value keeps all its digits, so 125 minutes stay
// "125".
std::string Padded(int64_t aValue, int aDigits)
{
    char text[32];
    std::snprintf(text, sizeof text, "%0*lld", aDigits, static_cast<long long>(aValue));
    return text;
}

// Minutes are not wrapped at 60: 3700000 ms gives "61:40". Callers that want hours take them off
// first.
std::string ShortForm(int64_t aMs) { return Padded(aMs / 60000, 2) + ":" + Padded(aMs % 60000 / 1000, 2); }

std::string LongForm(int64_t aMs) { return ShortForm(aMs) + "." + Padded(aMs % 1000, 3); }

// In the default rounding mode halves go to the even neighbour: 12.5 becomes 12 and 13.5 becomes
// 14.
int RoundToPixel(double x) { return int(std::nearbyint(x)); }

// Ticks hang from the top of the ruler; lines end one pixel short of their end point.
void VerticalLine(QPainter& p, int x, int y1, int y2)
{
    if (y2 > y1)
        p.drawLine(x, y1, x, y2 - 1);
}

// The place of a level: below the centre, and above it unless it is the centre itself.
template <typename F>
void ForBothSides(int aMid, int aOffset, F&& aDraw)
{
    aDraw(aMid + aOffset);
    if (aOffset > 0)
        aDraw(aMid - aOffset);
}

struct TScaleLayout {
    int Mid = 0;   // the centre line's offset from the channel's top
    std::vector<TScaleLevel> Levels;
};

// Shared by the scale labels and the grid, so both get the same offsets for the same channel area.
TScaleLayout LayoutScale(const TPaintRect& aChannelRect, bool aScaleInDB)
{
    const int H = aChannelRect.Bottom - aChannelRect.Top + 1;
    const int half = H / 2;
    // Mid is rounded from the full height while the levels use the halved integer: a height of 103
    // gives a centre at 52 and levels scaled to 51.
    return {RoundToPixel(H * 0.5), aScaleInDB ? DbScaleLevels(half) : PercentScaleLevels(half)};
}

}   // namespace

// Reduces the step to its leading digit and picks a count that suits it: 200 ms splits into 4
// parts of 50 ms, 30000 ms into 3 of 10000 ms. One minute is the exception, with 6 parts of ten
// seconds.
int RulerMinorIntervals(int32_t aStep)
{
    int32_t first = aStep;
    while (first >= 10)
        first /= 10;
    switch (first) {
    case 2:
        return 4;
    case 3:
        return 3;
    case 5:
        return 5;
    default:
        return aStep == 60000 ? 6 : 5;
    }
}

int64_t TimeOfDayMs(double aDateTime)
{
    if (aDateTime <= 0)
        return 0;
    const double fraction = aDateTime - std::floor(aDateTime);
    // A fraction just below one day can round up to 86400000, which would read as 24:00; the clamp
    // holds it at the last millisecond.
    return std::clamp<int64_t>(std::llround(fraction * double(MsPerDay)), 0, MsPerDay - 1);
}

// Hours appear only when there is a start time. They are not wrapped at midnight, so a view
// running past it goes on with 24, 25 and so forth. Negative times show as zero.
std::string FormatRulerTime(int64_t aMs, bool aLong, double aStartTime)
{
    aMs = std::max<int64_t>(aMs, 0);
    if (aStartTime <= 0)
        return aLong ? LongForm(aMs) : ShortForm(aMs);
    const int64_t rest = aMs % 3600000;
    return Padded(aMs / 3600000, 2) + ":" + (aLong ? LongForm(rest) : ShortForm(rest));
}

// The samples must have the same shape as what FormatRulerTime returns for the same start time,
// since the layout reserves label room by their widths.
std::string RulerLongSample(double aStartTime) { return aStartTime > 0 ? "00:00:00.000" : "00:00.000"; }

std::string RulerShortSample(double aStartTime) { return aStartTime > 0 ? "00:00:00" : "00:00"; }

QString RulerHeightSample() { return QStringLiteral("Yy\u00C4"); }

TRulerTextMetrics RulerTextMetrics(const QFont& aFont, QPainter& aPainter)
{
    const QFontMetrics metrics(aFont, aPainter.device());
    // The metrics are captured by value, so the width function stays usable after this call
    // returns. They are taken for the painter's device, so widths match its resolution.
    return {[metrics](const std::string& aText) { return metrics.horizontalAdvance(QString::fromStdString(aText)); },
            metrics.height()};
}

// Picks the finest step whose labels have room, then lists minor and major marks in time order. An
// empty view or a rate of 0 or less gives no marks; an area too narrow for one label gives only
// LabelY.
TTimeRulerMarks LayoutTimeRuler(const TPaintRect& Area, int64_t aViewStart, int64_t aViewStop, double SampleRate,
                                double aStartTime, const TRulerTextMetrics& Metrics)
{
    TTimeRulerMarks marks;
    if (aViewStop <= aViewStart || SampleRate <= 0)
        return marks;
    marks.LabelY = Area.Top + (Area.Bottom - Area.Top + 1) - Metrics.Height;
    // The 5 pixels keep neighbouring labels apart.
    const int wL = Metrics.Width(RulerLongSample(aStartTime)) + 5;
    const int wS = Metrics.Width(RulerShortSample(aStartTime)) + 5;
    const double clock = double(TimeOfDayMs(aStartTime));
    const double t0 = clock + double(aViewStart) / SampleRate * 1000;
    const double t1 = clock + double(aViewStop) / SampleRate * 1000;
    const int W = Area.Right - Area.Left + 1;
    const int nL = wL > 0 ? W / wL : 0;
    const int nS = wS > 0 ? W / wS : 0;
    if (nL <= 0 || nS <= 0)
        return marks;
    // Milliseconds covered by one label slot: 800 pixels with 80-pixel slots hold 10 labels, so a
    // view of 10 s needs a step of at least 1000 ms.
    const double sL = (t1 - t0) / nL;
    const double sS = (t1 - t0) / nS;

    // The coarsest step is the fallback when no finer one is wide enough. Steps before
    // RulerFirstShortStep are measured against the slot of the long label, the others against the
    // narrower short one.
    size_t index = RulerSteps.size() - 1;
    for (size_t i = 0; i + 1 < RulerSteps.size(); ++i)
        if (RulerSteps[i] >= (i < RulerFirstShortStep ? sL : sS)) {
            index = i;
            break;
        }
    if (index == 0) {
        // Even the finest step is coarser than one label slot: the start time alone.
        marks.Marks[0].Text = FormatRulerTime(std::llround(t0), true, aStartTime);
        // Count stays 0 here: the text sits in entry 0, which PaintTimeRuler draws whatever Count
        // says, while the grid, which goes by Count, sees no mark.
        marks.Marks[0].LabelX = Area.Left + 2;
        return marks;
    }

    const int64_t a = std::llround(t0);
    const int64_t b = std::llround(t1);
    const double frames = double(aViewStop - aViewStart);
    // Each pass lays out the whole view with one step; when the list fills up, the marks are
    // dropped and the next coarser step is tried.
    for (;;) {
        const int64_t step = RulerSteps[index];
        const int k = RulerMinorIntervals(int32_t(step));
        const int64_t m = step / k;
        bool overflow = false;
        marks.Count = 0;
        // False when the list is full.
        auto add = [&](int64_t u, bool aMajor) {
            // Frames from the start of the view to time u. Marks before the view are skipped
            // without using up an entry; at 44100 Hz a mark 1000 ms after the start lies at frame
            // 44100.
            const double p = (double(u) - t0) / 1000 * SampleRate;
            if (p < 0)
                return true;
            if (marks.Count >= TTimeRulerMarks::MaxMarks)
                return false;
            TTimeRulerMark& mark = marks.Marks[size_t(marks.Count++)];
            mark.TickX = Area.Left + RoundToPixel(p / frames * W);
            mark.Text.clear();
            mark.LabelX = mark.TickX;
            if (aMajor) {
                // Twelve characters are the length of "00:00:00.000".
                mark.Text = FormatRulerTime(u, step < 1000, aStartTime).substr(0, 12);
                mark.LabelX = mark.TickX - Metrics.Width(mark.Text) / 2;
            }
            return true;
        };
        // Starts at the last multiple of the step at or before the view, so that minor ticks ahead
        // of the first major one are found. That multiple itself gets no mark. The last round may
        // add marks beyond the end of the view, which the painter leaves out.
        for (int64_t T = a / step * step; T < b && !overflow;) {
            for (int w = 1; w < k && !overflow; ++w)
                overflow = !add(T + w * m, false);
            T += step;
            // Once the list is full, the short circuit keeps add from being called again.
            overflow = overflow || !add(T, true);
        }
        if (!overflow)
            return marks;
        marks.Count = 0;
        if (index + 1 >= RulerSteps.size()) {
            marks.Marks[0] = {};   // not even the coarsest step fits: no marks at all
            return marks;
        }
        ++index;
    }
}

void PaintTimeRuler(QPainter& aCanvas, const TPaintRect& aArea, const QColor& aBkColor, const QColor& aLineColor,
                    const QColor& aTextColor, const QFont& aFont, const TTimeRulerMarks& aMarks)
{
    FillArea(aCanvas, aArea.Left, aArea.Top, aArea.Right, aArea.Bottom, aBkColor);
    aCanvas.save();
    aCanvas.setClipRect(QRect(QPoint(aArea.Left, aArea.Top), QPoint(aArea.Right, aArea.Bottom)));
    aCanvas.setBrush(Qt::NoBrush);
    aCanvas.setFont(aFont);
    const QPen line(aLineColor, 0);
    const QPen text(aTextColor);
    aCanvas.setPen(text);
    // Entry 0 is drawn as a label without a tick, even when Count is 0, because a lone start time
    // is left there. An empty text draws nothing.
    TextOut(aCanvas, aMarks.Marks[0].LabelX, aMarks.LabelY, QString::fromStdString(aMarks.Marks[0].Text));
    for (int i = 1; i < aMarks.Count; ++i) {
        const TTimeRulerMark& mark = aMarks.Marks[size_t(i)];
        // Major ticks are three pixels wide, so those within a pixel of either edge are left out
        // together with their labels: in an area 0 to 799, ticks at 2 to 797 are drawn.
        if (!(aArea.Left + 1 < mark.TickX && mark.TickX < aArea.Right - 1))
            continue;
        aCanvas.setPen(line);
        if (mark.Text.empty()) {
            VerticalLine(aCanvas, mark.TickX, aArea.Top + 2, aMarks.LabelY - 2);
            continue;
        }
        for (int dx = -1; dx <= 1; ++dx)
            VerticalLine(aCanvas, mark.TickX + dx, aArea.Top, aMarks.LabelY);
        aCanvas.setPen(text);
        TextOut(aCanvas, mark.LabelX, aMarks.LabelY, QString::fromStdString(mark.Text));
    }
    aCanvas.restore();
}

// Takes the smallest step that puts levels at least 25 pixels apart, or 50% if none does. A half
// height of 100 gives 25% steps at offsets 0, 25, 50 and 75; the 100% level at the edge is never
// listed.
std::vector<TScaleLevel> PercentScaleLevels(int aHalf)
{
    int step = 50;
    for (int s : {10, 20, 25, 50})
        if (RoundToPixel(s / 100.0 * aHalf) >= 25) {
            step = s;
            break;
        }
    std::vector<TScaleLevel> levels;
    for (int v = 0; v < 100; v += step)
        levels.push_back({RoundToPixel(v / 100.0 * aHalf), std::to_string(v) + "%"});
    return levels;
}

// Offsets run from the edge towards the centre, and a level is kept only when it is at least 12
// pixels from the last one kept. With a half height of 100 the offsets are 71, 50, 35, 25 and 10;
// 25 is too close to 35, so -12dB is dropped, and 10 is then measured against 35.
std::vector<TScaleLevel> DbScaleLevels(int aHalf)
{
    struct TDbLevel {
        int Db;
        double Amplitude;
    };
    static constexpr TDbLevel dbLevels[] = {{3, 0.7079}, {6, 0.5}, {9, 0.3548}, {12, 0.25}, {20, 0.1}};
    std::vector<TScaleLevel> levels;
    for (const TDbLevel& level : dbLevels) {
        const int offset = RoundToPixel(aHalf * level.Amplitude);
        if (levels.empty() || levels.back().Offset - offset >= 12)
            levels.push_back({offset, "-" + std::to_string(level.Db) + "dB"});
    }
    return levels;
}

// The levels follow the channel's height but are placed from the scale area's own top, so labels
// stand level with the grid lines only where both areas have the same top. Without Fill the old
// background stays under the labels.
void PaintAmplitudeScale(QPainter& aScaleCanvas, const TWavTmpPeaksScaleView& aScale, QPainter* aChannelCanvas,
                         const TPaintRect& aChannelRect, const QColor& aGridColor, const QFont& aFont,
                         const TTimeRulerMarks& aMarks, bool aScaleInDB, bool aShowGrid, bool aFill)
{
    const TPaintRect& area = aScale.Rect;
    if (aFill)
        FillArea(aScaleCanvas, area.Left, area.Top, area.Right, area.Bottom, aScale.BkColor);
    const TScaleLayout layout = LayoutScale(aChannelRect, aScaleInDB);

    aScaleCanvas.save();
    aScaleCanvas.setClipRect(QRect(QPoint(area.Left, area.Top), QPoint(area.Right, area.Bottom)));
    aScaleCanvas.setFont(aFont);
    aScaleCanvas.setPen(aScale.TextColor);
    aScaleCanvas.setBrush(Qt::NoBrush);
    const QFontMetrics metrics(aFont, aScaleCanvas.device());
    for (const TScaleLevel& level : layout.Levels) {
        const QString text = QString::fromStdString(level.Label);
        // Right-aligns the label, leaving a small gap at the right edge.
        const int x = area.Left + (area.Right - area.Left) - 1 - metrics.horizontalAdvance(text);
        ForBothSides(area.Top + layout.Mid, level.Offset,
                     [&](int y) { TextOut(aScaleCanvas, x, y - metrics.height() / 2, text); });
    }
    aScaleCanvas.restore();

    if (aShowGrid && aChannelCanvas)
        PaintGrid(*aChannelCanvas, aChannelRect, aGridColor, aMarks, aScaleInDB);
}

// In dB the grid is dotted lines across the channel and needs no time marks. In percent it is a
// point or small cross where each level meets a time mark, so an empty mark list gives no grid,
// and FromX has no effect.
void PaintGrid(QPainter& aChannelCanvas, const TPaintRect& aChannelRect, const QColor& aGridColor,
               const TTimeRulerMarks& aMarks, bool aScaleInDB, int aFromX)
{
    const TScaleLayout layout = LayoutScale(aChannelRect, aScaleInDB);
    QPainter& grid = aChannelCanvas;
    grid.save();
    grid.setClipRect(
        QRect(QPoint(aChannelRect.Left, aChannelRect.Top), QPoint(aChannelRect.Right, aChannelRect.Bottom)));
    grid.setBrush(Qt::NoBrush);
    if (aScaleInDB) {
        QPen dotted(aGridColor, 0, Qt::DotLine);
        grid.setPen(dotted);
        const int width = aChannelRect.Right - aChannelRect.Left + 1;
        // The dots run from where a line enters the clip: a line left out up to FromX starts
        // there or a little later, a whole number of dot periods from the whole line's start,
        // so that its dots lie where the whole line's do.
        const QList<qreal> pattern = dotted.dashPattern();
        // At least 1, because the next line divides by it.
        const int period = std::max(int(std::lround(std::accumulate(pattern.begin(), pattern.end(), 0.0))), 1);
        // Rounds up to whole periods: with a period of 3, Left 0 and FromX 13, the line starts at
        // 15.
        const int skip = aFromX > aChannelRect.Left ? (aFromX - aChannelRect.Left + period - 1) / period * period : 0;
        for (const TScaleLevel& level : layout.Levels)
            ForBothSides(aChannelRect.Top + layout.Mid, level.Offset,
                         [&](int y) { grid.drawLine(aChannelRect.Left + skip, y, aChannelRect.Left + width - 1, y); });
    } else {
        grid.setPen(QPen(aGridColor, 0));
        for (const TScaleLevel& level : layout.Levels)
            ForBothSides(aChannelRect.Top + layout.Mid, level.Offset, [&](int y) {
                for (int i = 0; i < aMarks.Count; ++i) {
                    const TTimeRulerMark& mark = aMarks.Marks[size_t(i)];
                    // An empty text is what tells a minor mark from a major one.
                    if (mark.Text.empty()) {
                        grid.drawPoint(mark.TickX, y);
                        continue;
                    }
                    grid.drawLine(mark.TickX - 1, y, mark.TickX + 1, y);
                    grid.drawLine(mark.TickX, y - 1, mark.TickX, y + 1);
                }
            });
    }
    grid.restore();
}

// The time ruler comes first because its marks feed the percent grids; without a time canvas the
// marks stay empty. A channel whose scale has no canvas gets no grid here either, even with
// ShowGrid set. The marks are returned so that the grid can be painted again later without a new
// layout.
TTimeRulerMarks PaintRulers(const TWavTmpPeaksPaintData& aPaintData, TCanvasPainters& aPainters)
{
    const QFont font = WaveViewFont(aPaintData);
    TTimeRulerMarks marks;
    if (QPainter* ruler = aPainters.For(aPaintData.TimeCanvas)) {
        marks = LayoutTimeRuler(aPaintData.TimeRect, aPaintData.ViewStart, aPaintData.ViewStop, aPaintData.SampleRate,
                                aPaintData.StartTime, RulerTextMetrics(font, *ruler));
        PaintTimeRuler(*ruler, aPaintData.TimeRect, aPaintData.TimeBkColor, aPaintData.TimeLineColor,
                       aPaintData.TimeTextColor, font, marks);
    }
    for (size_t c = 0; c < 2; ++c) {
        const TWavTmpPeaksScaleView& scale = aPaintData.Scales[c];
        QPainter* scaleCanvas = aPainters.For(scale.Canvas);
        if (!scaleCanvas)
            continue;
        const TWavTmpPeaksChannelView& view = aPaintData.Views[c];
        PaintAmplitudeScale(*scaleCanvas, scale, aPainters.For(view.Canvas), view.Rect, aPaintData.GridColor[c], font,
                            marks, aPaintData.ScaleInDB, aPaintData.ShowGrid, true);
    }
    return marks;
}

QFont WaveViewFont(const TWavTmpPeaksPaintData& aPaintData)
{
    QFont font(QString::fromStdString(aPaintData.FontName.substr(0, 63)));
    // Qt accepts only point sizes above 0.
    font.setPointSize(std::max(aPaintData.FontSize, 1));
    return font;
}

// Y is the top of the text, while drawText expects the baseline, hence the added ascent. It is
// that of the painter's current font, so the font must be set before the call.
void TextOut(QPainter& aCanvas, int aX, int aY, const QString& aText)
{
    if (!aText.isEmpty())
        aCanvas.drawText(aX, aY + aCanvas.fontMetrics().ascent(), aText);
}

void FillArea(QPainter& aCanvas, int aLeft, int aTop, int aRight, int aBottom, const QColor& aColor)
{
    // An area whose right or bottom edge lies before its left or top one is empty and paints
    // nothing; equal edges still fill one pixel.
    if (aRight >= aLeft && aBottom >= aTop)
        aCanvas.fillRect(aLeft, aTop, aRight - aLeft + 1, aBottom - aTop + 1, aColor);
}
