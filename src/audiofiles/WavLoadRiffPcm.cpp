#include "audiofiles/WavLoadRiffPcm.h"

namespace {

// The conversions of the sample store, inlined for the per-sample loop; each gives the same
// float: the 8- and 16-bit scales are powers of two, the wider ones go through a double. Mask
// holds the valid bits at the top of a 32-bit value, so the bits below them are cleared in every
// container.
template <int Bytes>
float Sample(const uint8_t* p, uint32_t mask)
{
    if constexpr (Bytes == 1)
        return float(int(p[0] & (mask >> 24)) - 128) * 0.0078125f;
    else if constexpr (Bytes == 2)
        return float(int16_t(uint16_t(p[0] | p[1] << 8) & (mask >> 16))) * (1.0f / 32768.0f);
    else if constexpr (Bytes == 3)
        return float(int32_t((uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) & mask) *
                     (1.0 / 2147483647.0));
    else
        return float(
            int32_t((uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24) & mask) *
            (1.0 / 2147483647.0));
}

template <int Bytes, bool Stereo>
void Convert(const uint8_t* data, int64_t count, int stride, uint32_t mask, TStereoSample* frames)
{
    for (int64_t i = 0; i < count; ++i, data += stride) {
        const float left = Sample<Bytes>(data, mask);
        frames[i] = {left, Stereo ? Sample<Bytes>(data + Bytes, mask) : left};
    }
}

template <int Bytes>
TWavLoadRiffReadBlocks::TConverter For(bool stereo)
{
    return stereo ? &Convert<Bytes, true> : &Convert<Bytes, false>;
}

}   // namespace

std::unique_ptr<TWavLoad> TWavLoadRiffPCM::Clone() { return CloneAs<TWavLoadRiffPCM>(); }

TWavLoadRiffReadBlocks::TConverter TWavLoadRiffPCM::Accept()
{
    if (FFormatType != WaveFormatPcm && SubFormat() != WaveFormatPcm) {
        RefuseKind("holds no integer PCM");
        return nullptr;
    }
    const int bits = WaveFormat().BitsPerSample;   // the container of narrower valid bits
    if (bits < 1 || bits > 32) {
        Fail("has PCM samples of " + std::to_string(bits) + " bits");
        return nullptr;
    }
    const int container = (bits + 7) / 8;
    if (FBlockAlign < container * Channels()) {
        Fail("has a block size too small for its channels and sample width");
        return nullptr;
    }
    switch (container) {
    case 1:
        return For<1>(FStereo);
    case 2:
        return For<2>(FStereo);
    case 3:
        return For<3>(FStereo);
    default:
        return For<4>(FStereo);
    }
}
