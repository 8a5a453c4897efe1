/*
 * Reduces blocks of stereo samples to minimum and maximum pairs, and looks after the list that
 * owns the resulting records. Each run of 256 frames gives one quantised pair per channel at the
 * finest level; the coarser levels are then merged from those pairs alone, so the pyramid can be
 * rebuilt without the samples. State is left untouched here.
 */
#include "samplestore/WavTmpPeaks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The quantiser is monotonic, so the extremes of a run quantise to the extremes of its pair:
// two conversions per run instead of one per sample. A run is read as interleaved floats in
// lanes of eight (even lanes left, odd lanes right), which compiles to vector min/max.
void BuildFinestLevels(const TStereoSample* aFrames, TWavTmpPeakPair* aLeft, TWavTmpPeakPair* aRight) noexcept
{
    constexpr int Lanes = 8;
    constexpr float Inf = std::numeric_limits<float>::infinity();
    for (int k = 0; k < WavTmpPeakFinestPairs; ++k) {
        const float* run = &aFrames[k * WavTmpPeakRunFrames].Left;
        float lo[Lanes], hi[Lanes];
        int nan[Lanes];
        for (int l = 0; l < Lanes; ++l) {
            lo[l] = Inf;
            hi[l] = -Inf;
            nan[l] = 0;
        }
        for (int j = 0; j < 2 * WavTmpPeakRunFrames; j += Lanes) {
            for (int l = 0; l < Lanes; ++l) {
                const float v = run[j + l];
                // Comparisons with NaN are false, so a NaN leaves both extremes alone and only
                // sets the flag.
                lo[l] = v < lo[l] ? v : lo[l];
                hi[l] = v > hi[l] ? v : hi[l];
                nan[l] |= v != v;
            }
        }
        for (int channel = 0; channel < 2; ++channel) {
            float min = Inf, max = -Inf;
            bool anyNan = false;
            for (int l = channel; l < Lanes; l += 2) {
                min = std::min(min, lo[l]);
                max = std::max(max, hi[l]);
                anyNan |= nan[l] != 0;
            }
            // In a run of nothing but NaN the infinities are still in place, and this turns both
            // into 0.
            if (anyNan) {   // a NaN sample quantises to 0
                min = std::min(min, 0.0f);
                max = std::max(max, 0.0f);
            }
            (channel == 0 ? aLeft : aRight)[WavTmpPeakFinest + k] = {QuantizePeak(min), QuantizePeak(max)};
        }
    }
}

void BuildLevels(TWavTmpPeakPair* aPairs) noexcept
{
    // Finest first, since each level reads the one just built: level 7 merges the 256 pairs from
    // index 255 into the 128 from index 127.
    for (int level = 7; level >= 0; --level) {
        const int count = 1 << level;
        MergePeakPairs(aPairs + (2 * count - 1), 2 * count, aPairs + (count - 1));
    }
}

}   // namespace

int16_t QuantizePeak(float x) noexcept
{
    const float product = x * 32767.0f;
    // Must precede the clamp, which would pass a NaN on to the integer conversion.
    if (std::isnan(product))
        return 0;
    return static_cast<int16_t>(std::lrint(std::clamp(product, -32767.0f, 32767.0f)));
}

void BuildPeakBlock(const TStereoSample* aFrames, TWavTmpPeaksBlock& aRecord, bool aBothChannels) noexcept
{
    BuildFinestLevels(aFrames, aRecord.Left, aRecord.Right);
    BuildPeakPyramid(aRecord, aBothChannels);   // clears Right in first-channel mode
}

void BuildPeakPyramid(TWavTmpPeaksBlock& aRecord, bool aBothChannels) noexcept
{
    BuildLevels(aRecord.Left);
    if (aBothChannels)
        BuildLevels(aRecord.Right);
    else
        std::memset(aRecord.Right, 0, sizeof aRecord.Right);
}

void MergePeakPairs(const TWavTmpPeakPair* aSource, int aCount, TWavTmpPeakPair* aTarget) noexcept
{
    // An odd last pair would be dropped.
    for (int i = 0; i < aCount / 2; ++i) {
        const TWavTmpPeakPair a = aSource[2 * i];
        const TWavTmpPeakPair b = aSource[2 * i + 1];
        aTarget[i] = {std::min(a.Min, b.Min), std::max(a.Max, b.Max)};
    }
}

TWavTmpPeakList NewPeakList()
{
    TWavTmpPeakList list;
    list.reserve(WavTmpPeakListReserve);
    return list;
}

void ClearPeakList(TWavTmpPeakList& aList, bool aReserve)
{
    aList.clear();
    // Clearing keeps the capacity, so a list of the usual size is reused; one that outgrew it is
    // swapped away to release its memory.
    if (aReserve && aList.capacity() == size_t(WavTmpPeakListReserve))
        return;
    TWavTmpPeakList().swap(aList);
    if (aReserve)
        aList.reserve(WavTmpPeakListReserve);
}

void TruncatePeakList(TWavTmpPeakList& aList, int64_t aLastIndex)
{
    // The signed size lets a last index of -1 empty the list; shorter lists are not extended.
    while (!aList.empty() && int64_t(aList.size()) - 1 > aLastIndex)
        aList.pop_back();
}
