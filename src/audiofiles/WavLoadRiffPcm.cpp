#include "audiofiles/WavLoadRiffPcm.h"

namespace {

// The conversions of the sample store, inlined for the per-sample loop; each gives the same
// float: the 8- and 16-bit scales are powers of two, the wider ones go through a double. Mask
// holds the valid bits at the top of a 32-bit value, so the bits below them are cleared in every
// container.
template <int Bytes>
float PcmSample(const uint8_t* p, uint32_t aMask)
{
    if constexpr (Bytes == 1)
        return float(int(p[0] & (aMask >> 24)) - 128) * 0.0078125f;
    else if constexpr (Bytes == 2)
        return float(int16_t(uint16_t(p[0] | p[1] << 8) & (aMask >> 16))) * (1.0f / 32768.0f);
    else if constexpr (Bytes == 3)
        return float(int32_t((uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) & aMask) *
                     (1.0 / 2147483647.0));
    else
        return float(
            int32_t((uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24) & aMask) *
            (1.0 / 2147483647.0));
}

template <int Bytes, bool Stereo>
void ConvertPcm(const uint8_t* aData, int64_t aCount, int aStride, uint32_t aMask, TStereoSample* aFrames)
{
    for (int64_t i = 0; i < aCount; ++i, aData += aStride) {
        const float left = PcmSample<Bytes>(aData, aMask);
        aFrames[i] = {left, Stereo ? PcmSample<Bytes>(aData + Bytes, aMask) : left};
    }
}

template <int Bytes>
TWavLoadRiffReadBlocks::TConverter For(bool aStereo)
{
    return aStereo ? &ConvertPcm<Bytes, true> : &ConvertPcm<Bytes, false>;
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
