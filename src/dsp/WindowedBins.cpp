#include "dsp/WindowedBins.h"

#include "dsp/VectorLanes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

// With the frame y[j] and h = Size/2, e^(2 pi i (h + d) k / Size) = (-1)^k e^(2 pi i d k / Size),
// so the samples h + d and h - d share a cosine and take opposite sines:
//   Re X[k] = (-1)^k sum over d = 0..h of (y[h + d] + y[h - d]) cos(2 pi d k / Size)
//   Im X[k] = (-1)^k sum over d = 1..h-1 of (y[h + d] - y[h - d]) sin(2 pi d k / Size)
// (y[h] counted once at d = 0, y[0] once at d = h). Each bin is then two dot products of h + 1
// values, computed eight lanes at a time (eight taps of a bin, or for short blocks eight bins);
// the lanes are the same on every processor, so the result does not depend on which instructions
// run it.

namespace {

constexpr int Lanes = 8;

// Eight floats anywhere in memory seen as one vector. The helpers take and give vectors by
// reference only: a vector passed by value would change the calling convention with the
// instruction set, and a function built for either set shares them.
using V8Unaligned = float __attribute__((vector_size(32), aligned(4), may_alias));

[[gnu::always_inline]] inline const V8Unaligned& LanesAt(const float* p) noexcept
{
    return *reinterpret_cast<const V8Unaligned*>(p);
}
[[gnu::always_inline]] inline V8Unaligned& LanesAt(float* p) noexcept { return *reinterpret_cast<V8Unaligned*>(p); }

[[gnu::always_inline]] inline float LaneSum(const V8& v) noexcept
{
    return ((v[0] + v[4]) + (v[1] + v[5])) + ((v[2] + v[6]) + (v[3] + v[7]));
}

// What one computation reads and writes: the ring oldest first from Oldest, the window (or none),
// the folded rows and the tables, and the bins.
struct TBinsWork {
    const float* Ring;
    int Size, Oldest;
    const float* Window;
    float Scale;
    float *Frame, *Sums, *Differences;
    const float *Cosines, *Sines;
    int Folded, Bins;
    int AcrossStride;   // 0: the tables run along the taps; else the lanes hold bins, this many a row
    float *Re, *Im;
};

// Frame[j] = Scale x[j] w[j] over Count samples (w 1 without a window).
[[gnu::always_inline]] inline void Windowed(const float* x, const float* w, float aScale, float* y, int aCount) noexcept
{
    int j = 0;
    if (w) {
        for (; j + Lanes <= aCount; j += Lanes)
            LanesAt(y + j) = aScale * LanesAt(x + j) * LanesAt(w + j);
        for (; j < aCount; ++j)
            y[j] = aScale * x[j] * w[j];
    } else {
        for (; j + Lanes <= aCount; j += Lanes)
            LanesAt(y + j) = aScale * LanesAt(x + j);
        for (; j < aCount; ++j)
            y[j] = aScale * x[j];
    }
}

// Three bins at a time, so that their sums grow side by side instead of each waiting for its own.
[[gnu::always_inline]] inline void ThreeBins(const TBinsWork& a, int b) noexcept
{
    const size_t n = size_t(a.Folded);
    const float* c0 = a.Cosines + size_t(b) * n;
    const float* c1 = c0 + n;
    const float* c2 = c1 + n;
    const float* s0 = a.Sines + size_t(b) * n;
    const float* s1 = s0 + n;
    const float* s2 = s1 + n;
    V8 r0{}, r1{}, r2{}, i0{}, i1{}, i2{};
    for (size_t d = 0; d < n; d += Lanes) {
        const V8 s = LanesAt(a.Sums + d), t = LanesAt(a.Differences + d);
        r0 += s * LanesAt(c0 + d);
        r1 += s * LanesAt(c1 + d);
        r2 += s * LanesAt(c2 + d);
        i0 += t * LanesAt(s0 + d);
        i1 += t * LanesAt(s1 + d);
        i2 += t * LanesAt(s2 + d);
    }
    a.Re[b] = LaneSum(r0);
    a.Re[b + 1] = LaneSum(r1);
    a.Re[b + 2] = LaneSum(r2);
    a.Im[b] = LaneSum(i0);
    a.Im[b + 1] = LaneSum(i1);
    a.Im[b + 2] = LaneSum(i2);
}

[[gnu::always_inline]] inline void OneBin(const TBinsWork& a, int b) noexcept
{
    const size_t n = size_t(a.Folded);
    const float* c = a.Cosines + size_t(b) * n;
    const float* sn = a.Sines + size_t(b) * n;
    V8 r{}, i{};
    for (size_t d = 0; d < n; d += Lanes) {
        r += LanesAt(a.Sums + d) * LanesAt(c + d);
        i += LanesAt(a.Differences + d) * LanesAt(sn + d);
    }
    a.Re[b] = LaneSum(r);
    a.Im[b] = LaneSum(i);
}

// Eight bins in the lanes, the folded samples one after the other: for short blocks, where the
// sums of the lanes would cost more than the products.
[[gnu::always_inline]] inline void BinsInLanes(const TBinsWork& a) noexcept
{
    const size_t stride = size_t(a.AcrossStride);
    for (size_t g = 0; g < stride; g += Lanes) {
        V8 r{}, i{};
        for (int d = 0; d <= a.Size / 2; ++d) {
            const size_t at = size_t(d) * stride + g;
            r += a.Sums[d] * LanesAt(a.Cosines + at);
            i += a.Differences[d] * LanesAt(a.Sines + at);
        }
        LanesAt(a.Re + g) = r;
        LanesAt(a.Im + g) = i;
    }
}

[[gnu::always_inline]] inline void ComputeBins(const TBinsWork& a) noexcept
{
    // The frame oldest first, scaled and windowed as the transform does it, in two straight runs.
    const int older = a.Size - a.Oldest;
    Windowed(a.Ring + a.Oldest, a.Window, a.Scale, a.Frame, older);
    Windowed(a.Ring, a.Window ? a.Window + older : nullptr, a.Scale, a.Frame + older, a.Oldest);

    const float* y = a.Frame;
    const int half = a.Size / 2;
    int d = 0;
    for (; d + Lanes <= half; d += Lanes) {
        // y[half - d - 7 .. half - d] turned round lines up with y[half + d .. half + d + 7].
        const V8 after = LanesAt(y + half + d), turned = LanesAt(y + half - d - (Lanes - 1));
        const V8 before = __builtin_shufflevector(turned, turned, 7, 6, 5, 4, 3, 2, 1, 0);
        LanesAt(a.Sums + d) = after + before;
        LanesAt(a.Differences + d) = after - before;
    }
    for (; d < half; ++d) {
        a.Sums[d] = y[half + d] + y[half - d];
        a.Differences[d] = y[half + d] - y[half - d];
    }
    a.Sums[0] = y[half];
    a.Differences[0] = 0;
    a.Sums[half] = y[0];

    if (a.AcrossStride > 0) {
        BinsInLanes(a);
        return;
    }
    int b = 0;
    for (; b + 3 <= a.Bins; b += 3)
        ThreeBins(a, b);
    for (; b < a.Bins; ++b)
        OneBin(a, b);
}

void ComputeBinsPortable(const TBinsWork& a) noexcept { ComputeBins(a); }

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
[[gnu::target("avx2")]] void ComputeBinsAvx2(const TBinsWork& a) noexcept { ComputeBins(a); }
#else
void ComputeBinsAvx2(const TBinsWork& a) noexcept { ComputeBins(a); }
#endif

}   // namespace

void TWindowedBins::SetSize(int aSize, int aFirst, int aLast, std::span<const float> aWindow)
{
    const bool valid = aSize >= 4 && std::has_single_bit(unsigned(aSize)) && aFirst >= 1 && aFirst <= aLast &&
                       aLast < aSize / 2 && (aWindow.empty() || aWindow.size() == size_t(aSize));
    size = valid ? aSize : 0;
    first = valid ? aFirst : 0;
    last = valid ? aLast : -1;
    const int half = size / 2, bins = last - first + 1;
    folded = valid ? (half + 1 + Lanes - 1) / Lanes * Lanes : 0;
    // Which layout takes fewer vector steps: along the taps each bin ends in two sums of eight
    // lanes (about fourteen steps); with bins in the lanes every folded sample is a step.
    const int binStride = (bins + Lanes - 1) / Lanes * Lanes;
    acrossStride = valid && (half + 1) * 2 * (binStride / Lanes) < bins * (2 * folded / Lanes + 14) ? binStride : 0;
    const size_t rows = acrossStride > 0 ? size_t(half + 1) : size_t(bins);
    const size_t row = acrossStride > 0 ? size_t(acrossStride) : size_t(folded);
    window.assign(aWindow.begin(), valid ? aWindow.end() : aWindow.begin());
    ring.assign(size_t(size), 0.0f);
    frame.assign(size_t(size), 0.0f);
    sums.assign(size_t(folded), 0.0f);
    differences.assign(size_t(folded), 0.0f);
    cosines.assign(rows * row, 0.0f);
    sines.assign(cosines.size(), 0.0f);
    for (int b = 0; b < bins; ++b) {
        const int k = first + b;
        const double sign = k % 2 == 0 ? 1.0 : -1.0;
        for (int d = 0; d <= half; ++d) {
            const size_t at = acrossStride > 0 ? size_t(d) * row + size_t(b) : size_t(b) * row + size_t(d);
            // d k reduced modulo Size keeps the angle small, and so the table as exact as it can be.
            const double a = 2.0 * std::numbers::pi * double((d * k) % size) / double(size);
            cosines[at] = float(sign * std::cos(a));
            sines[at] = d == 0 || d == half ? 0.0f : float(sign * std::sin(a));
        }
    }
    re.assign(acrossStride > 0 ? row : size_t(bins), 0.0f);
    im.assign(re.size(), 0.0f);
    wide = HaveAvx2();
    Clear();
}

void TWindowedBins::Clear() noexcept
{
    std::ranges::fill(ring, 0.0f);
    ringPos = 0;
    std::ranges::fill(re, 0.0f);
    std::ranges::fill(im, 0.0f);
}

void TWindowedBins::PushSample(float aX) noexcept
{
    if (ring.empty())
        return;
    ring[size_t(ringPos)] = aX;
    ringPos = ringPos + 1 < size ? ringPos + 1 : 0;
}

void TWindowedBins::Compute() noexcept
{
    if (size == 0)
        return;
    const TBinsWork work{ring.data(),        size,         ringPos,     window.empty() ? nullptr : window.data(),
                         2.0f / float(size), frame.data(), sums.data(), differences.data(),
                         cosines.data(),     sines.data(), folded,      last - first + 1,
                         acrossStride,       re.data(),    im.data()};
    (wide ? ComputeBinsAvx2 : ComputeBinsPortable)(work);
}
