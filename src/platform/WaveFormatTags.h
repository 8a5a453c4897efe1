#pragma once
// The WAVE format tags the program knows by name; files and devices share them.
#include <array>
#include <cstdint>

inline constexpr uint16_t WaveFormatPcm = 0x0001;
inline constexpr uint16_t WaveFormatAdpcm = 0x0002;
inline constexpr uint16_t WaveFormatIeeeFloat = 0x0003;
inline constexpr uint16_t WaveFormatALaw = 0x0006;
inline constexpr uint16_t WaveFormatMuLaw = 0x0007;
inline constexpr uint16_t WaveFormatImaAdpcm = 0x0011;
inline constexpr uint16_t WaveFormatGsm610 = 0x0031;
inline constexpr uint16_t WaveFormatExtensible = 0xFFFE;

// The sub-format GUID of an extensible record for a plain format tag, as a file stores it:
// {tag}-0000-0010-8000-00AA00389B71 (tag 1 PCM, tag 3 IEEE float).
constexpr std::array<uint8_t, 16> ExtensibleSubFormatGuid(uint16_t aTag)
{
    return {
        uint8_t(aTag), uint8_t(aTag >> 8), 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B,
        0x71};
}
