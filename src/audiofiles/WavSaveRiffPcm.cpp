#include "audiofiles/WavSaveRiffPcm.h"

#include "dsp/StereoSample.h"

#include <algorithm>
#include <bit>
#include <cmath>

static_assert(std::endian::native == std::endian::little, "16-bit samples are written as they lie in memory");

namespace {

template <int Bytes>
void Put(uint8_t* aOut, int32_t v)
{
    aOut[0] = uint8_t(v);
    if constexpr (Bytes > 1)
        aOut[1] = uint8_t(v >> 8);
    if constexpr (Bytes > 2)
        aOut[2] = uint8_t(v >> 16);
    if constexpr (Bytes > 3)
        aOut[3] = uint8_t(v >> 24);
}

// The clipping conversions of the sample store, inlined for the per-sample loop: the product
// taken as a 32-bit float, clamped, rounded half to even (adding and taking away 1.5 * 2^52 rounds
// a double to an integer in the current rounding mode); NaN gives silence.
template <int Bytes>
int32_t Plain(float x)
{
    constexpr float Scale = Bytes == 1 ? 128.0f : Bytes == 2 ? 32768.0f : Bytes == 3 ? 8388608.0f : 2147483647.0f;
    constexpr double Low = Bytes == 1 ? -128.0 : Bytes == 2 ? -32768.0 : Bytes == 3 ? -8388608.0 : -2147483648.0;
    constexpr double High = Bytes == 1 ? 127.0 : Bytes == 2 ? 32767.0 : Bytes == 3 ? 8388607.0 : 2147483647.0;
    constexpr double Round = 6755399441055744.0;
    const float product = x * Scale;
    double v = product == product ? double(product) : 0.0;
    v = v < Low ? Low : v > High ? High : v;
    const auto q = int32_t(int64_t((v + Round) - Round));
    return Bytes == 1 ? q + 128 : q;
}

}   // namespace

TWavSaveRiffPcm::TWavSaveRiffPcm() : outBuffer(size_t(OutBufferSize)) { FFormatType = 1; }

bool TWavSaveRiffPcm::Open(const std::string& aFileName)
{
    FFormatType = 1;
    FFloat = false;
    // Widths between whole bytes stand at the top of the next larger container; the header then
    // carries them as the valid bits of an extensible record.
    FBitsPerSample = std::clamp(FBitsPerSample, 8, 32);
    containerBytes = (FBitsPerSample + 7) / 8;
    FBlockAlign = containerBytes * (FStereo ? 2 : 1);
    FSamplesPerBlock = 1;
    outLength = 0;
    return TWavSaveRiff::Open(aFileName);
}

template <int Bytes>
void TWavSaveRiffPcm::Encode(const TStereoSample* aFrames, int64_t aCount, uint8_t* aOut)
{
    // A sample narrower than its container is rounded (or dithered) at its own width, by scaling
    // it down by the bits it lacks, and moved to the top: the bits below it stay 0, so that every
    // reader, masking the valid bits or not, reads the same value.
    const int shift = Bytes * 8 - FBitsPerSample;
    const float scale = std::ldexp(1.0f, -shift);
    const int32_t highest = shift > 0 ? (int32_t(1) << (FBitsPerSample - 1)) - 1 : 0;
    const bool dither = Dither();
    const bool stereo = FStereo;
    if (Bytes == 2 && shift == 0 && !dither && stereo) {
        // Left and right lie in the frames as the file takes them: the samples go in whole runs.
        SamplesToPcm16(reinterpret_cast<const float*>(aFrames), size_t(aCount) * 2, aOut);
        return;
    }
    auto encode = [&](float x, TWavQuantizer& q) {
        const float scaled = x * scale;
        const int32_t v = dither ? q.Quantize(scaled) : Plain<Bytes>(scaled);
        return shift > 0 ? std::clamp(v, -highest - 1, highest) * (int32_t(1) << shift) : v;
    };
    TWavQuantizer& left = Quantizer(0);
    TWavQuantizer& right = Quantizer(1);
    for (int64_t i = 0; i < aCount; ++i) {
        Put<Bytes>(aOut, encode(aFrames[i].Left, left));
        aOut += Bytes;
        if (stereo) {
            Put<Bytes>(aOut, encode(aFrames[i].Right, right));
            aOut += Bytes;
        }
    }
}

bool TWavSaveRiffPcm::WriteSamples(const TStereoSample* aBuffer, int64_t aCount)
{
    if (!IsOpen())
        return false;
    while (aCount > 0) {
        if (outLength + FBlockAlign > OutBufferSize && !FlushBlock())
            return false;
        const int64_t n = std::min(aCount, (OutBufferSize - outLength) / FBlockAlign);
        uint8_t* out = outBuffer.data() + outLength;
        switch (containerBytes) {
        case 1:
            Encode<1>(aBuffer, n, out);
            break;
        case 2:
            Encode<2>(aBuffer, n, out);
            break;
        case 3:
            Encode<3>(aBuffer, n, out);
            break;
        default:
            Encode<4>(aBuffer, n, out);
            break;
        }
        outLength += n * FBlockAlign;
        FNumSamples += n;
        aBuffer += n;
        aCount -= n;
    }
    return true;
}

bool TWavSaveRiffPcm::WritePcm16(std::span<const int16_t> aSamples)
{
    // Straight into the file's buffer, behind what waits encoded.
    if (!TakesPcm16() || aSamples.size() % 2 != 0 || !FlushBlock())
        return false;
    if (!WriteData(aSamples.data(), int64_t(aSamples.size_bytes())))
        return false;
    FNumSamples += int64_t(aSamples.size() / 2);
    return true;
}

bool TWavSaveRiffPcm::FlushBlock()
{
    if (outLength == 0)
        return true;
    const bool ok = WriteData(outBuffer.data(), outLength);
    if (!ok) {
        // What did not reach the file does not count as written.
        FNumSamples -= outLength / FBlockAlign;
    }
    outLength = 0;
    return ok;
}
