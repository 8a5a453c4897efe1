#pragma once
// The WAVE format tags the program knows by name; files and devices share them.
#include <cstdint>

inline constexpr uint16_t WaveFormatPcm = 0x0001;
inline constexpr uint16_t WaveFormatAdpcm = 0x0002;
inline constexpr uint16_t WaveFormatIeeeFloat = 0x0003;
inline constexpr uint16_t WaveFormatALaw = 0x0006;
inline constexpr uint16_t WaveFormatMuLaw = 0x0007;
inline constexpr uint16_t WaveFormatImaAdpcm = 0x0011;
inline constexpr uint16_t WaveFormatGsm610 = 0x0031;
inline constexpr uint16_t WaveFormatExtensible = 0xFFFE;
