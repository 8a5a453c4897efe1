#include "waveview/WavTmpPeaksRuler.h"

#include "waveview/Canvas.h"
#include "waveview/WavTmpPeaksPaint.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int64_t MsPerDay = 86400000;

std::string Padded(int64_t Value, int Digits)
{
    char text[32];
    std::snprintf(text, sizeof text, "%0*lld", Digits, static_cast<long long>(Value));
    return text;
}

std::string ShortForm(int64_t Ms) { return Padded(Ms / 60000, 2) + ":" + Padded(Ms % 60000 / 1000, 2); }

std::string LongForm(int64_t Ms) { return ShortForm(Ms) + "." + Padded(Ms % 1000, 3); }

int Round(double x) { return int(std::nearbyint(x)); }

// Ticks hang from the top of the ruler; lines end one pixel short of their end point.
void VerticalLine(QPainter& p, int x, int y1, int y2)
{
    if (y2 > y1)
        p.drawLine(x, y1, x, y2 - 1);
}

// The place of a level: below the centre, and above it unless it is the centre itself.
template <typename F>
void ForBothSides(int Mid, int Offset, F&& draw)
{
    draw(Mid + Offset);
    if (Offset > 0)
        draw(Mid - Offset);
}

}   // namespace

int RulerMinorIntervals(int32_t Step)
{
    int32_t first = Step;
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
        return Step == 60000 ? 6 : 5;
    }
}

int64_t TimeOfDayMs(double DateTime)
{
    if (DateTime <= 0)
        return 0;
    const double fraction = DateTime - std::floor(DateTime);
    return std::clamp<int64_t>(std::llround(fraction * double(MsPerDay)), 0, MsPerDay - 1);
}

std::string FormatRulerTime(int64_t Ms, bool Long, double StartTime)
{
    Ms = std::max<int64_t>(Ms, 0);
    if (StartTime <= 0)
        return Long ? LongForm(Ms) : ShortForm(Ms);
    const int64_t rest = Ms % 3600000;
    return Padded(Ms / 3600000, 2) + ":" + (Long ? LongForm(rest) : ShortForm(rest));
}

std::string RulerLongSample(double StartTime) { return StartTime > 0 ? "00:00:00.000" : "00:00.000"; }

std::string RulerShortSample(double StartTime) { return StartTime > 0 ? "00:00:00" : "00:00"; }

QString RulerHeightSample() { return QStringLiteral("Yy\u00C4"); }

TRulerTextMetrics RulerTextMetrics(const QFont& Font, QPainter& Painter)
{
    const QFontMetrics metrics(Font, Painter.device());
    return {[metrics](const std::string& text) { return metrics.horizontalAdvance(QString::fromStdString(text)); },
            metrics.height()};
}

TTimeRulerMarks LayoutTimeRuler(const TPaintRect& Area, int64_t ViewStart, int64_t ViewStop, double SampleRate,
                                double StartTime, const TRulerTextMetrics& Metrics)
{
    TTimeRulerMarks marks;
    if (ViewStop <= ViewStart || SampleRate <= 0)
        return marks;
    marks.LabelY = Area.Top + (Area.Bottom - Area.Top + 1) - Metrics.Height;
    const int wL = Metrics.Width(RulerLongSample(StartTime)) + 5;
    const int wS = Metrics.Width(RulerShortSample(StartTime)) + 5;
    const double clock = double(TimeOfDayMs(StartTime));
    const double t0 = clock + double(ViewStart) / SampleRate * 1000;
    const double t1 = clock + double(ViewStop) / SampleRate * 1000;
    const int W = Area.Right - Area.Left + 1;
    const int nL = wL > 0 ? W / wL : 0;
    const int nS = wS > 0 ? W / wS : 0;
    if (nL <= 0 || nS <= 0)
        return marks;
    const double sL = (t1 - t0) / nL;
    const double sS = (t1 - t0) / nS;

    size_t index = RulerSteps.size() - 1;
    for (size_t i = 0; i + 1 < RulerSteps.size(); ++i)
        if (RulerSteps[i] >= (i < RulerFirstShortStep ? sL : sS)) {
            index = i;
            break;
        }
    if (index == 0) {
        // Even the finest step is coarser than one label slot: the start time alone.
        marks.Marks[0].Text = FormatRulerTime(std::llround(t0), true, StartTime);
        marks.Marks[0].LabelX = Area.Left + 2;
        return marks;
    }

    const int64_t a = std::llround(t0);
    const int64_t b = std::llround(t1);
    const double frames = double(ViewStop - ViewStart);
    for (;;) {
        const int64_t step = RulerSteps[index];
        const int k = RulerMinorIntervals(int32_t(step));
        const int64_t m = step / k;
        bool overflow = false;
        marks.Count = 0;
        // False when the list is full.
        auto add = [&](int64_t u, bool major) {
            const double p = (double(u) - t0) / 1000 * SampleRate;
            if (p < 0)
                return true;
            if (marks.Count >= TTimeRulerMarks::MaxMarks)
                return false;
            TTimeRulerMark& mark = marks.Marks[size_t(marks.Count++)];
            mark.TickX = Area.Left + Round(p / frames * W);
            mark.Text.clear();
            mark.LabelX = mark.TickX;
            if (major) {
                mark.Text = FormatRulerTime(u, step < 1000, StartTime).substr(0, 12);
                mark.LabelX = mark.TickX - Metrics.Width(mark.Text) / 2;
            }
            return true;
        };
        for (int64_t T = a / step * step; T < b && !overflow;) {
            for (int w = 1; w < k && !overflow; ++w)
                overflow = !add(T + w * m, false);
            T += step;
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

void PaintTimeRuler(QPainter& Canvas, const TPaintRect& Area, const QColor& BkColor, const QColor& LineColor,
                    const QColor& TextColor, const QFont& Font, const TTimeRulerMarks& Marks)
{
    FillArea(Canvas, Area.Left, Area.Top, Area.Right, Area.Bottom, BkColor);
    Canvas.save();
    Canvas.setClipRect(QRect(QPoint(Area.Left, Area.Top), QPoint(Area.Right, Area.Bottom)));
    Canvas.setBrush(Qt::NoBrush);
    Canvas.setFont(Font);
    const QPen line(LineColor, 0);
    const QPen text(TextColor);
    Canvas.setPen(text);
    TextOut(Canvas, Marks.Marks[0].LabelX, Marks.LabelY, QString::fromStdString(Marks.Marks[0].Text));
    for (int i = 1; i < Marks.Count; ++i) {
        const TTimeRulerMark& mark = Marks.Marks[size_t(i)];
        if (!(Area.Left + 1 < mark.TickX && mark.TickX < Area.Right - 1))
            continue;
        Canvas.setPen(line);
        if (mark.Text.empty()) {
            VerticalLine(Canvas, mark.TickX, Area.Top + 2, Marks.LabelY - 2);
            continue;
        }
        for (int dx = -1; dx <= 1; ++dx)
            VerticalLine(Canvas, mark.TickX + dx, Area.Top, Marks.LabelY);
        Canvas.setPen(text);
        TextOut(Canvas, mark.LabelX, Marks.LabelY, QString::fromStdString(mark.Text));
    }
    Canvas.restore();
}

std::vector<TScaleLevel> PercentScaleLevels(int Half)
{
    int step = 50;
    for (int s : {10, 20, 25, 50})
        if (Round(s / 100.0 * Half) >= 25) {
            step = s;
            break;
        }
    std::vector<TScaleLevel> levels;
    for (int v = 0; v < 100; v += step)
        levels.push_back({Round(v / 100.0 * Half), std::to_string(v) + "%"});
    return levels;
}

std::vector<TScaleLevel> DbScaleLevels(int Half)
{
    struct TDbLevel {
        int Db;
        double Amplitude;
    };
    static constexpr TDbLevel dbLevels[] = {{3, 0.7079}, {6, 0.5}, {9, 0.3548}, {12, 0.25}, {20, 0.1}};
    std::vector<TScaleLevel> levels;
    for (const TDbLevel& level : dbLevels) {
        const int offset = Round(Half * level.Amplitude);
        if (levels.empty() || levels.back().Offset - offset >= 12)
            levels.push_back({offset, "-" + std::to_string(level.Db) + "dB"});
    }
    return levels;
}

void PaintAmplitudeScale(QPainter& ScaleCanvas, const TWavTmpPeaksScaleView& Scale, QPainter* ChannelCanvas,
                         const TPaintRect& ChannelRect, const QColor& GridColor, const QFont& Font,
                         const TTimeRulerMarks& Marks, bool ScaleInDB, bool ShowGrid, bool Fill)
{
    const TPaintRect& area = Scale.Rect;
    if (Fill)
        FillArea(ScaleCanvas, area.Left, area.Top, area.Right, area.Bottom, Scale.BkColor);
    const int H = ChannelRect.Bottom - ChannelRect.Top + 1;
    const int half = H / 2;
    const int mid = Round(H * 0.5);
    const std::vector<TScaleLevel> levels = ScaleInDB ? DbScaleLevels(half) : PercentScaleLevels(half);

    ScaleCanvas.save();
    ScaleCanvas.setClipRect(QRect(QPoint(area.Left, area.Top), QPoint(area.Right, area.Bottom)));
    ScaleCanvas.setFont(Font);
    ScaleCanvas.setPen(Scale.TextColor);
    ScaleCanvas.setBrush(Qt::NoBrush);
    const QFontMetrics metrics(Font, ScaleCanvas.device());
    for (const TScaleLevel& level : levels) {
        const QString text = QString::fromStdString(level.Label);
        const int x = area.Left + (area.Right - area.Left) - 1 - metrics.horizontalAdvance(text);
        ForBothSides(area.Top + mid, level.Offset,
                     [&](int y) { TextOut(ScaleCanvas, x, y - metrics.height() / 2, text); });
    }
    ScaleCanvas.restore();

    if (!ShowGrid || !ChannelCanvas)
        return;
    QPainter& grid = *ChannelCanvas;
    grid.save();
    grid.setClipRect(QRect(QPoint(ChannelRect.Left, ChannelRect.Top), QPoint(ChannelRect.Right, ChannelRect.Bottom)));
    grid.setBrush(Qt::NoBrush);
    if (ScaleInDB) {
        QPen dotted(GridColor, 0, Qt::DotLine);
        grid.setPen(dotted);
        const int width = ChannelRect.Right - ChannelRect.Left + 1;
        for (const TScaleLevel& level : levels)
            ForBothSides(ChannelRect.Top + mid, level.Offset,
                         [&](int y) { grid.drawLine(ChannelRect.Left, y, ChannelRect.Left + width - 1, y); });
    } else {
        grid.setPen(QPen(GridColor, 0));
        for (const TScaleLevel& level : levels)
            ForBothSides(ChannelRect.Top + mid, level.Offset, [&](int y) {
                for (int i = 0; i < Marks.Count; ++i) {
                    const TTimeRulerMark& mark = Marks.Marks[size_t(i)];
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

void PaintRulers(const TWavTmpPeaksPaintData& PaintData, TCanvasPainters& Painters)
{
    const QFont font = WaveViewFont(PaintData);
    TTimeRulerMarks marks;
    if (QPainter* ruler = Painters.For(PaintData.TimeCanvas)) {
        marks = LayoutTimeRuler(PaintData.TimeRect, PaintData.ViewStart, PaintData.ViewStop, PaintData.SampleRate,
                                PaintData.StartTime, RulerTextMetrics(font, *ruler));
        PaintTimeRuler(*ruler, PaintData.TimeRect, PaintData.TimeBkColor, PaintData.TimeLineColor,
                       PaintData.TimeTextColor, font, marks);
    }
    for (size_t c = 0; c < 2; ++c) {
        const TWavTmpPeaksScaleView& scale = PaintData.Scales[c];
        QPainter* scaleCanvas = Painters.For(scale.Canvas);
        if (!scaleCanvas)
            continue;
        const TWavTmpPeaksChannelView& view = PaintData.Views[c];
        PaintAmplitudeScale(*scaleCanvas, scale, Painters.For(view.Canvas), view.Rect, PaintData.GridColor[c], font,
                            marks, PaintData.ScaleInDB, PaintData.ShowGrid, true);
    }
}

QFont WaveViewFont(const TWavTmpPeaksPaintData& PaintData)
{
    QFont font(QString::fromStdString(PaintData.FontName.substr(0, 63)));
    font.setPointSize(std::max(PaintData.FontSize, 1));
    return font;
}

void TextOut(QPainter& Canvas, int X, int Y, const QString& Text)
{
    if (!Text.isEmpty())
        Canvas.drawText(X, Y + Canvas.fontMetrics().ascent(), Text);
}

void FillArea(QPainter& Canvas, int Left, int Top, int Right, int Bottom, const QColor& Color)
{
    if (Right >= Left && Bottom >= Top)
        Canvas.fillRect(Left, Top, Right - Left + 1, Bottom - Top + 1, Color);
}
