#include "dsp/Faltung.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "dsp/fft.h"

namespace {

using V4 = float __attribute__((vector_size(16)));

V4 LoadV4(const float* aAt) noexcept
{
    V4 v;
    std::memcpy(&v, aAt, sizeof v);
    return v;
}

}   // namespace

TFaltung::TFaltung(std::span<const float> aMagnitudes, int aCount, bool aScale)
{
    // Length and arrays.
    length = int(std::bit_ceil(unsigned(std::max(2 * aCount, 1))));
    mask = length - 1;
    const size_t n = size_t(length);
    history.assign(2 * n, 0.0f);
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
    // Every sample is kept twice, Length apart, so the last Length samples always lie in one
    // straight run from the oldest on, which Coefficients[0] meets.
    history[size_t(pos)] = aX;
    history[size_t(pos + length)] = aX;
    pos = (pos + 1) & mask;
    const float* h = history.data() + pos;
    const float* c = coefficients.data();
    // Four partial sums of four lanes each keep the adds independent of each other.
    V4 s0{}, s1{}, s2{}, s3{};
    int i = 0;
    for (; i + 16 <= length; i += 16) {
        s0 += LoadV4(h + i) * LoadV4(c + i);
        s1 += LoadV4(h + i + 4) * LoadV4(c + i + 4);
        s2 += LoadV4(h + i + 8) * LoadV4(c + i + 8);
        s3 += LoadV4(h + i + 12) * LoadV4(c + i + 12);
    }
    const V4 s = (s0 + s2) + (s1 + s3);
    float sum = (s[0] + s[2]) + (s[1] + s[3]);
    for (; i < length; ++i)
        sum += h[i] * c[i];
    return sum;
}
