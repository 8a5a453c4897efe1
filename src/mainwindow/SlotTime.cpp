/*
 * Converts between milliseconds and frame positions and fits ranges to the time grid. The grid
 * rule itself comes from SnapToTimeGrid: a length is on the grid when snapping leaves it
 * unchanged.
 */
#include "mainwindow/SlotTime.h"

#include "editor/TrackMarkRules.h"

#include <algorithm>
#include <cmath>

int64_t MsToSamples(double aMs, int aFrequency, int64_t aLength)
{
    const auto frames = int64_t(std::llround(aMs / 1000.0 * aFrequency));
    // The lower bound is applied last, so an empty document gives 0 and not -1. At 44100 Hz, 1000
    // ms in a document of 44100 frames gives the last frame, 44099.
    return std::max<int64_t>(0, std::min(frames, aLength - 1));
}

int64_t SamplesToMs(int64_t aFrames, int aFrequency)
{
    if (aFrequency <= 0)
        return 0;
    return std::max<int64_t>(0, std::llround(double(aFrames) / aFrequency * 1000.0));
}

bool OnTimeGrid(int64_t aFrames, int aFrequency, int aTimeGrid)
{
    return SnapToTimeGrid(aFrames, aFrequency, aTimeGrid) == aFrames;
}

bool ShortenRangeToTimeGrid(int64_t& aStart, int64_t& aStop, int aFrequency, int aTimeGrid)
{
    while (aStart < aStop) {
        // Shortens before testing, so a range already on the grid still loses a frame. If only
        // multiples of 4 fitted, 0..9 would become 0..8, then 1..8 with 8 frames. The caller's
        // values are changed even when the result is false.
        --aStop;
        if (OnTimeGrid(aStop - aStart + 1, aFrequency, aTimeGrid))
            return aStart < aStop;
        ++aStart;
        if (OnTimeGrid(aStop - aStart + 1, aFrequency, aTimeGrid))
            return aStart < aStop;
    }
    return false;
}
