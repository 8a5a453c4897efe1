#include "dsp/BlockMath.h"

#include "dsp/VectorLanes.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numbers>

namespace {

// Four floats a step everywhere, eight where the processor has AVX2, sixteen where it has
// AVX-512; every lane computes the same operations, so all give the same values. The kernels are always inlined, so
// that the caller compiled for wider vectors gets them wide.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
template <class V>
using TBitsOf = decltype(V{} > V{});

// The kernels take their vectors by reference and work in place, so that no vector crosses a
// call as an argument or result, whose passing would depend on the compiled width.
template <class V>
[[gnu::always_inline]] inline void Log2(V& aX) noexcept
{
    using VI = TBitsOf<V>;
    const VI bits = __builtin_bit_cast(VI, aX);
    VI exponent = ((bits >> 23) & 0xff) - 127;
    V m = __builtin_bit_cast(V, (bits & 0x7fffff) | 0x3f800000);   // 1 <= m < 2
    // Mantissas above the square root of two are halved, which keeps t below 0.172.
    const VI big = m > float(std::numbers::sqrt2);
    m = big ? m * 0.5f : m;
    exponent -= big;   // true is -1
    // ln m = 2 atanh t = 2 (t + t^3/3 + t^5/5 + ...), t = (m - 1) / (m + 1); the terms up to
    // t^11 leave less than float rounding.
    const V t = (m - 1.0f) / (m + 1.0f), t2 = t * t;
    const V series = 1.0f + t2 * (1.0f / 3 + t2 * (1.0f / 5 + t2 * (1.0f / 7 + t2 * (1.0f / 9 + t2 * (1.0f / 11)))));
    aX = __builtin_convertvector(exponent, V) + float(2 * std::numbers::log2e) * t * series;
}

template <class V>
[[gnu::always_inline]] inline void Exp2(V& aX) noexcept
{
    using VI = TBitsOf<V>;
    const V x = aX < -126.0f ? V{} - 126.0f : (aX > 127.0f ? V{} + 127.0f : aX);
    // 2^x = 2^n e^(f ln 2) with n the nearest whole number, |f| <= 1/2; the series of e^z for
    // |z| <= 0.347 up to z^7 leaves less than float rounding.
    const VI n = __builtin_convertvector(x + (x >= 0.0f ? V{} + 0.5f : V{} - 0.5f), VI);
    const V z = (x - __builtin_convertvector(n, V)) * float(std::numbers::ln2);
    const V series =
        1.0f +
        z * (1.0f + z * (1.0f / 2 +
                         z * (1.0f / 6 + z * (1.0f / 24 + z * (1.0f / 120 + z * (1.0f / 720 + z * (1.0f / 5040)))))));
    aX = series * __builtin_bit_cast(V, (n + 127) << 23);
}

struct TLog2Step {
    template <class V>
    [[gnu::always_inline]] static void In(V& aX, const V&) noexcept
    {
        Log2(aX);
    }
};

struct TExp2Step {
    template <class V>
    [[gnu::always_inline]] static void In(V& aX, const V&) noexcept
    {
        Exp2(aX);
    }
};

// Base^Exponent into Base.
struct TPowerStep {
    template <class V>
    [[gnu::always_inline]] static void In(V& aBase, const V& aExponent) noexcept
    {
        Log2(aBase);
        aBase *= aExponent;
        Exp2(aBase);
    }
};

// One vector of results from the vectors at X and Y.
template <class V, class TStep>
[[gnu::always_inline]] inline void StepAt(const float* aX, const float* aY, float* aOut) noexcept
{
    V x, y;
    std::memcpy(&x, aX, sizeof x);
    std::memcpy(&y, aY, sizeof y);
    TStep::In(x, y);
    std::memcpy(aOut, &x, sizeof x);
}

// Runs the step over every vector of values of X and Y into Out (Count values each); the last
// few are padded with Pad.
template <class V, class TStep>
[[gnu::always_inline]] inline void Blockwise(const float* aX, const float* aY, float* aOut, size_t aCount,
                                             float aPad) noexcept
{
    constexpr size_t Lanes = sizeof(V) / sizeof(float);
    size_t i = 0;
    for (; i + Lanes <= aCount; i += Lanes)
        StepAt<V, TStep>(aX + i, aY + i, aOut + i);
    if (i < aCount) {
        std::array<float, Lanes> x, y, out;
        x.fill(aPad);
        y.fill(aPad);
        std::copy(aX + i, aX + aCount, x.begin());
        std::copy(aY + i, aY + aCount, y.begin());
        StepAt<V, TStep>(x.data(), y.data(), out.data());
        std::copy_n(out.begin(), aCount - i, aOut + i);
    }
}

template <class TStep>
void BlockwisePortable(const float* aX, const float* aY, float* aOut, size_t aCount, float aPad) noexcept
{
    Blockwise<V4, TStep>(aX, aY, aOut, aCount, aPad);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
template <class TStep>
[[gnu::target("avx2")]] void BlockwiseAvx2(const float* aX, const float* aY, float* aOut, size_t aCount,
                                           float aPad) noexcept
{
    Blockwise<V8, TStep>(aX, aY, aOut, aCount, aPad);
}
// Multiplies and adds stay apart, as the narrower kernels keep them.
template <class TStep>
[[gnu::target("avx512f"), gnu::optimize("fp-contract=off")]] void
BlockwiseAvx512(const float* aX, const float* aY, float* aOut, size_t aCount, float aPad) noexcept
{
    Blockwise<V16, TStep>(aX, aY, aOut, aCount, aPad);
}
template <class TStep>
auto ChosenBlockwise() noexcept
{
    if (__builtin_cpu_supports("avx512f"))
        return BlockwiseAvx512<TStep>;
    return __builtin_cpu_supports("avx2") ? BlockwiseAvx2<TStep> : BlockwisePortable<TStep>;
}
#endif
#pragma GCC diagnostic pop

// The step over the spans, as wide as the processor allows (chosen once).
template <class TStep>
void Chosen(std::span<const float> aX, std::span<const float> aY, std::span<float> aOut, float aPad) noexcept
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const auto blockwise = ChosenBlockwise<TStep>();
#else
    static const auto blockwise = BlockwisePortable<TStep>;
#endif
    blockwise(aX.data(), aY.data(), aOut.data(), std::min({aX.size(), aY.size(), aOut.size()}), aPad);
}

}   // namespace

void Log2Block(std::span<const float> aX, std::span<float> aOut) noexcept { Chosen<TLog2Step>(aX, aX, aOut, 1.0f); }

void Exp2Block(std::span<const float> aX, std::span<float> aOut) noexcept { Chosen<TExp2Step>(aX, aX, aOut, 0.0f); }

void PowerBlock(std::span<const float> aBase, std::span<const float> aExponent, std::span<float> aOut) noexcept
{
    Chosen<TPowerStep>(aBase, aExponent, aOut, 1.0f);
}
