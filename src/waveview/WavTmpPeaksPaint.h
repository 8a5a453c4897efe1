#pragma once
// The wave painter: one view of a sample store, each channel a filled outline of its wave form
// over the track bands and the selection, with the time ruler, the amplitude scales, the track
// boundaries and the track labels. Views shorter than two blocks are drawn from the samples,
// longer ones from the peak records alone.
#include "samplestore/WavTmpPeaks.h"
#include "waveview/Canvas.h"
#include "waveview/WavTmpPeaksRuler.h"

#include <QColor>
#include <QPoint>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TWavTmp;

// An area of a canvas, all four edges inclusive.
struct TPaintRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

struct TWavTmpPeaksTrack {
    int64_t Start = -1;   // -1: not set
    int64_t Stop = -1;
};
using TWavTmpPeaksTrackList = std::vector<TWavTmpPeaksTrack>;

struct TWavTmpPeaksChannelView {
    TCanvas* Canvas = nullptr;   // none: the channel is not drawn
    TPaintRect Rect;
    bool DrawWave = true;
    QColor FrameColor;
    QColor FillColor;
    QColor BkColor = QColor(255, 255, 255);
};

struct TWavTmpPeaksScaleView {
    TCanvas* Canvas = nullptr;
    TPaintRect Rect;
    QColor BkColor = QColor(255, 255, 255);
    QColor TextColor = QColor(0, 0, 0);
};

// Where and what to paint. Canvases and the label text belong to the caller.
struct TWavTmpPeaksPaintData {
    // 0 the left channel, 1 the right.
    std::array<TWavTmpPeaksChannelView, 2> Views = {
        TWavTmpPeaksChannelView{nullptr, {}, true, QColor(128, 0, 0), QColor(255, 0, 0), QColor(255, 255, 255)},
        TWavTmpPeaksChannelView{nullptr, {}, true, QColor(0, 100, 0), QColor(0, 191, 0), QColor(255, 255, 255)}};
    TCanvas* TimeCanvas = nullptr;
    TPaintRect TimeRect;
    double SampleRate = 44100.0;
    double StartTime = 0;   // date-time whose time of day the ruler adds; 0 or less: none
    QColor TimeLineColor = QColor(0, 0, 0);
    QColor TimeBkColor = QColor(255, 255, 255);
    QColor TimeTextColor = QColor(0, 0, 0);
    bool ScaleInDB = false;
    std::array<TWavTmpPeaksScaleView, 2> Scales;
    bool ShowGrid = true;
    std::array<QColor, 2> GridColor = {QColor(128, 128, 128), QColor(128, 128, 128)};
    std::string FontName = "Tahoma";
    int32_t FontSize = 8;   // points
    QColor SelectionColor = QColor(0, 0, 255);
    QColor TrackEvenColor = QColor(216, 216, 255);
    QColor TrackOddColor = QColor(160, 160, 255);
    QColor TrackLineColor = QColor(0, 0, 0);
    QColor TrackTextColor = QColor(0, 0, 0);
    QColor TrackLabelColor = QColor(255, 255, 192);
    int64_t ViewStart = 0, ViewStop = 0;   // first and last visible frame
    int64_t SelStart = 0, SelStop = 0;     // inclusive; a start below 0 or a stop below it: none
    TWavTmpPeaksTrackList Tracks;
    std::string TrackLabel;   // put before each track number
    int32_t FirstTrackNumber = 1;
    int32_t OutlinePoints = 0;   // per channel; 0 or less: one column per pixel
};

// Views of fewer frames than this are drawn from the samples.
inline constexpr int64_t WavePaintSampleLimit = 131072;
inline bool PageFromSamples(int64_t aViewStart, int64_t aViewStop)
{
    return aViewStop - aViewStart + 1 < WavePaintSampleLimit;
}

// Level and grouping of an outline drawn from peak records.
struct TPeakOutlineChoice {
    bool Fits = false;
    int Level = 8;      // of the peak pyramid
    int Grouping = 0;   // exponent: each column merges 2^Grouping pairs of the level
    int Columns = 0;
    int Points = 0;   // 2 Columns + 1: needed, or built when it fits
};
TPeakOutlineChoice ChoosePeakOutline(int64_t aFrames, int aAvailable);

// One channel's outline: 2n + 1 points, the maxima left to right, the minima right to left and
// the first point again.
using TOutline = std::vector<QPoint>;

struct TOutlineTarget {
    TOutline* Points = nullptr;   // none: the channel is not built
    TPaintRect Rect;
    // When given, an outline built from the samples leaves here the quantised lowest and highest
    // frame of each column, before smoothing.
    std::vector<TWavTmpPeakPair>* Columns = nullptr;
};

// Builds the outlines of a view shorter than two blocks from the samples; the point count, or 0
// when nothing was built.
int BuildSampleOutline(TWavTmp& aStore, int64_t aViewStart, int64_t aViewStop, int aPoints,
                       const std::array<TOutlineTarget, 2>& aTargets);
void BuildPeakOutline(int aChannel, const TWavTmpPeakList& aList, TOutline& aPoints, int aColumns, int aGrouping,
                      int aLevel, int64_t aViewStart, const TPaintRect& aRect);
// Fills one-pixel notches cut into the body of the wave form.
void SmoothOutline(TOutline& aPoints, int aColumns);

struct TWaveOutlines {
    int Points = 0;   // built, or needed when nothing was built
    int Columns = 0;
    bool Built = false;
    bool FromSamples = false;
    TPeakOutlineChoice Peaks;   // for a view drawn from peak records
};
// Chooses samples or peaks for the view, builds and smooths the outline of every target with
// points. Without any target it only says how many points the view needs.
TWaveOutlines BuildWaveOutlines(TWavTmp& aStore, const TWavTmpPeakList* aPeakList, int aAvailable, int64_t aViewStart,
                                int64_t aViewStop, const std::array<TOutlineTarget, 2>& aTargets);

// What the outlines of a kept paint were built from.
enum class TWaveSource { Nothing, Samples, PeakRecords };

// What a paint of a whole record worked out when it built the outlines, kept so that the pixel
// columns showing frames that changed since can be painted again alone, with the same pixels a
// whole paint would give.
struct TWavePaintMemory {
    TWaveSource From = TWaveSource::Nothing;   // the rest holds only when something
    int64_t ViewStart = 0, ViewStop = 0;
    int Points = 0;             // the outline points the record had
    int Columns = 0;            // of each outline
    TPeakOutlineChoice Peaks;   // from peak records: the level and grouping
    std::array<TPaintRect, 2> Rects;
    // From the samples, per channel, empty where no outline was painted.
    std::array<std::vector<TWavTmpPeakPair>, 2> Sums;
    std::array<TOutline, 2> Outlines;
    std::array<bool, 2> Grid{};   // a grid lies over the channel
    TTimeRulerMarks Marks;
};

// Columns or pixel columns First..Last; none when Last is below First.
struct TColumnSpan {
    int First = 0, Last = -1;
    bool Empty() const { return Last < First; }
};

// Paints everything of the record. PeakList none: the store keeps no peaks; only backgrounds.
// Memory, when given, keeps what the paint worked out (or says that it keeps nothing).
void PaintWavePeaks(TWavTmp& aStore, const TWavTmpPeakList* aPeakList, TWavTmpPeaksPaintData& aPaintData,
                    TWavePaintMemory* aMemory = nullptr);
// The store's own entry: paints from its peak records; nothing when it is closed.
void PaintPeaks(TWavTmp& aStore, TWavTmpPeaksPaintData& aPaintData, TWavePaintMemory* aMemory = nullptr);

// Frames First..Last of the store changed after the paint that Memory kept: reads the columns
// that show them again and brings the outlines up to date; the columns of each channel's outline
// that moved.
std::array<TColumnSpan, 2> RereadColumns(TWavTmp& aStore, TWavePaintMemory& aMemory, int64_t aFirst, int64_t aLast);
// The peak records of a paint that Memory kept from them may have changed: builds its outlines
// from List again; the columns of each channel's outline that moved.
std::array<TColumnSpan, 2> RebuildPeakColumns(const TWavTmpPeakList& aList, TWavePaintMemory& aMemory);
// Paints the outline columns Columns of a channel again, as a whole paint of the record with
// Memory's outline would, into Image, the picture of the channel's area that the kept paint
// filled; the pixel columns that it changed.
TColumnSpan RepaintColumns(QImage& aImage, const TWavTmpPeaksPaintData& aPaintData, const TWavePaintMemory& aMemory,
                           int aChannel, TColumnSpan aColumns);

// The outline points a view has: OutlinePoints, else one column per pixel of the widest channel
// with a canvas (2 (Right - Left) + 1).
int AvailableOutlinePoints(const TWavTmpPeaksPaintData& aPaintData);

using TTextWidth = std::function<int(const std::string&)>;
// The number label of track Index: the label text and the number, or the number alone where
// that is wider than Room pixels.
std::string TrackNumberText(const TWavTmpPeaksPaintData& aPaintData, size_t aIndex, int aRoom,
                            const TTextWidth& aWidth);
// The time label of a track starting at Ms: MM:SS.mmm, else MM:SS, else nothing where neither
// fits into Room pixels.
std::string TrackTimeText(int64_t aMs, int aRoom, const TTextWidth& aWidth);

// x of a frame of the view in an area Left .. Right: round((Frame - ViewStart) / (ViewStop -
// ViewStart) * width) + Left.
int FrameToX(int64_t aFrame, int64_t aViewStart, int64_t aViewStop, const TPaintRect& aRect);
