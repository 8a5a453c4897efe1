#include "dsp/Faltung.h"

#include <algorithm>
#include <bit>

#include "dsp/fft.h"

TFaltung::TFaltung(std::span<const float> aMagnitudes, int aCount, bool aScale)
{
    // Length and arrays.
    length = int(std::bit_ceil(unsigned(std::max(2 * aCount, 1))));
    mask = length - 1;
    const size_t n = size_t(length);
    history.assign(n, 0.0f);
    coefficients.assign(n, 0.0f);

    // The response mirrored into a real, even sequence: point i stands for i / N of the rate and
    // point N - i for its negative, so that the filter meets every given point exactly; mirrored
    // as p[N - 1 - i] it would meet each half a point higher. The half-rate point, which no
    // magnitude names, continues the last one. Points the caller did not give (a Count that is
    // no power of two, or a short array) count as 0 rather than being read past the array.
    const size_t given = std::min(aMagnitudes.size(), size_t(std::max(aCount, 0)));
    const auto point = [&](size_t i) {
        const float m = i < given ? aMagnitudes[i] : 0.0f;
        return aScale ? m * float(length) : m;
    };
    std::vector<float> p(n, 0.0f);
    for (size_t i = 0; i < n / 2; ++i)
        p[i] = p[(n - i) & size_t(mask)] = point(i);
    p[n / 2] = point(n / 2 - 1);

    // Its transform, scaled by 1/N; only the real part is used.
    const std::vector<float> zeros(n, 0.0f);
    std::vector<float> real(n), imag(n);
    ComplexFftForward(length, p, zeros, real, imag, true);

    // Rotated by half the length, so the response is symmetric about the middle tap.
    for (int j = 0; j < length; ++j)
        coefficients[size_t(j)] = real[size_t((j + length / 2) & mask)];

    Reset();
}

void TFaltung::Reset() noexcept
{
    std::ranges::fill(history, 0.0f);
    pos = 0;
}

float TFaltung::Process(float aX) noexcept
{
    history[size_t(pos)] = aX;
    pos = (pos + 1) & mask;
    // Coefficients[0] meets the oldest sample, the last one the newest; the ring is read in two
    // straight runs instead of masking every index.
    const float* h = history.data();
    const float* c = coefficients.data();
    const int first = length - pos;
    float sum = 0.0f;
    for (int i = 0; i < first; ++i)
        sum += h[pos + i] * c[i];
    for (int i = first; i < length; ++i)
        sum += h[i - first] * c[i];
    return sum;
}
