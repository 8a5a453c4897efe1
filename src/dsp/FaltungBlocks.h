#pragma once
// A long FIR run a block at a time by fast convolution (overlap-save through real FFTs): the sums
// TFaltung.Process forms one sample at a time, at a cost per sample that grows with the log of
// the length instead of with the length. Offline filters that see the whole signal use it.
#include "dsp/fftPlan.h"

#include <span>
#include <vector>

class TFaltungBlocks {
public:
    // Coefficients as TFaltung holds them: the first meets the oldest sample.
    explicit TFaltungBlocks(std::span<const float> aCoefficients);

    int Length() const noexcept { return length; }
    // Inputs one Filter call can take: Length - 1 samples of history and up to Block() new ones.
    int MaxInput() const noexcept { return block + length - 1; }

    // Out[k] = sum over i of Coefficients[i] × In[k + i], for k = 0 .. In.size() - Length: the
    // output TFaltung.Process gives when In[k + Length - 1] is its newest sample. In holds at
    // least Length and at most MaxInput samples; Out as many as there are outputs.
    void Filter(std::span<const float> aIn, std::span<float> aOut) noexcept;

private:
    int length = 0;
    int size = 0;    // FFT points
    int block = 0;   // outputs per transform
    TFftPlan plan;
    std::vector<float> spectrum;   // of the reversed coefficients, packed as RealFft packs
    std::vector<float> work;
};
