#pragma once
// A long FIR run live, a block of any length at a time, by fast convolution: the same outputs
// as TFaltung.Process gives sample by sample (within float rounding) and the same delay, at a
// cost per sample that grows with the log of the length.
#include "dsp/FaltungBlocks.h"

#include <span>
#include <vector>

class TFaltungStream {
public:
    // Coefficients as TFaltung holds them: the first meets the oldest sample.
    explicit TFaltungStream(std::span<const float> aCoefficients);

    void Reset() noexcept;
    // Each sample replaced by the filter's output for it.
    void Process(std::span<float> aSamples) noexcept;

private:
    TFaltungBlocks blocks;
    std::vector<float> input;   // the last Length - 1 samples, then the new ones
};
