#pragma once
// Linear-phase FIR filter designed from a magnitude response: band filters, the reverb's low-pass,
// the multiband compressor and the equalizers.
#include <cstdint>
#include <span>
#include <vector>

class TFaltung {
public:
    // Magnitudes: Count points evenly spaced from 0 towards half the sample rate (Count a power of
    // two), point i at i / N of the rate. The filter has N taps, N the smallest power of two not
    // below 2 Count, and passes each point's frequency with its magnitude; with Scale the
    // magnitudes are first multiplied by N. Its delay is N/2 - 1 samples.
    TFaltung(std::span<const float> aMagnitudes, int aCount, bool aScale);

    void Reset() noexcept;
    float Process(float aX) noexcept;   // one output sample per input sample
    // Process over every sample of In into Out (as long as In), many outputs at a time: the same
    // filter, its sums only rounded in another order.
    void ProcessBlock(std::span<const float> aIn, std::span<float> aOut) noexcept;
    // The same outputs for a caller that keeps the input's past itself: Line holds the Length - 1
    // inputs before the outputs' own, then theirs, and Out gets Line.size() - Length + 1 outputs.
    // The filter's own past is neither read nor changed.
    void ProcessLine(std::span<const float> aLine, std::span<float> aOut) noexcept;

    int Length() const noexcept { return length; }
    std::span<const float> Coefficients() const noexcept { return coefficients; }

private:
    int length = 0;
    int mask = 0;
    int pos = 0;
    std::vector<float> history;
    std::vector<float> coefficients;
    // The block loop's input (the Length - 1 samples before it first) and its output.
    std::vector<float> line, result;
};
