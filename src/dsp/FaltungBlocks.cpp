#include "dsp/FaltungBlocks.h"

#include <algorithm>
#include <bit>

namespace {

// Four times the length (at least 1,024 points): three quarters of every transform are new
// outputs, which keeps the transforms per sample low without outgrowing the caches.
int TransformSize(size_t aLength) { return int(std::bit_ceil(std::max<size_t>(4 * aLength, 1024))); }

}   // namespace

TFaltungBlocks::TFaltungBlocks(std::span<const float> aCoefficients)
    : length(int(std::max<size_t>(aCoefficients.size(), 1))), size(TransformSize(aCoefficients.size())),
      block(size - length + 1), plan(size / 2), spectrum(size_t(size), 0.0f), work(size_t(size), 0.0f)
{
    // Reversed, the correlation with the coefficients becomes a convolution.
    std::reverse_copy(aCoefficients.begin(), aCoefficients.end(), spectrum.begin());
    plan.Real(spectrum.data(), 1);
}

void TFaltungBlocks::Filter(std::span<const float> aIn, std::span<float> aOut) noexcept
{
    const size_t n = std::min(aIn.size(), size_t(MaxInput()));
    if (n < size_t(length))
        return;
    std::copy_n(aIn.begin(), n, work.begin());
    std::fill(work.begin() + std::ptrdiff_t(n), work.end(), 0.0f);
    plan.Real(work.data(), 1);
    // Packed spectra: the real values at 0 and at half the size first, then (re, im) pairs.
    work[0] *= spectrum[0];
    work[1] *= spectrum[1];
    for (size_t k = 2; k < size_t(size); k += 2) {
        const float re = work[k] * spectrum[k] - work[k + 1] * spectrum[k + 1];
        const float im = work[k] * spectrum[k + 1] + work[k + 1] * spectrum[k];
        work[k] = re;
        work[k + 1] = im;
    }
    plan.Real(work.data(), -1);
    // The inverse returns size / 2 times the values; the first Length - 1 are wrapped around.
    const float scale = 2.0f / float(size);
    const size_t outputs = std::min(n - size_t(length) + 1, aOut.size());
    for (size_t k = 0; k < outputs; ++k)
        aOut[k] = work[size_t(length) - 1 + k] * scale;
}
