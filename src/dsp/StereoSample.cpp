/*
 * Converts audio between packed stereo float frames and integer PCM of one to four bytes a sample,
 * and folds or spreads frames in place. Incoming bytes are assembled into a raw integer, which the
 * converter for that width turns into a float. Outgoing floats are scaled, clamped and rounded,
 * then stored low byte first until the frames or the byte budget run out. Vector loops take bulk
 * 16-bit data and leave remainders to scalar loops that must give identical results.
 */
#include "dsp/StereoSample.h"

#include "dsp/VectorLanes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

using V4I = int32_t __attribute__((vector_size(16)));
using V4S = int16_t __attribute__((vector_size(8)));

// The product is taken as a 32-bit float on purpose: that rounding decides +1.0 -> 2^31 - 1.
double ScaledClamped(float x, float aScale, double lo, double hi) noexcept
{
    const float product = x * aScale;
    // std::clamp would let a NaN through, and rounding NaN to an integer has no defined value;
    // infinities simply land on a bound.
    if (std::isnan(product))
        return 0.0;
    return std::clamp(static_cast<double>(product), lo, hi);
}

int32_t ReadSample(const uint8_t* p, int aBytes) noexcept
{
    switch (aBytes) {
    case 1:
        return p[0];
    case 2:
        return static_cast<int16_t>(p[0] | (p[1] << 8));
    // The top byte stays zero, so a negative 24-bit value is not yet negative: FF FF FF gives
    // 16777215, which the shift in Int24ToSample turns into -256.
    case 3:
        return static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
    default:
        return static_cast<int32_t>(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                                    (uint32_t(p[3]) << 24));
    }
}

float ToSample(int32_t aRaw, int aBytes) noexcept
{
    switch (aBytes) {
    case 1:
        return ByteToSample(static_cast<uint8_t>(aRaw));
    case 2:
        return SmallIntToSample(static_cast<int16_t>(aRaw));
    case 3:
        return Int24ToSample(aRaw);
    default:
        return IntToSample(aRaw);
    }
}

// The code sits in the low aBytes bytes; negative 24-bit values also carry sign bits above them,
// which the byte-wise writer drops.
uint32_t FromSample(float x, int aBytes) noexcept
{
    switch (aBytes) {
    case 1:
        return SampleToByte(x);
    case 2:
        return static_cast<uint16_t>(SampleToSmallInt(x));
    case 3:
        return static_cast<uint32_t>(SampleToInt24(x));
    default:
        return static_cast<uint32_t>(SampleToInt(x));
    }
}

template <int Bytes>
void ReadFrames(const uint8_t* aSrc, int64_t aFrames, int aChannels, TStereoSample* aDst) noexcept
{
    const int64_t stride = int64_t(Bytes) * aChannels;
    for (int64_t i = 0; i < aFrames; ++i, aSrc += stride) {
        const float left = ToSample(ReadSample(aSrc, Bytes), Bytes);
        aDst[i].Left = left;
        aDst[i].Right = aChannels >= 2 ? ToSample(ReadSample(aSrc + Bytes, Bytes), Bytes) : left;
    }
}

}   // namespace

float ByteToSample(uint8_t x) noexcept { return static_cast<float>((int(x) - 128) * 0.0078125); }
float SmallIntToSample(int16_t x) noexcept { return static_cast<float>(x / 32768.0); }
// Dividing by 2^31 - 1 maps the largest value to 1.0, while the smallest falls just past -1 and
// rounds to -1.0f.
float IntToSample(int32_t x) noexcept { return static_cast<float>(x * (1.0 / 2147483647.0)); }

float Int24ToSample(int32_t x) noexcept
{
    // The shift drops the top byte and brings the 24-bit sign into bit 31.
    return IntToSample(static_cast<int32_t>(static_cast<uint32_t>(x) << 8));
}

uint8_t SampleToByte(float x) noexcept
{
    const float product = x * 128.0f;
    if (std::isnan(product))
        return 128;
    // 1.0 scales to 128, clamps to 127 and is stored as 255; -1.0 is stored as 0.
    return static_cast<uint8_t>(std::lrint(std::clamp(static_cast<double>(product), -128.0, 127.0) + 128.0));
}

int16_t SampleToSmallInt(float x) noexcept
{
    return static_cast<int16_t>(std::lrint(ScaledClamped(x, 32768.0f, -32768.0, 32767.0)));
}

int32_t SampleToInt24(float x) noexcept
{
    return static_cast<int32_t>(std::lrint(ScaledClamped(x, 8388608.0f, -8388608.0, 8388607.0)));
}

int32_t SampleToInt(float x) noexcept
{
    return static_cast<int32_t>(std::llrint(ScaledClamped(x, 2147483647.0f, -2147483648.0, 2147483647.0)));
}

void SmallIntsToFloats(const int16_t* aIn, size_t aCount, float aScale, float* aOut) noexcept
{
    size_t i = 0;
    for (; i + 4 <= aCount; i += 4) {
        V4S in;
        std::memcpy(&in, aIn + i, sizeof in);
        const V4 out = __builtin_convertvector(in, V4) * aScale;
        std::memcpy(aOut + i, &out, sizeof out);
    }
    for (; i < aCount; ++i)
        aOut[i] = float(aIn[i]) * aScale;
}

void SamplesToPcm16(const float* aIn, size_t aCount, uint8_t* aOut) noexcept
{
    size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // In float, as SampleToSmallInt does in double: the product is a float either way and
        // the bounds are whole numbers. Below 2^22, adding and taking away 1.5 * 2^23 rounds a
        // float to the nearest whole number, halves to even, as lrint does in the default
        // rounding mode, which the program keeps.
        constexpr float Round = 12582912.0f;
        for (; i + 4 <= aCount; i += 4) {
            V4 x;
            std::memcpy(&x, aIn + i, sizeof x);
            V4 v = x * 32768.0f;
            // A NaN lane is unequal to itself and becomes 0 here; both comparisons of the clamp
            // below would let it pass.
            v = v == v ? v : V4{};
            v = v < -32768.0f ? V4{} - 32768.0f : v;
            v = v > 32767.0f ? V4{} + 32767.0f : v;
            // From 2^23 to 2^24 floats are spaced 1 apart, so 2.5 becomes 12582914 and then 2,
            // while 3.5 becomes 12582916 and then 4. A build that lets the compiler reorder float
            // arithmetic could cancel the pair.
            v = (v + Round) - Round;
            const V4S out = __builtin_convertvector(__builtin_convertvector(v, V4I), V4S);
            std::memcpy(aOut + 2 * i, &out, sizeof out);
        }
    }
    // Takes the last zero to three samples, or all of them on a big-endian machine.
    for (; i < aCount; ++i) {
        const auto v = uint16_t(SampleToSmallInt(aIn[i]));
        aOut[2 * i] = uint8_t(v);
        aOut[2 * i + 1] = uint8_t(v >> 8);
    }
}

int64_t PcmToStereoSamples(const void* aData, int64_t aByteCount, int aBits, int aChannels,
                           TStereoSample* aFrames) noexcept
{
    const int bytes = aBits / 8;
    if (bytes < 1 || bytes > 4 || aChannels < 1 || aByteCount <= 0)
        return 0;
    // The division drops a trailing partial frame: 20 bytes of 24-bit stereo are 3 frames, and 2
    // bytes stay unread. aFrames must have room for that many.
    const int64_t frames = aByteCount / (int64_t(bytes) * aChannels);
    const auto* src = static_cast<const uint8_t*>(aData);
    switch (bytes) {
    case 1:
        ReadFrames<1>(src, frames, aChannels, aFrames);
        break;
    case 2:
        ReadFrames<2>(src, frames, aChannels, aFrames);
        break;
    case 3:
        ReadFrames<3>(src, frames, aChannels, aFrames);
        break;
    default:
        ReadFrames<4>(src, frames, aChannels, aFrames);
        break;
    }
    return frames;
}

int64_t StereoSamplesToPcm(const TStereoSample* aFrames, int64_t aFrameCount, int aBits, int aChannels, void* aDest,
                           int64_t aMaxBytes) noexcept
{
    const int bytes = aBits / 8;
    if (aFrameCount < 1 || aChannels < 1 || bytes < 1 || bytes > 4 || aMaxBytes <= 0)
        return 0;
    const int channels = std::min(aChannels, 2);
    auto* out = static_cast<uint8_t*>(aDest);
    // 16-bit stereo, what playback writes most, goes four samples a step; frames are packed, so
    // their samples lie in the order the device takes them.
    const int64_t whole = bytes == 2 && channels == 2 ? std::min(aFrameCount, aMaxBytes / 4) : 0;
    // With 3 frames and 10 bytes of room, whole is 2; the loop below then writes the third frame's
    // left sample and stops at 10.
    SamplesToPcm16(reinterpret_cast<const float*>(aFrames), size_t(whole) * 2, out);
    int64_t written = whole * 4;
    for (int64_t i = whole; i < aFrameCount; ++i) {
        for (int c = 0; c < channels; ++c) {
            const uint32_t value = FromSample(c == 0 ? aFrames[i].Left : aFrames[i].Right, bytes);
            // A last sample that does not fit whole gets only its low bytes: nothing past MaxBytes.
            const int64_t take = std::min<int64_t>(bytes, aMaxBytes - written);
            for (int64_t b = 0; b < take; ++b)
                out[written + b] = static_cast<uint8_t>(value >> (8 * b));
            written += take;
            if (written >= aMaxBytes)
                return written;
        }
    }
    return written;
}

void StereoToMono(TStereoSample* aFrames, int64_t aCount) noexcept
{
    auto* values = reinterpret_cast<float*>(aFrames);
    for (int64_t i = 0; i < aCount; ++i) {
        // Float i lies no later than frame i, so writing forward touches only frames already read;
        // the local copy covers frame 0, whose left value its own result replaces.
        const TStereoSample f = aFrames[i];
        values[i] = (f.Left + f.Right) * 0.5f;
    }
}

void MonoToStereo(TStereoSample* aBuffer, int64_t aCount) noexcept
{
    const auto* values = reinterpret_cast<const float*>(aBuffer);
    // Runs backward because frame i covers floats 2i and 2i + 1: going forward, frame 0 would
    // overwrite float 1 before it was read.
    for (int64_t i = aCount - 1; i >= 0; --i) {
        const float v = values[i];
        aBuffer[i] = {v, v};
    }
}
