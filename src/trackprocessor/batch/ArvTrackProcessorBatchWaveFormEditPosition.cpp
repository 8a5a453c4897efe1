#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormEditPosition.h"

#include "foundation/ArvUtils.h"

#include <algorithm>

namespace {

// A press of "previous" this soon after a track start goes to the track before.
constexpr int64_t PreviousTrackGraceSeconds = 2;

}   // namespace

int64_t ClampEditorPosition(int64_t aFrame, int64_t aFrames)
{
    return std::clamp<int64_t>(aFrame, 0, std::max<int64_t>(aFrames - 1, 0));
}

int64_t PreviousTrackPosition(std::span<const TWavTmpPeaksTrack> aTracks, int64_t aPosition, int32_t aRate)
{
    const TWavTmpPeaksTrack* last = nullptr;
    const TWavTmpPeaksTrack* beforeLast = nullptr;
    for (const TWavTmpPeaksTrack& t : aTracks)
        if (t.Start >= 0 && t.Start < aPosition) {
            beforeLast = last;
            last = &t;
        }
    if (!last)
        return 0;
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
    return int64_t(aRate) * ((aPosition + aDirection * int64_t(aRate)) / aRate);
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
    return held >= HoldMs;
}

TSeekHold::TRelease TSeekHold::Release() const
{
    if (held < HoldMs)
        return {true, false};
    return {false, playing};
}
