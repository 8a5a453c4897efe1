#pragma once
// Times and frame positions of a document: milliseconds to frames and back, and the time grid
// that cuts and marks snap to.

#include <cstdint>

// Rounded, then held inside the document (0 .. length - 1).
int64_t MsToSamples(double aMs, int aFrequency, int64_t aLength);
// Rounded, at least 0.
int64_t SamplesToMs(int64_t aFrames, int aFrequency);
// Whether a range of Frames frames lies on the time grid.
bool OnTimeGrid(int64_t aFrames, int aFrequency, int aTimeGrid);
// Shortens Start..Stop (inclusive), from its end and then its start by one frame at a time, until
// its length lies on the grid; false when the range ran out first.
bool ShortenRangeToTimeGrid(int64_t& aStart, int64_t& aStop, int aFrequency, int aTimeGrid);
