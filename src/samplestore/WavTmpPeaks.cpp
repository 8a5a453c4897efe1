#include "samplestore/WavTmpPeaks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The quantiser is monotonic, so the extremes of a run quantise to the extremes of its pair:
// two conversions per run instead of one per sample. A run is read as interleaved floats in
// lanes of eight (even lanes left, odd lanes right), which compiles to vector min/max.
void BuildFinestLevels(const TStereoSample* Frames, TWavTmpPeakPair* Left, TWavTmpPeakPair* Right) noexcept
{
    constexpr int Lanes = 8;
    constexpr float Inf = std::numeric_limits<float>::infinity();
    for (int k = 0; k < WavTmpPeakFinestPairs; ++k) {
        const float* run = &Frames[k * WavTmpPeakRunFrames].Left;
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
            if (anyNan) {   // a NaN sample quantises to 0
                min = std::min(min, 0.0f);
                max = std::max(max, 0.0f);
            }
            (channel == 0 ? Left : Right)[WavTmpPeakFinest + k] = {QuantizePeak(min), QuantizePeak(max)};
        }
    }
}

void BuildLevels(TWavTmpPeakPair* Pairs) noexcept
{
    for (int level = 7; level >= 0; --level) {
        const int count = 1 << level;
        MergePeakPairs(Pairs + (2 * count - 1), 2 * count, Pairs + (count - 1));
    }
}

}   // namespace

int16_t QuantizePeak(float x) noexcept
{
    const float product = x * 32767.0f;
    if (std::isnan(product))
        return 0;
    return static_cast<int16_t>(std::lrint(std::clamp(product, -32767.0f, 32767.0f)));
}

void BuildPeakBlock(const TStereoSample* Frames, TWavTmpPeaksBlock& Record, bool BothChannels) noexcept
{
    BuildFinestLevels(Frames, Record.Left, Record.Right);
    BuildPeakPyramid(Record, BothChannels);   // clears Right in first-channel mode
}

void BuildPeakPyramid(TWavTmpPeaksBlock& Record, bool BothChannels) noexcept
{
    BuildLevels(Record.Left);
    if (BothChannels)
        BuildLevels(Record.Right);
    else
        std::memset(Record.Right, 0, sizeof Record.Right);
}

void MergePeakPairs(const TWavTmpPeakPair* Source, int Count, TWavTmpPeakPair* Target) noexcept
{
    for (int i = 0; i < Count / 2; ++i) {
        const TWavTmpPeakPair a = Source[2 * i];
        const TWavTmpPeakPair b = Source[2 * i + 1];
        Target[i] = {std::min(a.Min, b.Min), std::max(a.Max, b.Max)};
    }
}

TWavTmpPeakList NewPeakList()
{
    TWavTmpPeakList list;
    list.reserve(WavTmpPeakListReserve);
    return list;
}

void ClearPeakList(TWavTmpPeakList& List, bool Reserve)
{
    List.clear();
    if (Reserve && List.capacity() == size_t(WavTmpPeakListReserve))
        return;
    TWavTmpPeakList().swap(List);
    if (Reserve)
        List.reserve(WavTmpPeakListReserve);
}

void TruncatePeakList(TWavTmpPeakList& List, int64_t LastIndex)
{
    while (!List.empty() && int64_t(List.size()) - 1 > LastIndex)
        List.pop_back();
}
