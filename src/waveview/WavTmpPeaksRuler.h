#pragma once
// The time ruler beside a wave view, with labelled major and plain minor marks, and the
// amplitude scales of the channels in percent or dB, which also lay the grid over the waves.
#include <QColor>
#include <QFont>

#include <array>
#include <climits>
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
int RulerMinorIntervals(int32_t aStep);
// The time of day of a date-time value (days, the fraction the time) in milliseconds; 0 for 0 or less.
int64_t TimeOfDayMs(double aDateTime);
// MM:SS or MM:SS.mmm, with hours in front (HH:MM:SS...) when StartTime is a date-time above 0.
std::string FormatRulerTime(int64_t aMs, bool aLong, double aStartTime);

// How the ruler font measures texts.
struct TRulerTextMetrics {
    std::function<int(const std::string&)> Width;
    int Height = 0;   // of the height sample
};
TRulerTextMetrics RulerTextMetrics(const QFont& aFont, QPainter& aPainter);
// The texts that set the slot of a label and the height of the label line.
std::string RulerLongSample(double aStartTime);
std::string RulerShortSample(double aStartTime);
QString RulerHeightSample();

TTimeRulerMarks LayoutTimeRuler(const TPaintRect& aArea, int64_t aViewStart, int64_t aViewStop, double aSampleRate,
                                double aStartTime, const TRulerTextMetrics& aMetrics);
void PaintTimeRuler(QPainter& aCanvas, const TPaintRect& aArea, const QColor& aBkColor, const QColor& aLineColor,
                    const QColor& aTextColor, const QFont& aFont, const TTimeRulerMarks& aMarks);

// One level of an amplitude scale: its distance in pixels from the centre and its label.
struct TScaleLevel {
    int Offset = 0;
    std::string Label;
};
// Percent levels 0, step, 2 step ... below 100 for a channel whose half height is Half pixels.
std::vector<TScaleLevel> PercentScaleLevels(int aHalf);
// dB levels, -3 dB always, the others while they keep 12 pixels from the last one shown.
std::vector<TScaleLevel> DbScaleLevels(int aHalf);

// Fills the scale (when Fill) and draws its labels; with ShowGrid and a channel canvas it also
// draws the grid into the channel area.
void PaintAmplitudeScale(QPainter& aScaleCanvas, const TWavTmpPeaksScaleView& aScale, QPainter* aChannelCanvas,
                         const TPaintRect& aChannelRect, const QColor& aGridColor, const QFont& aFont,
                         const TTimeRulerMarks& aMarks, bool aScaleInDB, bool aShowGrid, bool aFill);
// The grid of a channel's scale: dotted lines at the dB levels, or at the percent levels a
// cross at each labelled mark of the ruler and a point at each other mark. With FromX, the
// columns left of it and a few beyond may be left out; what is drawn lies as in the whole grid.
void PaintGrid(QPainter& aChannelCanvas, const TPaintRect& aChannelRect, const QColor& aGridColor,
               const TTimeRulerMarks& aMarks, bool aScaleInDB, int aFromX = INT_MIN);

// The ruler of the paint record (when it has a ruler canvas), then the scale of each channel
// whose scale view has a canvas; the ruler's marks (none without a ruler canvas).
TTimeRulerMarks PaintRulers(const TWavTmpPeaksPaintData& aPaintData, TCanvasPainters& aPainters);

// Text of the wave views: the record's font, texts written with their top-left corner at (X, Y).
QFont WaveViewFont(const TWavTmpPeaksPaintData& aPaintData);
void TextOut(QPainter& aCanvas, int aX, int aY, const QString& aText);
// Fills Left .. Right and Top .. Bottom, all edges inclusive.
void FillArea(QPainter& aCanvas, int aLeft, int aTop, int aRight, int aBottom, const QColor& aColor);
