#pragma once
// The time ruler beside a wave view, with labelled major and plain minor marks, and the
// amplitude scales of the channels in percent or dB, which also lay the grid over the waves.
#include <QColor>
#include <QFont>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QPainter;
class TCanvasPainters;
struct TPaintRect;
struct TWavTmpPeaksPaintData;
struct TWavTmpPeaksScaleView;

struct TTimeRulerMark {
    std::string Text;   // empty for a minor mark
    int LabelX = 0;     // left edge of the text
    int TickX = 0;      // x of the mark
};

struct TTimeRulerMarks {
    static constexpr int MaxMarks = 256;
    int32_t Count = 0;
    std::array<TTimeRulerMark, MaxMarks> Marks;
    int LabelY = 0;   // top edge of all texts
};

// Milliseconds between major marks, finest first; the first eleven are labelled with milliseconds.
inline constexpr std::array<int32_t, 26> RulerSteps = {
    1,    2,    3,     5,     10,    20,    50,     100,    200,    300,    500,     1000,    2000,
    3000, 5000, 10000, 20000, 30000, 60000, 120000, 180000, 300000, 600000, 1200000, 1800000, 3000000};
inline constexpr int RulerFirstShortStep = 11;

// Minor intervals between two major marks of a step.
int RulerMinorIntervals(int32_t Step);
// The time of day of a date-time value (days, the fraction the time) in milliseconds; 0 for 0 or less.
int64_t TimeOfDayMs(double DateTime);
// MM:SS or MM:SS.mmm, with hours in front (HH:MM:SS...) when StartTime is a date-time above 0.
std::string FormatRulerTime(int64_t Ms, bool Long, double StartTime);

// How the ruler font measures texts.
struct TRulerTextMetrics {
    std::function<int(const std::string&)> Width;
    int Height = 0;   // of the height sample
};
TRulerTextMetrics RulerTextMetrics(const QFont& Font, QPainter& Painter);
// The texts that set the slot of a label and the height of the label line.
std::string RulerLongSample(double StartTime);
std::string RulerShortSample(double StartTime);
QString RulerHeightSample();

TTimeRulerMarks LayoutTimeRuler(const TPaintRect& Area, int64_t ViewStart, int64_t ViewStop, double SampleRate,
                                double StartTime, const TRulerTextMetrics& Metrics);
void PaintTimeRuler(QPainter& Canvas, const TPaintRect& Area, const QColor& BkColor, const QColor& LineColor,
                    const QColor& TextColor, const QFont& Font, const TTimeRulerMarks& Marks);

// One level of an amplitude scale: its distance in pixels from the centre and its label.
struct TScaleLevel {
    int Offset = 0;
    std::string Label;
};
// Percent levels 0, step, 2 step ... below 100 for a channel whose half height is Half pixels.
std::vector<TScaleLevel> PercentScaleLevels(int Half);
// dB levels, -3 dB always, the others while they keep 12 pixels from the last one shown.
std::vector<TScaleLevel> DbScaleLevels(int Half);

// Fills the scale (when Fill) and draws its labels; with ShowGrid and a channel canvas it also
// draws the grid into the channel area.
void PaintAmplitudeScale(QPainter& ScaleCanvas, const TWavTmpPeaksScaleView& Scale, QPainter* ChannelCanvas,
                         const TPaintRect& ChannelRect, const QColor& GridColor, const QFont& Font,
                         const TTimeRulerMarks& Marks, bool ScaleInDB, bool ShowGrid, bool Fill);

// The ruler of the paint record (when it has a ruler canvas), then the scale of each channel
// whose scale view has a canvas.
void PaintRulers(const TWavTmpPeaksPaintData& PaintData, TCanvasPainters& Painters);

// Text of the wave views: the record's font, texts written with their top-left corner at (X, Y).
QFont WaveViewFont(const TWavTmpPeaksPaintData& PaintData);
void TextOut(QPainter& Canvas, int X, int Y, const QString& Text);
// Fills Left .. Right and Top .. Bottom, all edges inclusive.
void FillArea(QPainter& Canvas, int Left, int Top, int Right, int Bottom, const QColor& Color);
