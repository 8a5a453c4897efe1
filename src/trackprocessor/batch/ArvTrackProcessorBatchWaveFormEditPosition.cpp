/*
 * Computes frame positions, the zoom range and window rectangles from their arguments alone, so
 * the functions keep nothing between calls. The exception is TSeekHold, which counts the time
 * since Press: Tick adds to it, and Release reads it to tell a click from a hold.
 */
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormEditPosition.h"

#include "foundation/ArvUtils.h"

#include <algorithm>

namespace {

// A press of "previous" this soon after a track start goes to the track before.
constexpr int64_t PreviousTrackGraceSeconds = 2;
constexpr int64_t ZoomSeconds = 20;
constexpr int64_t ZoomLeastFrames = 5;
constexpr int WindowGap = 8;
constexpr int AssistantDrop = 150;
constexpr int ZoomHeight = 200;

// Left of a window of Width just right of Reference, or just left of it when it would leave
// the work area there; where neither side has room it overlaps Reference rather than leave the
// screen, where nobody could reach it.
int BesideLeft(const QRect& aReference, const QRect& aWorkArea, int aWidth)
{
    const int right = aReference.right() + 1 + WindowGap;
    // QRect::right() is the last pixel inside, hence the - 1: a window ending exactly on the work
    // area's edge still fits.
    if (right + aWidth - 1 <= aWorkArea.right())
        return right;
    return std::max(aReference.left() - WindowGap - aWidth, aWorkArea.left());
}

}   // namespace

int64_t ClampEditorPosition(int64_t aFrame, int64_t aFrames)
{
    return std::clamp<int64_t>(aFrame, 0, std::max<int64_t>(aFrames - 1, 0));
}

int64_t PreviousTrackPosition(std::span<const TWavTmpPeaksTrack> aTracks, int64_t aPosition, int32_t aRate)
{
    const TWavTmpPeaksTrack* last = nullptr;
    const TWavTmpPeaksTrack* beforeLast = nullptr;
    // Keeps the last two matches in list order, so the tracks must come in start order.
    for (const TWavTmpPeaksTrack& t : aTracks)
        if (t.Start >= 0 && t.Start < aPosition) {
            beforeLast = last;
            last = &t;
        }
    if (!last)
        return 0;
    // At 44100, position 100000 and a last start of 50000: 50000 frames are fewer than 88200, so
    // the track before is taken.
    if (beforeLast && aPosition - last->Start < PreviousTrackGraceSeconds * aRate)
        return beforeLast->Start;
    return last->Start;
}

int64_t NextTrackPosition(std::span<const TWavTmpPeaksTrack> aTracks, int64_t aPosition, int64_t aFrames)
{
    for (const TWavTmpPeaksTrack& t : aTracks)
        if (t.Start > aPosition)
            return t.Start;
    return std::max<int64_t>(aFrames - 1, 0);
}

int64_t SeekStepPosition(int64_t aPosition, int aDirection, int32_t aRate)
{
    // The division cuts to whole seconds: at 44100, a step on from 66150 gives 88200, a step back
    // gives 0. The result can lie outside the file.
    return int64_t(aRate) * ((aPosition + aDirection * int64_t(aRate)) / aRate);
}

TFrameRange ZoomRangeAround(int64_t aPosition, int64_t aFrames, int32_t aRate)
{
    const int64_t half = ZoomSeconds / 2 * aRate;
    TFrameRange r{std::max<int64_t>(aPosition - half, 0), 0};
    r.End = r.Start + 2 * half;
    if (r.End > aFrames - 1) {
        r.End = aFrames - 1;
        r.Start = std::max<int64_t>(r.End - 2 * half, 0);
    }
    // End is inclusive. A file of 3 frames gives 0 .. 2, widened here to 0 .. 4, beyond its last
    // frame.
    r.End = std::max(r.End, r.Start + ZoomLeastFrames - 1);
    return r;
}

TEditorWindowPlaces EditorDefaultLayout(const QRect& aReference, const QRect& aWorkArea, const QSize& aScan,
                                        const QSize& aAssistant)
{
    TEditorWindowPlaces places;
    places.Scan = QRect(QPoint(BesideLeft(aReference, aWorkArea, aScan.width()), aReference.top()), aScan);
    places.Assistant = QRect(
        QPoint(BesideLeft(aReference, aWorkArea, aAssistant.width()), aReference.top() + AssistantDrop), aAssistant);
    const int right = std::max(aReference.right(), places.Assistant.right());
    places.Zoom = QRect(aReference.left(), std::max(aReference.top() - WindowGap - ZoomHeight, 0),
                        right - aReference.left() + 1, ZoomHeight);
    return places;
}

std::string EditorPositionText(int64_t aPosition, int32_t aRate)
{
    return FormatMinSecMs(std::max<int64_t>(aPosition, 0) * 1000 / std::max(aRate, 1));
}

void TSeekHold::Press(int aDirection, bool aPlaying)
{
    direction = aDirection;
    playing = aPlaying;
    held = 0;
}

bool TSeekHold::Tick()
{
    held += TickMs;
    // With ticks of 100 ms the fifth is the first to step; a release after four is still a click.
    return held >= HoldMs;
}

TSeekHold::TRelease TSeekHold::Release() const
{
    if (held < HoldMs)
        return {true, false};
    return {false, playing};
}
