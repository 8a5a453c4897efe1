#pragma once
// The head of a ZOD frame: the magic, the 16-bit count of the bytes that follow the first six,
// and the flags word that says how the steps behind it were coded.
#include <array>
#include <cstdint>

inline constexpr std::array<uint8_t, 4> ZodFrameMagic = {85, 65, 67, 49};
inline constexpr int ZodFrameHeadBytes = 6;   // magic and byte count; N bytes follow
inline constexpr int ZodMaxFrameBytes = ZodFrameHeadBytes + 0xFFFF;
inline constexpr int ZodMaxStepsPerFrame = 16;

// The sample rates a frame can name; any other rate is written as the first.
inline constexpr std::array<int32_t, 8> ZodFrameRates = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 96000};

struct TZodFrameFlags {
    int StepsPerFrame = ZodMaxStepsPerFrame;   // even, 2..16
    int kbps = 256;                            // multiple of 16, 16..512
    bool VBR = false;
    bool FullRate = false;
    bool Stereo = false;
    int32_t Frequency = 44100;

    uint16_t Pack() const noexcept;
    static TZodFrameFlags Unpack(uint16_t aWord) noexcept;
    // The rate's code, 0 for a rate not in the table.
    static int RateCode(int32_t aFrequency) noexcept;
};
