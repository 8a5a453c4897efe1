/*
 * Writes a 44-byte WAVE header and then the frames straight from memory.
 */
#include "support/FloatWav.h"

#include <cstdint>
#include <fstream>

bool WriteStereoFloatWav(const std::string& aFile, int aRate, std::span<const TStereoSample> aFrames)
{
    const uint32_t dataBytes = uint32_t(aFrames.size_bytes());
    std::ofstream out(aFile, std::ios::binary);
    const auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The bytes after this field: 4 for WAVE, 24 for the format chunk, 8 for the data chunk's
    // header, then the samples.
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(3);   // IEEE float
    u16(2);
    u32(uint32_t(aRate));
    // Bytes per second, at 8 bytes a frame: 44100 Hz gives 352800.
    u32(uint32_t(aRate) * 8);
    u16(8);
    u16(32);
    out.write("data", 4);
    u32(dataBytes);
    // Frames are left then right floats, as the file wants them.
    out.write(reinterpret_cast<const char*>(aFrames.data()), std::streamsize(dataBytes));
    return bool(out);
}
