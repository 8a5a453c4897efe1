/*
 * Supplies what is special to float samples: Accept tests the parsed header and picks a
 * conversion, which the shared uncompressed loader then calls on runs of raw frames.
 */
#include "audiofiles/WavLoadRiffFloat.h"

#include <bit>
#include <cstring>

namespace {

// NaN and infinity become silence here, where they enter the program: one of them would
// otherwise poison every filter and resampler state it passes through.
float FloatSample(const uint8_t* p)
{
    constexpr uint32_t Exponent = 0x7F800000;
    // Putting the bytes together by shifts reads little-endian data at any address, whatever the
    // alignment.
    const uint32_t bits = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return (bits & Exponent) == Exponent ? 0.0f : std::bit_cast<float>(bits);
}

// The unnamed parameter is the valid-bits mask, which the shared converter signature demands and
// floats have no use for.
template <bool Stereo>
void ConvertFloat(const uint8_t* aData, int64_t aCount, int aStride, uint32_t, TStereoSample* aFrames)
{
    for (int64_t i = 0; i < aCount; ++i, aData += aStride) {
        const float left = FloatSample(aData);
        aFrames[i] = {left, Stereo ? FloatSample(aData + 4) : left};
    }
}

}   // namespace

std::unique_ptr<TWavLoad> TWavLoadRiffFloat::Clone() { return CloneAs<TWavLoadRiffFloat>(); }

TWavLoadRiffReadBlocks::TConverter TWavLoadRiffFloat::Accept()
{
    if (FFormatType != WaveFormatIeeeFloat && SubFormat() != WaveFormatIeeeFloat) {
        RefuseKind("holds no float samples");
        return nullptr;
    }
    const int bits = WaveFormat().BitsPerSample;
    if (bits != 32) {
        Fail("has float samples of " + std::to_string(bits) + " bits; only 32-bit floats are read");
        return nullptr;
    }
    // The converters read 4 bytes per channel without a check of their own; a stereo frame below 8
    // bytes would let the last one read beyond its block.
    if (FBlockAlign < 4 * Channels()) {
        Fail("has a block size too small for its channels");
        return nullptr;
    }
    FFloat = true;
    return FStereo ? &ConvertFloat<true> : &ConvertFloat<false>;
}
