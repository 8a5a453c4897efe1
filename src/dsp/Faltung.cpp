#include "dsp/Faltung.h"

#include "dsp/VectorLanes.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "dsp/fft.h"

namespace {

// A run of the block loop rounds up to a whole number of these outputs, which the kernels split
// into groups of eight vectors of up to sixteen floats.
constexpr int BlockGroup = 128;
// The most outputs of one pass of the block loop.
constexpr int BlockRun = 4 * BlockGroup;

// The kernel is always inlined, so that the caller compiled for wider vectors gets it wide.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
template <class T>
[[gnu::always_inline]] inline T LoadAt(const float* aAt) noexcept
{
    T v;
    std::memcpy(&v, aAt, sizeof v);
    return v;
}

template <class T>
[[gnu::always_inline]] inline void StoreAt(float* aAt, T aValue) noexcept
{
    std::memcpy(aAt, &aValue, sizeof aValue);
}

template <class T>
[[gnu::always_inline]] inline void ConvolveGroups(const float* aLine, const float* aCoefficients, int aLength,
                                                  float* aOut, int aCount) noexcept
{
    // Output j meets tap k at Line[j + k]: each tap, spread over the lanes, meets eight vectors
    // of outputs at once, whose sums are independent of each other.
    constexpr int W = sizeof(T) / sizeof(float);
    for (int j = 0; j < aCount; j += 8 * W) {
        T s0{}, s1{}, s2{}, s3{}, s4{}, s5{}, s6{}, s7{};
        for (int k = 0; k < aLength; ++k) {
            const T c = aCoefficients[k] - T{};
            const float* x = aLine + j + k;
            s0 += c * LoadAt<T>(x);
            s1 += c * LoadAt<T>(x + W);
            s2 += c * LoadAt<T>(x + 2 * W);
            s3 += c * LoadAt<T>(x + 3 * W);
            s4 += c * LoadAt<T>(x + 4 * W);
            s5 += c * LoadAt<T>(x + 5 * W);
            s6 += c * LoadAt<T>(x + 6 * W);
            s7 += c * LoadAt<T>(x + 7 * W);
        }
        StoreAt(aOut + j, s0);
        StoreAt(aOut + j + W, s1);
        StoreAt(aOut + j + 2 * W, s2);
        StoreAt(aOut + j + 3 * W, s3);
        StoreAt(aOut + j + 4 * W, s4);
        StoreAt(aOut + j + 5 * W, s5);
        StoreAt(aOut + j + 6 * W, s6);
        StoreAt(aOut + j + 7 * W, s7);
    }
}

void ConvolvePortable(const float* aLine, const float* aCoefficients, int aLength, float* aOut, int aCount) noexcept
{
    ConvolveGroups<V4>(aLine, aCoefficients, aLength, aOut, aCount);
}

// Eight floats a step where the processor has AVX2, sixteen where it has AVX-512, chosen once.
// The loads of the inputs bound the kernel, and wider ones halve them. Multiplies and adds stay
// apart, so that every kernel rounds as the portable one does.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
[[gnu::target("avx2")]] void ConvolveAvx2(const float* aLine, const float* aCoefficients, int aLength, float* aOut,
                                          int aCount) noexcept
{
    ConvolveGroups<V8>(aLine, aCoefficients, aLength, aOut, aCount);
}
[[gnu::target("avx512f"), gnu::optimize("fp-contract=off")]] void
ConvolveAvx512(const float* aLine, const float* aCoefficients, int aLength, float* aOut, int aCount) noexcept
{
    ConvolveGroups<V16>(aLine, aCoefficients, aLength, aOut, aCount);
}
auto ChosenConvolve() noexcept
{
    if (__builtin_cpu_supports("avx512f"))
        return ConvolveAvx512;
    return __builtin_cpu_supports("avx2") ? ConvolveAvx2 : ConvolvePortable;
}
#else
auto ChosenConvolve() noexcept { return ConvolvePortable; }
#endif
#pragma GCC diagnostic pop

// The kernel for this processor, chosen at the first use.
void Convolve(const float* aLine, const float* aCoefficients, int aLength, float* aOut, int aCount) noexcept
{
    static const auto chosen = ChosenConvolve();
    chosen(aLine, aCoefficients, aLength, aOut, aCount);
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
    line.assign(n - 1 + BlockRun, 0.0f);
    result.assign(BlockRun, 0.0f);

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
        s0 += LoadAt<V4>(h + i) * LoadAt<V4>(c + i);
        s1 += LoadAt<V4>(h + i + 4) * LoadAt<V4>(c + i + 4);
        s2 += LoadAt<V4>(h + i + 8) * LoadAt<V4>(c + i + 8);
        s3 += LoadAt<V4>(h + i + 12) * LoadAt<V4>(c + i + 12);
    }
    const V4 s = (s0 + s2) + (s1 + s3);
    float sum = (s[0] + s[2]) + (s[1] + s[3]);
    for (; i < length; ++i)
        sum += h[i] * c[i];
    return sum;
}

void TFaltung::ProcessLine(std::span<const float> aLine, std::span<float> aOut) noexcept
{
    const size_t before = size_t(length - 1);
    if (aLine.size() <= before)
        return;
    const size_t n = std::min(aLine.size() - before, aOut.size());
    // Whole groups straight from the line; the kernel reads a group's inputs to its end only.
    const size_t whole = n / BlockGroup * BlockGroup;
    if (whole > 0)
        Convolve(aLine.data(), coefficients.data(), length, aOut.data(), int(whole));
    // The rest through the padded line, which the kernel may read to a whole group.
    const size_t rest = n - whole;
    if (rest == 0)
        return;
    std::copy_n(aLine.data() + whole, before + rest, line.data());
    std::fill(line.begin() + ptrdiff_t(before + rest), line.begin() + ptrdiff_t(before + BlockGroup), 0.0f);
    Convolve(line.data(), coefficients.data(), length, result.data(), BlockGroup);
    std::copy_n(result.data(), rest, aOut.data() + whole);
}

void TFaltung::ProcessBlock(std::span<const float> aIn, std::span<float> aOut) noexcept
{
    const size_t n = std::min(aIn.size(), aOut.size()), before = size_t(length - 1);
    for (size_t at = 0; at < n; at += BlockRun) {
        const size_t count = std::min(n - at, size_t(BlockRun));
        const size_t padded = (count + BlockGroup - 1) / BlockGroup * BlockGroup;
        // The history's newest Length - 1 samples, the run, and silence to a whole group.
        std::copy_n(history.data() + pos + 1, before, line.data());
        std::copy_n(aIn.data() + at, count, line.data() + before);
        std::fill(line.begin() + ptrdiff_t(before + count), line.begin() + ptrdiff_t(before + padded), 0.0f);
        Convolve(line.data(), coefficients.data(), length, result.data(), int(padded));
        std::copy_n(result.data(), count, aOut.data() + at);
        for (size_t j = 0; j < count; ++j) {
            const float x = line[before + j];
            history[size_t(pos)] = x;
            history[size_t(pos + length)] = x;
            pos = (pos + 1) & mask;
        }
    }
}
