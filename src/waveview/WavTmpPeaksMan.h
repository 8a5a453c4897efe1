#pragma once
// The interactive wave view of a sample store: zoom level and visible page, a play or edit
// cursor drawn as a band, off-screen pictures of the channels, the time ruler and the scales,
// and redraws requested as queued calls, so that any number of requests between two passes of
// the event loop costs one redraw. While a view is shown it completes the store's peak records
// and keeps the maximum levels of the document, the page and the selection.
#include "waveview/Canvas.h"
#include "waveview/WavTmpPeaksPaint.h"

#include <QObject>

#include <array>
#include <cstdint>
#include <memory>

class QTimer;
class TWavTmp;

enum class TWavTmpPeaksManPositionMode { pomNone, pomStep, pomCenter };
// The cursor's centre column: the complement of the background, or every pixel inverted.
enum class TWavTmpPeaksCursorDrawMode { cdmSolid, cdmXor };

using TStereoLevels = std::array<float, 2>;
struct TWavTmpPeaksMaxLevels {
    TStereoLevels Document{};
    TStereoLevels Page{};
    TStereoLevels Selection{};
};

// The questions HitTest answers about a pixel.
enum class THitTestKind {
    InArea,        // 0 when (X, Y) lies in the area of View (0 left, 1 right, 2 the ruler)
    FrameAt,       // the frame under X
    CursorFrame,   // the frame under the cursor when X lies in its band
};

class TWavTmpPeaksMan : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxZoom = 360;
    // HitTest's answer where there is none.
    static constexpr int64_t NoHit = INT32_MIN;

    explicit TWavTmpPeaksMan(QObject* aOwner = nullptr);
    ~TWavTmpPeaksMan() override;

    // The store shown; not owned.
    TWavTmp* Wav() const { return wav; }
    void SetWav(TWavTmp* aValue);
    int64_t NumSamples() const { return numSamples; }
    void SetNumSamples(int64_t aValue);
    // Kept in 0 .. NumSamples - 1; the page follows it by PositionMode.
    int64_t Position() const { return position; }
    void SetPosition(int64_t aValue);
    TWavTmpPeaksManPositionMode PositionMode() const { return positionMode; }
    void SetPositionMode(TWavTmpPeaksManPositionMode aValue);
    int Zoom() const { return zoom; }
    void SetZoom(int aValue);
    // Half width in pixels of the cursor band.
    int CursorFrameSize() const { return cursorFrameSize; }
    void SetCursorFrameSize(int aValue);
    // How dark the band's outer edge gets, 0.01 .. 1.
    float CursorContrast() const { return cursorContrast; }
    void SetCursorContrast(float aValue);
    TWavTmpPeaksCursorDrawMode CursorDrawMode() const { return cursorDrawMode; }
    void SetCursorDrawMode(TWavTmpPeaksCursorDrawMode aValue);
    // A 100 ms timer that completes peak records.
    bool ToggleTimer() const { return timer != nullptr; }
    void SetToggleTimer(bool aValue);

    // Canvases, rectangles, colours, selection and tracks are set here directly; ViewStart and
    // ViewStop are the page, which the manager keeps.
    TWavTmpPeaksPaintData& PaintData() { return paintData; }
    const TWavTmpPeaksPaintData& PaintData() const { return paintData; }
    int64_t PageLength() const { return pageLength; }
    static double ZoomFactor(int aLevel);
    double GetZoomFactor() const { return ZoomFactor(zoom); }

    void ScrollTo(int64_t aStart);
    // The closest zoom whose page holds A .. B, the page centred on the range.
    void ZoomToRange(int64_t aA, int64_t aB);
    // A full redraw, when there is a canvas to show it.
    void Invalidate();
    // Frames First..Last of the store changed: when the page was drawn from its samples, only
    // the pixel columns that show them are drawn again (and shown again), else the whole view.
    void InvalidateFrames(int64_t aFirst, int64_t aLast);
    // One step of peak completion; whether the page's peak records are complete.
    bool UpdatePeaks();
    // The answer to Kind at (X, Y) in View; NoHit when there is none.
    int64_t HitTest(int aView, int aX, int aY, THitTestKind aKind) const;
    const TWavTmpPeaksMaxLevels& MaxLevels() const { return maxLevels; }

private:
    // The off-screen pictures.
    enum TBitmap { bmLeft, bmRight, bmTime, bmLeftScale, bmRightScale, BitmapCount };

    struct TCursorState {
        QImage Strip;   // the undrawn columns under the band
        int StripX = 0;
        bool HasStrip = false;
        int X = -1;   // in the channel picture; -1 off the page
    };

    void ApplyZoom(int aLevel);
    void SetPage(int64_t aStart, int64_t aStop);
    int CursorX(int aChannel) const;
    bool CursorMoved() const;
    void RequestFullRedraw();
    void RequestCursorRedraw();
    void Post(bool& aQueued, void (TWavTmpPeaksMan::*aRedraw)());
    void FullRedraw();
    void CursorRedraw();
    void ColumnsRedraw();
    // What the picture shown was drawn from, when it shows the page shown at its size; Nothing
    // when it does not, or was not kept.
    TWaveSource KeptPicture() const;
    void SaveStrip(int aChannel, int aX);
    void RestoreStrip(int aChannel);
    void DrawCursor(int aChannel);
    void CopyToCanvas(TBitmap aWhich, TCanvas* aTarget, const TPaintRect& aArea, int aX, int aWidth);
    void TimerTick();
    void UpdateMaxLevels();

    TWavTmp* wav = nullptr;
    int64_t numSamples = 0;
    int64_t position = 0;
    TWavTmpPeaksManPositionMode positionMode = TWavTmpPeaksManPositionMode::pomStep;
    int zoom = 0;
    int64_t pageLength = 1;
    int cursorFrameSize = 7;
    float cursorContrast = 0.25f;
    TWavTmpPeaksCursorDrawMode cursorDrawMode = TWavTmpPeaksCursorDrawMode::cdmXor;
    std::unique_ptr<QTimer> timer;
    TWavTmpPeaksPaintData paintData;

    std::array<TCanvas, BitmapCount> bitmaps;
    std::array<TCursorState, 2> cursors;

    bool fullRedrawQueued = false;
    bool cursorRedrawQueued = false;
    bool columnsRedrawQueued = false;
    TWavePaintMemory memory;                    // of the last full redraw
    std::array<TCanvas*, 2> memoryCanvases{};   // the channels' canvases it drew for
    // The frames changed since the last columns redraw; none while First is above Last.
    int64_t changedFirst = INT64_MAX, changedLast = INT64_MIN;

    TWavTmpPeaksMaxLevels maxLevels;
    bool maxLevelsStale = true;
    int64_t maxDocumentLength = -1;
    int64_t maxPageStart = -1, maxPageStop = -1;
    int64_t maxSelStart = -1, maxSelStop = -1;
    bool checkDue = true;   // the next UpdatePeaks asks the store at once
    uint32_t lastCheck = 0;
    uint32_t lastFlush = 0;
    bool repaintPending = false;
};
