#pragma once
// The program's own 4-bit adaptive delta code: 128 logarithmic steps, a nibble per sample, and
// independent blocks of 1,024 bytes (2,042 mono samples or 1,019 stereo frames, the first one
// stored as it is).
#include <array>
#include <cstdint>
#include <span>

inline constexpr int AdpcmStepCount = 128;
inline constexpr int AdpcmBlockBytes = 1024;
inline constexpr int AdpcmMonoFrames = 2042;
inline constexpr int AdpcmStereoFrames = 1019;

// step[i] = i + 8064^(i/127), rounded; built once.
const std::array<int32_t, AdpcmStepCount>& AdpcmStepTable() noexcept;
// The change of the step index for the code magnitudes 0..7.
inline constexpr std::array<int8_t, 8> AdpcmIndexTable{-3, -2, -1, 1, 2, 3, 5, 8};

// One channel's coder state: step index 0..127 and the predicted sample.
struct TAdpcmState {
    int Index = 0;
    int Predicted = 0;
};

// The code of one 16-bit sample (bit 3 the sign, bits 0-2 the magnitude); updates State.
uint8_t AdpcmEncodeNibble(int aSample, TAdpcmState& aState) noexcept;
// The 16-bit sample of one code; updates State.
int16_t AdpcmDecodeNibble(uint8_t aCode, TAdpcmState& aState) noexcept;

// Codes a block whose byte 0 holds the start step index; returns the final index.
int AdpcmEncodeMonoBlock(std::span<const int16_t, AdpcmMonoFrames> aSamples,
                         std::span<uint8_t, AdpcmBlockBytes> aBlock) noexcept;
// False, with the samples untouched, when the block's step index is outside the table.
bool AdpcmDecodeMonoBlock(std::span<const uint8_t, AdpcmBlockBytes> aBlock,
                          std::span<int16_t, AdpcmMonoFrames> aSamples) noexcept;
// Interleaved frames; bytes 0 and 1 hold the start indices; returns left | right << 8.
int AdpcmEncodeStereoBlock(std::span<const int16_t, 2 * AdpcmStereoFrames> aFrames,
                           std::span<uint8_t, AdpcmBlockBytes> aBlock) noexcept;
bool AdpcmDecodeStereoBlock(std::span<const uint8_t, AdpcmBlockBytes> aBlock,
                            std::span<int16_t, 2 * AdpcmStereoFrames> aFrames) noexcept;

// The payload bytes of Frames frames: 1,024 for every started block.
int64_t AdpcmDataSize(int64_t aFrames, bool aStereo) noexcept;
