/*
 * Keeps the picture of a wave page up to date: the frames it shows, the playback cursor on it, and
 * the highest levels of document, page and selection. Changes of position, zoom or range go
 * through SetPage when the page moves, which queues a redraw; waiting requests of one kind merge
 * and run from the event loop. Painting goes into bitmaps held here, the cursor band is laid on
 * top, and the result is copied to the caller's canvases. memory describes the last picture, so
 * that changed frames can repaint just their columns. The timer checks the peaks and flushes the
 * store.
 */
#include "waveview/WavTmpPeaksMan.h"

#include "samplestore/WavTmp.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

constexpr uint32_t PeakCheckInterval = 500;   // ms between peak checks and between flushes
constexpr int TimerInterval = 100;
constexpr uint32_t TickBudget = TimerInterval * 9 / 10;

// Milliseconds of a steady clock, wrapping like a 32-bit tick counter.
uint32_t MsClock()
{
    using namespace std::chrono;
    // The count wraps after about 49.7 days; unsigned subtraction of two readings stays right
    // across one wrap.
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Zoom factors: 60 per decade over six decades, then one million.
std::array<double, TWavTmpPeaksMan::MaxZoom + 1> BuildZoomTable()
{
    // Whole hundredths, so no rounding error builds up. The 20 + 20 + 16 + 4 values fill the 60
    // places in steps that widen as the value grows: level 20 is a factor of 2 and level 60 a
    // factor of 10.
    std::array<int, 60> mantissas{};
    size_t k = 0;
    for (int m = 100; m <= 195; m += 5)
        mantissas[k++] = m;
    for (int m = 200; m <= 390; m += 10)
        mantissas[k++] = m;
    for (int m = 400; m <= 775; m += 25)
        mantissas[k++] = m;
    for (int m = 800; m <= 950; m += 50)
        mantissas[k++] = m;
    std::array<double, TWavTmpPeaksMan::MaxZoom + 1> table{};
    double decade = 1;
    for (size_t d = 0; d < 6; ++d, decade *= 10)
        for (size_t i = 0; i < 60; ++i)
            table[d * 60 + i] = mantissas[i] / 100.0 * decade;
    table[TWavTmpPeaksMan::MaxZoom] = 1000000;
    return table;
}

const std::array<double, TWavTmpPeaksMan::MaxZoom + 1>& ZoomTable()
{
    static const auto table = BuildZoomTable();
    return table;
}

int64_t Round64(double x) { return int64_t(std::nearbyint(x)); }

// Both ends are inclusive: 0 to 99 is 100 pixels. The floor of 1 keeps a bitmap from being empty.
int Extent(int32_t aFrom, int32_t aTo) { return std::max(aTo - aFrom + 1, 1); }

uint8_t Scaled(int aComponent, double aFactor)
{
    return uint8_t(std::clamp<int64_t>(Round64(aComponent * aFactor), 0, 255));
}

}   // namespace

TWavTmpPeaksMan::TWavTmpPeaksMan(QObject* aOwner) : QObject(aOwner) { ApplyZoom(0); }

TWavTmpPeaksMan::~TWavTmpPeaksMan() = default;

double TWavTmpPeaksMan::ZoomFactor(int aLevel) { return ZoomTable()[size_t(std::clamp(aLevel, 0, MaxZoom))]; }

void TWavTmpPeaksMan::SetWav(TWavTmp* aValue)
{
    wav = aValue;
    maxLevelsStale = true;   // the levels kept were another store's
    // Forgotten, so the next ColumnsRedraw paints in full instead of patching the old store's
    // picture; no redraw is queued here.
    memory.From = TWaveSource::Nothing;
}

void TWavTmpPeaksMan::SetNumSamples(int64_t aValue)
{
    if (aValue == numSamples)
        return;
    numSamples = aValue;
    ApplyZoom(zoom);
}

void TWavTmpPeaksMan::SetPosition(int64_t aValue)
{
    const int64_t p = std::max<int64_t>(std::min(aValue, numSamples - 1), 0);
    if (p == position)
        return;
    const int64_t old = position;
    position = p;
    const int64_t viewStart = paintData.ViewStart, viewStop = paintData.ViewStop;
    const int64_t D = viewStop - viewStart;
    // Taken from the page as shown: for frames 0 to 999, jump is 899 and margin 50.
    const int64_t jump = Round64(0.9 * double(D));
    const int64_t margin = Round64(0.05 * double(D));
    const int64_t L = pageLength;
    int64_t s = viewStart;
    // Stepping turns the page shortly before the cursor reaches the edge it is moving towards.
    // With frames 0 to 999 shown, moving forward to 950 starts the new page at 950 + 899 - 1000 +
    // 1 = 850, a tenth in from the left. Moving back to 1040 on frames 1000 to 1999 starts it at
    // 1040 - 899 = 141. A jump off the page centres the cursor.
    switch (positionMode) {
    case TWavTmpPeaksManPositionMode::pomStep:
        if (p < viewStart || p > viewStop)
            s = p - L / 2;
        else if (p > old && p > viewStop - margin)
            s = p + jump - L + 1;   // the cursor lands near the left edge
        else if (p < old && p < viewStart + margin)
            s = p - jump;   // near the right edge
        break;
    case TWavTmpPeaksManPositionMode::pomCenter:
        s = p - L / 2;
        break;
    case TWavTmpPeaksManPositionMode::pomNone:
        break;
    }
    s = std::max<int64_t>(s, 0);
    int64_t stop = s + L - 1;
    if (stop >= numSamples - 1) {
        stop = numSamples - 1;
        s = std::max<int64_t>(stop - L + 1, 0);
    }
    // When the page holds, the cursor is redrawn only if it has reached another pixel, so small
    // moves cost no painting.
    if (s != viewStart || stop != viewStop)
        SetPage(s, stop);
    else if (CursorMoved())
        RequestCursorRedraw();
}

void TWavTmpPeaksMan::SetPositionMode(TWavTmpPeaksManPositionMode aValue)
{
    positionMode = aValue;
    // Re-applying the same position must take effect, as a forward move (backward at frame 0).
    const int64_t p = position;
    // Position 500 is first set to 499, so SetPosition does not return early as unchanged, and
    // step mode sees a direction.
    position = p <= 0 ? p + 1 : p - 1;
    SetPosition(p);
}

void TWavTmpPeaksMan::SetZoom(int aValue)
{
    aValue = std::clamp(aValue, 0, MaxZoom);
    if (aValue != zoom)
        ApplyZoom(aValue);
}

void TWavTmpPeaksMan::ApplyZoom(int aLevel)
{
    zoom = aLevel;
    pageLength = std::max<int64_t>(Round64(double(numSamples) * (1 / ZoomFactor(aLevel))), 1);
    const int64_t viewStart = paintData.ViewStart, viewStop = paintData.ViewStop;
    const int64_t p = position;
    int64_t start;
    // Keeps the cursor at the same share of the page: at 250 on frames 0 to 1000, a new length of
    // 100 starts at 250 - 25 = 225. Asking for more than 10 frames also rules out a division by
    // zero. Otherwise the middle of the old page stays in the middle.
    if (viewStart <= p && p <= viewStop && viewStop - viewStart + 1 > 10)
        start = std::max<int64_t>(
            p - Round64(double(pageLength) * double(p - viewStart) / double(viewStop - viewStart)), 0);
    else
        start = (viewStart + viewStop) / 2 - pageLength / 2;
    ScrollTo(start);
}

void TWavTmpPeaksMan::SetCursorFrameSize(int aValue)
{
    aValue = std::max(aValue, 0);
    if (aValue == cursorFrameSize)
        return;
    cursorFrameSize = aValue;
    RequestFullRedraw();
}

void TWavTmpPeaksMan::SetCursorContrast(float aValue)
{
    aValue = std::clamp(aValue, 0.01f, 1.0f);
    if (aValue == cursorContrast)
        return;
    cursorContrast = aValue;
    RequestFullRedraw();
}

void TWavTmpPeaksMan::SetCursorDrawMode(TWavTmpPeaksCursorDrawMode aValue)
{
    if (aValue == cursorDrawMode)
        return;
    cursorDrawMode = aValue;
    RequestFullRedraw();
}

void TWavTmpPeaksMan::SetToggleTimer(bool aValue)
{
    if (aValue == ToggleTimer())
        return;
    if (!aValue) {
        timer.reset();
        return;
    }
    timer = std::make_unique<QTimer>();
    timer->setInterval(TimerInterval);
    connect(timer.get(), &QTimer::timeout, this, &TWavTmpPeaksMan::TimerTick);
    timer->start();
}

void TWavTmpPeaksMan::ScrollTo(int64_t aStart)
{
    int64_t s = std::max<int64_t>(std::min(aStart, numSamples - 1), 0);
    int64_t stop = s + pageLength - 1;
    // Pulled back from the end to keep a full page: of 1000 frames with a length of 100, a start
    // of 950 becomes 900 to 999. An empty document ends up as 0 to -1, for which CursorX gives no
    // cursor and UpdateMaxLevels zero page levels.
    if (stop >= numSamples) {
        s = std::max<int64_t>(numSamples - pageLength, 0);
        stop = numSamples - 1;
    }
    if (s != paintData.ViewStart || stop != paintData.ViewStop)
        SetPage(s, stop);
}

void TWavTmpPeaksMan::SetPage(int64_t aStart, int64_t aStop)
{
    paintData.ViewStart = aStart;
    paintData.ViewStop = aStop;
    RequestFullRedraw();
}

void TWavTmpPeaksMan::ZoomToRange(int64_t aA, int64_t aB)
{
    aA = std::max<int64_t>(std::min(aA, numSamples - 2), 0);
    aB = std::min(aB, numSamples - 1);
    if (aA >= aB)
        aB = aA + 1;
    // Tries the deepest zoom first and stops at the first page long enough. For 4410 of 44100
    // frames, level 61 gives 4200, which is too short, and level 60 gives 4410, which fits. Level
    // 0 shows the whole document and is taken without a test.
    int level = MaxZoom;
    while (level > 0 && Round64(double(numSamples) * (1 / ZoomFactor(level))) < aB - aA + 1)
        --level;
    // Set directly, because ApplyZoom would place the page by the cursor and not by the range.
    zoom = level;
    pageLength = std::max<int64_t>(Round64(double(numSamples) * (1 / ZoomFactor(level))), 1);
    ScrollTo((aA + aB) / 2 - pageLength / 2);
}

void TWavTmpPeaksMan::Invalidate()
{
    if (paintData.Views[0].Canvas || paintData.Views[1].Canvas || paintData.TimeCanvas)
        RequestFullRedraw();
}

void TWavTmpPeaksMan::InvalidateFrames(int64_t aFirst, int64_t aLast)
{
    if (aLast < aFirst || !(paintData.Views[0].Canvas || paintData.Views[1].Canvas))
        return;
    // Merged into one span: 10 to 20 and 500 to 510 become 10 to 510.
    changedFirst = std::min(changedFirst, aFirst);
    changedLast = std::max(changedLast, aLast);
    Post(columnsRedrawQueued, &TWavTmpPeaksMan::ColumnsRedraw);
}

void TWavTmpPeaksMan::RequestFullRedraw()
{
    // Whatever asks for a full redraw may have changed how the record paints.
    memory.From = TWaveSource::Nothing;
    Post(fullRedrawQueued, &TWavTmpPeaksMan::FullRedraw);
}

void TWavTmpPeaksMan::RequestCursorRedraw() { Post(cursorRedrawQueued, &TWavTmpPeaksMan::CursorRedraw); }

// The queued call keeps a reference to the flag, so aQueued must be a member that lives as long as
// this object.
void TWavTmpPeaksMan::Post(bool& aQueued, void (TWavTmpPeaksMan::*aRedraw)())
{
    // One request of a kind waits at a time; later ones merge into it.
    if (aQueued)
        return;
    aQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this, &aQueued, aRedraw] {
            // Cleared before the redraw runs, so that a request made during it is queued and not
            // lost.
            aQueued = false;
            (this->*aRedraw)();
        },
        Qt::QueuedConnection);
}

int TWavTmpPeaksMan::CursorX(int aChannel) const
{
    const int64_t viewStart = paintData.ViewStart, viewStop = paintData.ViewStop;
    // -1 stands for no cursor: it is off the page, or the page has fewer than two frames to divide
    // by.
    if (position < viewStart || position > viewStop || viewStart >= viewStop)
        return -1;
    const int width = bitmaps[size_t(aChannel == 0 ? bmLeft : bmRight)].Image().width();
    // The last frame of the page maps to width, one past the last column.
    return int(Round64(double(position - viewStart) / double(viewStop - viewStart) * width));
}

bool TWavTmpPeaksMan::CursorMoved() const
{
    for (int c = 0; c < 2; ++c)
        if (paintData.Views[size_t(c)].Canvas && CursorX(c) != cursors[size_t(c)].X)
            return true;
    return false;
}

void TWavTmpPeaksMan::FullRedraw()
{
    TWavTmpPeaksPaintData& d = paintData;
    struct TTarget {
        TCanvas*& Canvas;
        TPaintRect& Rect;
        QColor Background;
    };
    // The order must match TBitmap, since the index is used both for bitmaps and as a TBitmap.
    const std::array<TTarget, BitmapCount> targets = {
        TTarget{d.Views[0].Canvas, d.Views[0].Rect, d.Views[0].BkColor},
        TTarget{d.Views[1].Canvas, d.Views[1].Rect, d.Views[1].BkColor},
        TTarget{d.TimeCanvas, d.TimeRect, d.TimeBkColor},
        TTarget{d.Scales[0].Canvas, d.Scales[0].Rect, d.Scales[0].BkColor},
        TTarget{d.Scales[1].Canvas, d.Scales[1].Rect, d.Scales[1].BkColor}};

    std::array<TCanvas*, BitmapCount> callerCanvas{};
    std::array<TPaintRect, BitmapCount> callerRect{};
    for (size_t i = 0; i < targets.size(); ++i) {
        const TTarget& t = targets[i];
        callerCanvas[i] = t.Canvas;
        callerRect[i] = t.Rect;
        if (!t.Canvas)
            continue;
        TCanvas& bitmap = bitmaps[i];
        const QSize size(Extent(t.Rect.Left, t.Rect.Right), Extent(t.Rect.Top, t.Rect.Bottom));
        bitmap.Resize(size, t.Background);
        // A page the painter leaves alone (too short, no store) must not show an old picture.
        bitmap.Image().fill(t.Background);
        // While the painting lasts, paintData points at the bitmap, whose area starts at 0, 0
        // wherever the caller's lies.
        t.Canvas = &bitmap;
        t.Rect = {0, 0, size.width() - 1, size.height() - 1};
    }
    // The caller's canvases are noted, not the bitmaps, because KeptPicture compares them with
    // paintData once that is restored.
    memoryCanvases = {callerCanvas[bmLeft], callerCanvas[bmRight]};
    if (wav)
        PaintPeaks(*wav, d, &memory);
    for (size_t i = 0; i < targets.size(); ++i) {
        targets[i].Canvas = callerCanvas[i];
        targets[i].Rect = callerRect[i];
    }

    for (int c = 0; c < 2; ++c) {
        TCursorState& cursor = cursors[size_t(c)];
        cursor.HasStrip = false;   // the picture under it was repainted
        cursor.X = -1;
        if (!d.Views[size_t(c)].Canvas)
            continue;
        cursor.X = CursorX(c);
        if (cursor.X >= 0) {
            // Saved before the band is drawn, so the strip holds the bare picture.
            SaveStrip(c, cursor.X);
            DrawCursor(c);
        }
    }
    for (size_t i = 0; i < targets.size(); ++i)
        CopyToCanvas(TBitmap(i), callerCanvas[i], callerRect[i], 0, bitmaps[i].Image().width());
}

void TWavTmpPeaksMan::CursorRedraw()
{
    struct TMoved {
        bool Moved = false;
        int OldX = 0, OldWidth = 0;
    };
    std::array<TMoved, 2> moved;
    for (int c = 0; c < 2; ++c) {
        if (!paintData.Views[size_t(c)].Canvas)
            continue;
        TCursorState& cursor = cursors[size_t(c)];
        const int x = CursorX(c);
        if (x == cursor.X)
            continue;
        // The cursor left the page. A band still showing is lifted and everything repainted, which
        // also covers a channel already moved in this loop.
        if (x < 0) {
            if (cursor.HasStrip) {
                RestoreStrip(c);
                FullRedraw();
                return;
            }
            cursor.X = x;
            continue;
        }
        TMoved& m = moved[size_t(c)];
        m.Moved = true;
        if (cursor.HasStrip) {
            m.OldX = cursor.StripX;
            m.OldWidth = cursor.Strip.width();
            RestoreStrip(c);
        }
        cursor.X = x;
        // The old band is gone by now; saving earlier would keep part of it in the new strip when
        // the two overlap.
        SaveStrip(c, x);
        DrawCursor(c);
    }
    for (int c = 0; c < 2; ++c) {
        const TMoved& m = moved[size_t(c)];
        if (!m.Moved)
            continue;
        const TCursorState& cursor = cursors[size_t(c)];
        const TBitmap which = c == 0 ? bmLeft : bmRight;
        TCanvas* target = paintData.Views[size_t(c)].Canvas;
        const TPaintRect& area = paintData.Views[size_t(c)].Rect;
        const int newX = cursor.StripX, newWidth = cursor.HasStrip ? cursor.Strip.width() : 0;
        // Bands that overlap or touch go out as one copy: 11 columns at 100 and 11 at 105 become
        // 16 from 100.
        if (m.OldWidth > 0 && newWidth > 0 && m.OldX <= newX + newWidth && newX <= m.OldX + m.OldWidth) {
            const int from = std::min(m.OldX, newX);
            CopyToCanvas(which, target, area, from, std::max(m.OldX + m.OldWidth, newX + newWidth) - from);
            continue;
        }
        CopyToCanvas(which, target, area, m.OldX, m.OldWidth);
        CopyToCanvas(which, target, area, newX, newWidth);
    }
}

void TWavTmpPeaksMan::ColumnsRedraw()
{
    // Taken and reset first, so that frames reported from here on start a new span.
    const int64_t first = changedFirst, last = changedLast;
    changedFirst = INT64_MAX;
    changedLast = INT64_MIN;
    if (fullRedrawQueued || last < first)
        return;   // the full redraw on its way reads every frame
    const TWaveSource kept = KeptPicture();
    const TWavTmpPeakList* peaks = wav && wav->Opened() && wav->Cache() ? wav->Cache()->PeakList() : nullptr;
    std::array<TColumnSpan, 2> moved;
    if (wav && kept == TWaveSource::Samples) {
        moved = RereadColumns(*wav, memory, first, last);
    } else if (peaks && kept == TWaveSource::PeakRecords) {
        // The records change only when a block is summarised: until then nothing moves.
        moved = RebuildPeakColumns(*peaks, memory);
    } else {
        FullRedraw();
        return;
    }
    for (int c = 0; c < 2; ++c) {
        TCanvas* target = paintData.Views[size_t(c)].Canvas;
        if (!target || moved[size_t(c)].Empty())
            continue;
        const TBitmap which = c == 0 ? bmLeft : bmRight;
        // The band is lifted off the picture and laid on again over what is new beneath it.
        TCursorState& cursor = cursors[size_t(c)];
        const bool banded = cursor.HasStrip;
        RestoreStrip(c);
        const TColumnSpan pixels =
            RepaintColumns(bitmaps[size_t(which)].Image(), paintData, memory, c, moved[size_t(c)]);
        if (banded) {
            SaveStrip(c, cursor.X);
            DrawCursor(c);
        }
        CopyToCanvas(which, target, paintData.Views[size_t(c)].Rect, pixels.First, pixels.Last - pixels.First + 1);
    }
}

// Says which source the picture in the bitmaps came from, or Nothing when it no longer matches the
// page, the outline points, the canvases or their sizes and so cannot be patched column by column.
TWaveSource TWavTmpPeaksMan::KeptPicture() const
{
    const TWavTmpPeaksPaintData& d = paintData;
    if (memory.From == TWaveSource::Nothing || memory.ViewStart != d.ViewStart || memory.ViewStop != d.ViewStop ||
        memory.Points != AvailableOutlinePoints(d))
        return TWaveSource::Nothing;
    for (size_t c = 0; c < 2; ++c) {
        const TPaintRect& now = d.Views[c].Rect;
        const TPaintRect& then = memory.Rects[c];
        if (d.Views[c].Canvas != memoryCanvases[c])
            return TWaveSource::Nothing;
        if (d.Views[c].Canvas && (Extent(now.Left, now.Right) != Extent(then.Left, then.Right) ||
                                  Extent(now.Top, now.Bottom) != Extent(then.Top, then.Bottom)))
            return TWaveSource::Nothing;
    }
    return memory.From;
}

void TWavTmpPeaksMan::SaveStrip(int aChannel, int aX)
{
    TCursorState& cursor = cursors[size_t(aChannel)];
    const QImage& bitmap = bitmaps[size_t(aChannel == 0 ? bmLeft : bmRight)].Image();
    const int right = bitmap.width() - 1;
    // The strip is cut at the sides of the bitmap. With a frame size of 5 and 100 columns, X 2
    // keeps columns 0 to 7, while X 100, the last frame of the page, gives m = -1 and keeps 95 to
    // 99.
    const int n = std::min(cursorFrameSize, aX);
    const int m = std::min(cursorFrameSize, right - aX);
    cursor.StripX = aX - n;
    cursor.Strip = bitmap.copy(aX - n, 0, std::max(n + m + 1, 0), bitmap.height());
    cursor.HasStrip = !cursor.Strip.isNull();
}

void TWavTmpPeaksMan::RestoreStrip(int aChannel)
{
    TCursorState& cursor = cursors[size_t(aChannel)];
    if (!cursor.HasStrip)
        return;
    QPainter p(&bitmaps[size_t(aChannel == 0 ? bmLeft : bmRight)].Image());
    p.drawImage(cursor.StripX, 0, cursor.Strip);
    cursor.HasStrip = false;
}

void TWavTmpPeaksMan::DrawCursor(int aChannel)
{
    const TCursorState& cursor = cursors[size_t(aChannel)];
    if (!cursor.HasStrip)
        return;
    QImage& bitmap = bitmaps[size_t(aChannel == 0 ? bmLeft : bmRight)].Image();
    const int size = cursorFrameSize;
    const double contrast = cursorContrast;
    const QColor bk = paintData.Views[size_t(aChannel)].BkColor;
    const QRgb solid = qRgb(255 - bk.red(), 255 - bk.green(), 255 - bk.blue());
    const int first = cursor.StripX, last = cursor.StripX + cursor.Strip.width() - 1;
    for (int i = -size; i <= size; ++i) {
        const int x = cursor.X + i;
        const int distance = std::abs(i);
        if (x < first || x > last || (i != 0 && distance <= size / 2))
            continue;
        // The band is a centre line, a gap on each side and outer columns that darken outwards.
        // With size 4 the gap covers distances 1 and 2; at contrast 0.5 distance 3 is scaled by
        // 0.75 and distance 4 by 0.5. Size 0 leaves the centre column alone, which makes no use of
        // f.
        const double f = double(size - distance) / double(size - size / 2) * contrast + (1 - contrast);
        for (int y = 0; y < bitmap.height(); ++y) {
            QRgb& pixel = reinterpret_cast<QRgb*>(bitmap.scanLine(y))[x];
            if (i != 0)
                pixel = qRgb(Scaled(qRed(pixel), f), Scaled(qGreen(pixel), f), Scaled(qBlue(pixel), f));
            else if (cursorDrawMode == TWavTmpPeaksCursorDrawMode::cdmXor)
                pixel = qRgb(255 - qRed(pixel), 255 - qGreen(pixel), 255 - qBlue(pixel));
            else
                pixel = solid;
        }
    }
}

void TWavTmpPeaksMan::CopyToCanvas(TBitmap aWhich, TCanvas* aTarget, const TPaintRect& aArea, int aX, int aWidth)
{
    const QImage& bitmap = bitmaps[size_t(aWhich)].Image();
    if (!aTarget || aTarget->Image().isNull() || aWidth <= 0 || bitmap.isNull())
        return;
    const QRect rect(aArea.Left + aX, aArea.Top, aWidth, bitmap.height());
    {
        // The inner block ends the painter before Changed is called, so the image is no longer
        // being painted on by then.
        QPainter p(&aTarget->Image());
        p.drawImage(rect.topLeft(), bitmap, QRect(aX, 0, aWidth, bitmap.height()));
    }
    aTarget->Changed(rect);
}

// False means that the peaks of the page are not ready and another call is worth making at once;
// true also covers a call that had no check due.
bool TWavTmpPeaksMan::UpdatePeaks()
{
    const uint32_t now = MsClock();
    bool complete = true;
    if (checkDue || uint32_t(now - lastCheck) >= PeakCheckInterval) {
        if (!wav || wav->PeaksReady(paintData.ViewStart, paintData.ViewStop)) {
            checkDue = false;
            lastCheck = now;
            UpdateMaxLevels();
        } else {
            checkDue = true;
            // The repaint waits for the next flush time, so it comes about twice a second at most,
            // however often this runs.
            repaintPending = true;
            maxLevelsStale = true;
            complete = false;
        }
    }
    // A reading below the last one means that the clock wrapped; the flush then runs at once.
    if (now < lastFlush || now - lastFlush >= PeakCheckInterval) {
        lastFlush = now;
        if (repaintPending) {
            repaintPending = false;
            // A picture drawn from the samples shows no peak record; one drawn from them is
            // built again and only the columns that moved are painted.
            const TWaveSource kept = KeptPicture();
            if (kept == TWaveSource::PeakRecords)
                InvalidateFrames(paintData.ViewStart, paintData.ViewStop);
            else if (kept == TWaveSource::Nothing)
                RequestFullRedraw();
        }
        if (wav)
            wav->Flush();
    }
    return complete;
}

void TWavTmpPeaksMan::TimerTick()
{
    const uint32_t start = MsClock();
    // Runs at least once, then repeats while peaks are missing and the budget lasts. The time is
    // checked between calls, so one long call can overrun it.
    while (!UpdatePeaks() && MsClock() - start < TickBudget) {
    }
}

void TWavTmpPeaksMan::UpdateMaxLevels()
{
    const TWavTmpPeaksPaintData& d = paintData;
    auto levels = [this](int64_t aFrom, int64_t to) {
        TStereoLevels result{};
        if (wav && !wav->GetMaxLevel(aFrom, to, result))
            result = {};
        return result;
    };
    // Each level is kept with the bounds it was measured for, and measured again when they change
    // or when everything is stale.
    if (maxLevelsStale || maxDocumentLength != numSamples) {
        maxDocumentLength = numSamples;
        maxLevels.Document = numSamples < 1 ? TStereoLevels{} : levels(0, numSamples - 1);
    }
    if (maxLevelsStale || maxPageStart != d.ViewStart || maxPageStop != d.ViewStop) {
        maxPageStart = d.ViewStart;
        maxPageStop = d.ViewStop;
        const bool inside = d.ViewStart >= 0 && d.ViewStart <= d.ViewStop && d.ViewStop < numSamples;
        maxLevels.Page = inside ? levels(d.ViewStart, d.ViewStop) : TStereoLevels{};
    }
    if (maxLevelsStale || maxSelStart != d.SelStart || maxSelStop != d.SelStop) {
        maxSelStart = d.SelStart;
        maxSelStop = d.SelStop;
        const bool none = d.SelStart < 0 || d.SelStop < d.SelStart || d.SelStop >= numSamples;
        maxLevels.Selection = none ? TStereoLevels{} : levels(d.SelStart, d.SelStop);
    }
    maxLevelsStale = false;
}

int64_t TWavTmpPeaksMan::HitTest(int aView, int aX, int aY, THitTestKind aKind) const
{
    const TWavTmpPeaksPaintData& d = paintData;
    auto area = [&](int v) -> const TPaintRect& {
        return v == 0 ? d.Views[0].Rect : v == 1 ? d.Views[1].Rect : d.TimeRect;
    };
    auto frameAt = [&](int v, int x) -> int64_t {
        if (v < 0 || v > 2)
            return NoHit;
        const TPaintRect& r = v == 2 ? d.TimeRect : d.Views[0].Rect;
        if (x < r.Left || x > r.Right || r.Left >= r.Right)
            return NoHit;
        // The left column is ViewStart and the right one ViewStop: on columns 0 to 100 and frames
        // 0 to 1000, x 25 gives 250.
        return d.ViewStart + Round64(double(d.ViewStop - d.ViewStart) * double(x - r.Left) / double(r.Right - r.Left));
    };
    switch (aKind) {
    case THitTestKind::InArea: {
        if (aView < 0)
            return NoHit;
        const TPaintRect& r = area(aView);
        return aX >= r.Left && aX <= r.Right && aY >= r.Top && aY <= r.Bottom ? 0 : NoHit;
    }
    case THitTestKind::FrameAt:
        return frameAt(aView, aX);
    case THitTestKind::CursorFrame: {
        if (aView != 0 && aView != 1)
            return NoHit;
        const TCursorState& cursor = cursors[size_t(aView)];
        const int left = d.Views[0].Rect.Left;
        if (!cursor.HasStrip || aX < left + cursor.StripX || aX > left + cursor.StripX + cursor.Strip.width() - 2)
            return NoHit;
        // Worked out from the cursor's column, so it can differ from position when a column covers
        // many frames.
        return frameAt(aView, left + cursor.X);
    }
    }
    return NoHit;
}
