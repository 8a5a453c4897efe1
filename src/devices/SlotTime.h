#pragma once
// Times and frame positions of a document: milliseconds to frames and back.

#include <cstdint>

// Rounded, then held inside the document (0 .. length - 1).
int64_t MsToSamples(double aMs, int aFrequency, int64_t aLength);
// Rounded, at least 0.
int64_t SamplesToMs(int64_t aFrames, int aFrequency);
