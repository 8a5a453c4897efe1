#pragma once
// Precomputed tables and work arrays for complex transforms of one power-of-two size: the fast
// engine under the transform routines of unit fft, under TFFT and under the MDCT.
#include <cstdint>
#include <span>
#include <vector>

class TFftPlan {
public:
    // Points: complex points, a power of two of at least 1.
    explicit TFftPlan(int aPoints);

    int Points() const noexcept { return points; }

    // Transforms Points interleaved (re, im) values, natural order, into the work arrays:
    // X[k] = sum of x[n] e^(+2 pi i Sign n k / Points), no scaling. Read the result with
    // ResultRe / ResultIm. Source may be any array; it is only read.
    void Run(const float* aSource, int aSign) noexcept;
    std::span<const float> ResultRe() const noexcept { return {swapped ? im : re, size_t(points)}; }
    std::span<const float> ResultIm() const noexcept { return {swapped ? re : im, size_t(points)}; }

    // In place on Data (2 * Points values), the conventions of the unit fft routines.
    void Complex(float* aData, int aSign) noexcept;
    // Real transform of 2 * Points values, packed (Data[0] = X[0], Data[1] = X[n/2]).
    void Real(float* aData, int aSign) noexcept;
    // Staggered cosine transform of 2 * Points values (Sign -1 returns Points times the input).
    void Cosine(float* aData, int aSign) noexcept;

private:
    void Passes() noexcept;

    int points = 0;
    bool swapped = false;      // the last Run kept re and im in each other's arrays
    bool wide = false;         // the passes may use eight-float vectors
    std::vector<float> work;   // split real and imaginary parts, one block
    float* re = nullptr;
    float* im = nullptr;
    std::vector<int32_t> quadTarget;     // first pass: where each group of four goes
    std::vector<float> twiddles4;        // per radix-4 pass: w1, w2, w3 (re then im) per index
    std::vector<float> twiddles2;        // the final radix-2 pass: re then im
    std::vector<float> realTwiddles;     // e^(-i pi k / Points): cos then sin, k < Points / 2 + 1
    std::vector<float> cosineTwiddles;   // e^(-i pi k / (4 Points)): cos then sin, k <= Points
    std::vector<float> scratch;          // 2 * Points values for the cosine transform
};
