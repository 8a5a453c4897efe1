#include "dsp/StereoSample.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The product is taken as a 32-bit float on purpose: that rounding decides +1.0 -> 2^31 - 1.
double ScaledClamped(float x, float scale, double lo, double hi) noexcept
{
    const float product = x * scale;
    if (std::isnan(product))
        return 0.0;
    return std::clamp(static_cast<double>(product), lo, hi);
}

int32_t ReadSample(const uint8_t* p, int bytes) noexcept
{
    switch (bytes) {
    case 1:
        return p[0];
    case 2:
        return static_cast<int16_t>(p[0] | (p[1] << 8));
    case 3:
        return static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
    default:
        return static_cast<int32_t>(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                                    (uint32_t(p[3]) << 24));
    }
}

float ToSample(int32_t raw, int bytes) noexcept
{
    switch (bytes) {
    case 1:
        return ByteToSample(static_cast<uint8_t>(raw));
    case 2:
        return SmallIntToSample(static_cast<int16_t>(raw));
    case 3:
        return Int24ToSample(raw);
    default:
        return IntToSample(raw);
    }
}

uint32_t FromSample(float x, int bytes) noexcept
{
    switch (bytes) {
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
void ReadFrames(const uint8_t* src, int64_t frames, int channels, TStereoSample* dst) noexcept
{
    const int64_t stride = int64_t(Bytes) * channels;
    for (int64_t i = 0; i < frames; ++i, src += stride) {
        const float left = ToSample(ReadSample(src, Bytes), Bytes);
        dst[i].Left = left;
        dst[i].Right = channels >= 2 ? ToSample(ReadSample(src + Bytes, Bytes), Bytes) : left;
    }
}

}   // namespace

float ByteToSample(uint8_t x) noexcept { return static_cast<float>((int(x) - 128) * 0.0078125); }
float SmallIntToSample(int16_t x) noexcept { return static_cast<float>(x / 32768.0); }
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

int64_t PcmToStereoSamples(const void* Data, int64_t ByteCount, int Bits, int Channels, TStereoSample* Frames) noexcept
{
    const int bytes = Bits / 8;
    if (bytes < 1 || bytes > 4 || Channels < 1 || ByteCount <= 0)
        return 0;
    const int64_t frames = ByteCount / (int64_t(bytes) * Channels);
    const auto* src = static_cast<const uint8_t*>(Data);
    switch (bytes) {
    case 1:
        ReadFrames<1>(src, frames, Channels, Frames);
        break;
    case 2:
        ReadFrames<2>(src, frames, Channels, Frames);
        break;
    case 3:
        ReadFrames<3>(src, frames, Channels, Frames);
        break;
    default:
        ReadFrames<4>(src, frames, Channels, Frames);
        break;
    }
    return frames;
}

int64_t StereoSamplesToPcm(const TStereoSample* Frames, int64_t FrameCount, int Bits, int Channels, void* Dest,
                           int64_t MaxBytes) noexcept
{
    const int bytes = Bits / 8;
    if (FrameCount < 1 || Channels < 1 || bytes < 1 || bytes > 4 || MaxBytes <= 0)
        return 0;
    const int channels = std::min(Channels, 2);
    auto* out = static_cast<uint8_t*>(Dest);
    int64_t written = 0;
    for (int64_t i = 0; i < FrameCount; ++i) {
        for (int c = 0; c < channels; ++c) {
            const uint32_t value = FromSample(c == 0 ? Frames[i].Left : Frames[i].Right, bytes);
            // A last sample that does not fit whole gets only its low bytes: nothing past MaxBytes.
            const int64_t take = std::min<int64_t>(bytes, MaxBytes - written);
            for (int64_t b = 0; b < take; ++b)
                out[written + b] = static_cast<uint8_t>(value >> (8 * b));
            written += take;
            if (written >= MaxBytes)
                return written;
        }
    }
    return written;
}

void StereoToMono(TStereoSample* Frames, int64_t Count) noexcept
{
    auto* values = reinterpret_cast<float*>(Frames);
    for (int64_t i = 0; i < Count; ++i) {
        const TStereoSample f = Frames[i];
        values[i] = (f.Left + f.Right) * 0.5f;
    }
}

void MonoToStereo(TStereoSample* Buffer, int64_t Count) noexcept
{
    const auto* values = reinterpret_cast<const float*>(Buffer);
    for (int64_t i = Count - 1; i >= 0; --i) {
        const float v = values[i];
        Buffer[i] = {v, v};
    }
}
