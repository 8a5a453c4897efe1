#pragma once
// Peak records: the minimum and maximum of each block at nine resolutions, as a binary heap of
// 511 pairs per channel (index 0 the whole block, 255 .. 510 runs of 256 frames).
#include "dsp/StereoSample.h"

#include <cstdint>
#include <memory>
#include <vector>

struct TWavTmpPeakPair {
    int16_t Min;
    int16_t Max;
};

constexpr int WavTmpPeakPairs = 511;
constexpr int WavTmpPeakFinest = 255;   // first pair of the finest level
constexpr int WavTmpPeakFinestPairs = 256;
constexpr int WavTmpPeakRunFrames = 256;   // frames per finest pair
constexpr int32_t WavTmpPeakListReserve = 32768;

struct TWavTmpPeaksBlock {
    int32_t State = 0;   // 0 not computed, 1 from frames passing the cache, 2 complete
    TWavTmpPeakPair Left[WavTmpPeakPairs]{};
    TWavTmpPeakPair Right[WavTmpPeakPairs]{};
};

// Indexed by block number; an empty entry is a block never summarised.
using TWavTmpPeakList = std::vector<std::unique_ptr<TWavTmpPeaksBlock>>;

// x * 32767, halves to even, limited to -32767 .. 32767; NaN counts as silence.
int16_t QuantizePeak(float x) noexcept;

void BuildPeakBlock(const TStereoSample* aFrames, TWavTmpPeaksBlock& aRecord, bool aBothChannels) noexcept;
void BuildPeakPyramid(TWavTmpPeaksBlock& aRecord, bool aBothChannels) noexcept;
void MergePeakPairs(const TWavTmpPeakPair* aSource, int aCount, TWavTmpPeakPair* aTarget) noexcept;

TWavTmpPeakList NewPeakList();
void ClearPeakList(TWavTmpPeakList& aList, bool aReserve);
void TruncatePeakList(TWavTmpPeakList& aList, int64_t aLastIndex);
