#pragma once
// Windowed, 50 % overlapped modified discrete cosine transform with overlap-add resynthesis: a
// block of N samples in gives N coefficients, and the inverse returns that block N samples later.
#include <memory>
#include <span>
#include <vector>

#include "dsp/fftPlan.h"

class TMDCT {
public:
    int Size() const noexcept { return size; }
    // N coefficients per block (rounded down to a power of two, below 2 none); a change rebuilds
    // and clears.
    void SetSize(int aN);
    void Reset() noexcept;

    // N new samples in, N coefficients out: X[k] = 2/N sum of z[j] cos(pi/N (j + 1/2 + N/2)(k + 1/2))
    // over the windowed 2N-sample history z. Nothing when Size is 0 or a span is shorter than N.
    void Forward(std::span<const float> aInput, std::span<float> aCoefficients) noexcept;
    // N coefficients in, N samples out: the windowed synthesis plus the overlap of the last block.
    void Inverse(std::span<const float> aCoefficients, std::span<float> aOutput) noexcept;

    std::span<const float> Window() const noexcept { return window; }

private:
    void CosineIV(float* aData) noexcept;

    std::unique_ptr<TFftPlan> plan;   // N/2 complex points
    std::vector<float> preTwiddle;    // e^(-i pi p / N): cos then sin, p < N/2
    std::vector<float> postTwiddle;   // e^(-i pi (q + 1/4) / N): cos then sin, q < N/2
    std::vector<float> work;          // N values: the folded block, then N/2 complex points
    int size = 0;
    std::vector<float> window;
    std::vector<float> windowed;
    std::vector<float> history;
    std::vector<float> block;
    std::vector<float> overlap;
};
