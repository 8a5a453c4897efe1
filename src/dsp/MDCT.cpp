#include "dsp/MDCT.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

// The transform pair runs as a type-IV cosine transform of N points on the folded 2N-sample block,
// computed with a complex FFT of N/2 points between two twiddle steps.

void TMDCT::SetSize(int aN)
{
    // Sizes that are not powers of two have no fast transform; they round down like TFFT's, and a
    // single coefficient makes no transform at all.
    const int n = aN < 2 ? 0 : int(std::bit_floor(unsigned(aN)));
    if (n == size)
        return;
    size = n;
    const size_t s = size_t(n), h = s / 2;
    plan = h > 0 ? std::make_unique<TFftPlan>(int(h)) : nullptr;
    preTwiddle.assign(2 * h, 0.0f);
    postTwiddle.assign(2 * h, 0.0f);
    for (size_t p = 0; p < h; ++p) {
        const double a = std::numbers::pi * double(p) / double(n);
        const double b = std::numbers::pi * (double(p) + 0.25) / double(n);
        preTwiddle[p] = float(std::cos(a));
        preTwiddle[h + p] = float(-std::sin(a));
        postTwiddle[p] = float(std::cos(b));
        postTwiddle[h + p] = float(-std::sin(b));
    }
    work.assign(s, 0.0f);
    window.assign(2 * s, 0.0f);
    for (size_t j = 0; j < 2 * s; ++j)
        window[j] = float(std::sin(std::numbers::pi * double(j) / double(2 * s - 1)));
    windowed.assign(2 * s, 0.0f);
    history.assign(2 * s, 0.0f);
    block.assign(2 * s, 0.0f);
    overlap.assign(s, 0.0f);
    Reset();
}

void TMDCT::Reset() noexcept
{
    std::ranges::fill(windowed, 0.0f);
    std::ranges::fill(history, 0.0f);
    std::ranges::fill(block, 0.0f);
    std::ranges::fill(overlap, 0.0f);
}

// In place on N values: X[k] = sum of v[n] cos(pi/N (n + 1/2)(k + 1/2)), its own inverse up to N/2.
// Pairs v[2p] + i v[N-1-2p], turned by e^(-i pi p / N), go through the N/2-point transform; each
// result turned by e^(-i pi (q + 1/4) / N) gives X[2q] (real part) and -X[N-1-2q] (imaginary part).
void TMDCT::CosineIV(float* aData) noexcept
{
    const int n = size;
    const int h = n / 2;
    const float* pc = preTwiddle.data();
    const float* ps = preTwiddle.data() + h;
    float* w = work.data();
    for (int p = 0; p < h; ++p) {
        const float a = aData[2 * p], b = aData[n - 1 - 2 * p];
        w[2 * p] = a * pc[p] - b * ps[p];
        w[2 * p + 1] = a * ps[p] + b * pc[p];
    }
    plan->Run(w, -1);
    const float* r = plan->ResultRe().data();
    const float* i = plan->ResultIm().data();
    const float* qc = postTwiddle.data();
    const float* qs = postTwiddle.data() + h;
    for (int q = 0; q < h; ++q) {
        aData[2 * q] = r[q] * qc[q] - i[q] * qs[q];
        aData[n - 1 - 2 * q] = -(r[q] * qs[q] + i[q] * qc[q]);
    }
}

void TMDCT::Forward(std::span<const float> aInput, std::span<float> aCoefficients) noexcept
{
    const size_t n = size_t(size);
    if (n == 0 || aInput.size() < n || aCoefficients.size() < n)
        return;
    std::memmove(history.data(), history.data() + n, n * sizeof(float));
    std::copy_n(aInput.begin(), n, history.begin() + std::ptrdiff_t(n));
    for (size_t j = 0; j < 2 * n; ++j)
        windowed[j] = history[j] * window[j];

    // Fold the four quarters (a, b, c, d) of the windowed block into (-c reversed - d, a - b reversed).
    const float* z = windowed.data();
    float* v = aCoefficients.data();
    const size_t h = n / 2;
    for (size_t i = 0; i < h; ++i) {
        v[i] = -z[3 * h - 1 - i] - z[3 * h + i];
        v[h + i] = z[i] - z[n - 1 - i];
    }
    CosineIV(v);
    const float scale = 2.0f / float(n);
    for (size_t k = 0; k < n; ++k)
        v[k] *= scale;
}

void TMDCT::Inverse(std::span<const float> aCoefficients, std::span<float> aOutput) noexcept
{
    const size_t n = size_t(size);
    if (n == 0 || aCoefficients.size() < n || aOutput.size() < n)
        return;
    // The transposed fold: u = CosineIV(X) unfolds to (u2, -u2 reversed, -u1 reversed, -u1).
    float* u = block.data() + n;   // the upper half is free until the unfold below fills it
    std::copy_n(aCoefficients.begin(), n, u);
    CosineIV(u);
    const size_t h = n / 2;
    float* y = block.data();
    for (size_t i = 0; i < h; ++i)
        y[i] = u[h + i];
    for (size_t i = 0; i < h; ++i)
        y[h + i] = -u[n - 1 - i];
    // u lies in y[n .. 2n): keep its first half, which the last two quarters overwrite.
    std::copy_n(u, h, work.data());
    const float* u1 = work.data();
    for (size_t i = 0; i < h; ++i)
        y[n + i] = -u1[h - 1 - i];
    for (size_t i = 0; i < h; ++i)
        y[3 * h + i] = -u1[i];
    for (size_t j = 0; j < 2 * n; ++j)
        block[j] *= window[j];
    for (size_t j = 0; j < n; ++j)
        aOutput[j] = block[j] + overlap[j];
    std::copy_n(block.begin() + std::ptrdiff_t(n), n, overlap.begin());
}
