#include "audiofiles/WavSaveRiffPcm.h"

#include <algorithm>

namespace {

template <int Bytes>
void Put(uint8_t* out, int32_t v)
{
    out[0] = uint8_t(v);
    if constexpr (Bytes > 1)
        out[1] = uint8_t(v >> 8);
    if constexpr (Bytes > 2)
        out[2] = uint8_t(v >> 16);
    if constexpr (Bytes > 3)
        out[3] = uint8_t(v >> 24);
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

} // namespace

TWavSaveRiffPcm::TWavSaveRiffPcm() : outBuffer(size_t(OutBufferSize)) { FFormatType = 1; }

bool TWavSaveRiffPcm::Open(const std::string& FileName)
{
    FFormatType = 1;
    FFloat = false;
    containerBytes = std::clamp((FBitsPerSample + 7) / 8, 1, 4);
    // The samples fill their container (the quantisers work at its width), and that is what the
    // header says: readers take widths between whole bytes in different ways, or not at all.
    FBitsPerSample = containerBytes * 8;
    FBlockAlign = containerBytes * (FStereo ? 2 : 1);
    FSamplesPerBlock = 1;
    outLength = 0;
    return TWavSaveRiff::Open(FileName);
}

template <int Bytes>
void TWavSaveRiffPcm::Encode(const TStereoSample* frames, int64_t count, uint8_t* out)
{
    const bool stereo = FStereo;
    if (Dither()) {
        TWavQuantizer& left = Quantizer(0);
        TWavQuantizer& right = Quantizer(1);
        for (int64_t i = 0; i < count; ++i) {
            Put<Bytes>(out, left.Quantize(frames[i].Left));
            out += Bytes;
            if (stereo) {
                Put<Bytes>(out, right.Quantize(frames[i].Right));
                out += Bytes;
            }
        }
        return;
    }
    for (int64_t i = 0; i < count; ++i) {
        Put<Bytes>(out, Plain<Bytes>(frames[i].Left));
        out += Bytes;
        if (stereo) {
            Put<Bytes>(out, Plain<Bytes>(frames[i].Right));
            out += Bytes;
        }
    }
}

bool TWavSaveRiffPcm::WriteSamples(const TStereoSample* Buffer, int64_t Count)
{
    if (!IsOpen())
        return false;
    while (Count > 0) {
        if (outLength + FBlockAlign > OutBufferSize && !FlushBlock())
            return false;
        const int64_t n = std::min(Count, (OutBufferSize - outLength) / FBlockAlign);
        uint8_t* out = outBuffer.data() + outLength;
        switch (containerBytes) {
        case 1: Encode<1>(Buffer, n, out); break;
        case 2: Encode<2>(Buffer, n, out); break;
        case 3: Encode<3>(Buffer, n, out); break;
        default: Encode<4>(Buffer, n, out); break;
        }
        outLength += n * FBlockAlign;
        FNumSamples += n;
        Buffer += n;
        Count -= n;
    }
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
