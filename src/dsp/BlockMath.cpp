#include "dsp/BlockMath.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numbers>

namespace {

using V4 = float __attribute__((vector_size(16)));
using V4i = int32_t __attribute__((vector_size(16)));
constexpr size_t Lanes = 4;

V4 Bits(V4i aBits) noexcept
{
    V4 v;
    std::memcpy(&v, &aBits, sizeof v);
    return v;
}

V4i Bits(V4 aX) noexcept
{
    V4i v;
    std::memcpy(&v, &aX, sizeof v);
    return v;
}

[[gnu::always_inline]] inline V4 Log2(V4 aX) noexcept
{
    const V4i bits = Bits(aX);
    V4i exponent = ((bits >> 23) & 0xff) - 127;
    V4 m = Bits((bits & 0x7fffff) | 0x3f800000);   // 1 <= m < 2
    // Mantissas above the square root of two are halved, which keeps t below 0.172.
    const V4i big = m > float(std::numbers::sqrt2);
    m = big ? m * 0.5f : m;
    exponent -= big;   // true is -1
    // ln m = 2 atanh t = 2 (t + t^3/3 + t^5/5 + ...), t = (m - 1) / (m + 1); the terms up to
    // t^11 leave less than float rounding.
    const V4 t = (m - 1.0f) / (m + 1.0f), t2 = t * t;
    const V4 series = 1.0f + t2 * (1.0f / 3 + t2 * (1.0f / 5 + t2 * (1.0f / 7 + t2 * (1.0f / 9 + t2 * (1.0f / 11)))));
    return __builtin_convertvector(exponent, V4) + float(2 * std::numbers::log2e) * t * series;
}

[[gnu::always_inline]] inline V4 Exp2(V4 aX) noexcept
{
    const V4 x = aX < -126.0f ? V4{} - 126.0f : (aX > 127.0f ? V4{} + 127.0f : aX);
    // 2^x = 2^n e^(f ln 2) with n the nearest whole number, |f| <= 1/2; the series of e^z for
    // |z| <= 0.347 up to z^7 leaves less than float rounding.
    const V4i n = __builtin_convertvector(x + (x >= 0.0f ? V4{} + 0.5f : V4{} - 0.5f), V4i);
    const V4 z = (x - __builtin_convertvector(n, V4)) * float(std::numbers::ln2);
    const V4 series =
        1.0f +
        z * (1.0f + z * (1.0f / 2 +
                         z * (1.0f / 6 + z * (1.0f / 24 + z * (1.0f / 120 + z * (1.0f / 720 + z * (1.0f / 5040)))))));
    return series * Bits((n + 127) << 23);
}

// Runs Step over every four values of the spans; the last few are padded with Pad.
template <class TStep>
void Blockwise(std::span<const float> aX, std::span<const float> aY, std::span<float> aOut, float aPad,
               TStep&& aStep) noexcept
{
    const size_t n = std::min({aX.size(), aY.size(), aOut.size()});
    const auto run = [&](const float* aFromX, const float* aFromY, float* aTo) {
        V4 x, y;
        std::memcpy(&x, aFromX, sizeof x);
        std::memcpy(&y, aFromY, sizeof y);
        const V4 r = aStep(x, y);
        std::memcpy(aTo, &r, sizeof r);
    };
    size_t i = 0;
    for (; i + Lanes <= n; i += Lanes)
        run(aX.data() + i, aY.data() + i, aOut.data() + i);
    if (i < n) {
        std::array<float, Lanes> x, y, out;
        x.fill(aPad);
        y.fill(aPad);
        std::copy(aX.begin() + ptrdiff_t(i), aX.begin() + ptrdiff_t(n), x.begin());
        std::copy(aY.begin() + ptrdiff_t(i), aY.begin() + ptrdiff_t(n), y.begin());
        run(x.data(), y.data(), out.data());
        std::copy_n(out.begin(), n - i, aOut.begin() + ptrdiff_t(i));
    }
}

}   // namespace

void Log2Block(std::span<const float> aX, std::span<float> aOut) noexcept
{
    Blockwise(aX, aX, aOut, 1.0f, [](V4 aValue, V4) { return Log2(aValue); });
}

void Exp2Block(std::span<const float> aX, std::span<float> aOut) noexcept
{
    Blockwise(aX, aX, aOut, 0.0f, [](V4 aValue, V4) { return Exp2(aValue); });
}

void PowerBlock(std::span<const float> aBase, std::span<const float> aExponent, std::span<float> aOut) noexcept
{
    Blockwise(aBase, aExponent, aOut, 1.0f, [](V4 aB, V4 aE) { return Exp2(aE * Log2(aB)); });
}
