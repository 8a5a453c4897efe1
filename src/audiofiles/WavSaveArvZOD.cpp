#include "audiofiles/WavSaveArvZOD.h"

#include <algorithm>

namespace {

// The frame buffer holds any frame the encoder writes.
constexpr size_t OutBytes = 65536;
static_assert(OutBytes >= size_t(ZodMaxEncodedFrameBytes));

// Above this rate every sub-band is coded; below, kbps / 16 + 14 of them.
constexpr int AllBandsAboveKbps = 288;

}   // namespace

TWavSaveArvZOD::TWavSaveArvZOD() : out(OutBytes)
{
    FFormatType = ArvFormatZod;
    FFrequency = 44100;
    SetkBitrate(192);
}

void TWavSaveArvZOD::SetkBitrate(int aValue)
{
    encoder.Setkbps(aValue);
    const int kbps = encoder.kbps();
    encoder.SetNumSubBands(kbps > AllBandsAboveKbps ? TZodSubBand::Bands : kbps / 16 + 14);
}

bool TWavSaveArvZOD::Open(const std::string& aFileName)
{
    Close();
    FFormatType = ArvFormatZod;
    // A rate the frames cannot name would be decoded at 8,000 Hz.
    if (TZodFrameFlags::RateCode(FFrequency) == 0 && FFrequency != ZodFrameRates[0])
        return Fail("a ZOD file holds sample rates of 8,000, 11,025, 16,000, 22,050, 32,000, 44,100 or 48,000 Hz, "
                    "not " +
                    std::to_string(FFrequency) + " Hz; resample it first or save it in another format");
    FBitsPerSample = 16;
    FBlockAlign = 1;
    FSamplesPerBlock = 1;
    SetBufferCapacity(FStereo ? StereoFramesPerZodFrame : MonoFramesPerZodFrame);
    zodFrames = 0;
    if (!TWavSaveArv::Open(aFileName))
        return false;
    encoder.SetStereo(FStereo);
    encoder.SetFrequency(FFrequency);
    // Frames of a low sample rate hold less than a high constant rate pads them to.
    if (!encoder.VBR() && !encoder.FullRate())
        encoder.Setkbps(std::min(encoder.kbps(), TZodFrameEncoder::MaxConstantKbps(FFrequency, FStereo)));
    encoder.SetNumSubBands(ZodSubBandsForLowpass(FFrequency, lowpassFilter));
    encoder.SetStepsPerFrame(ZodMaxStepsPerFrame);
    encoder.Reset();
    return true;
}

bool TWavSaveArvZOD::FlushBlock()
{
    if (filled == 0)
        return true;
    // The rest of the frame's steps code silence.
    std::fill(pending.begin() + filled, pending.end(), TStereoSample{0.0f, 0.0f});
    filled = 0;
    const int64_t frames = BufferCapacity();
    if (!FStereo)
        StereoToMono(pending.data(), frames);
    const std::span<const float> values(reinterpret_cast<const float*>(pending.data()),
                                        size_t(frames * (FStereo ? 2 : 1)));
    const int size = encoder.EncodeFrame(values, out);
    if (size == 0)
        return Fail("cannot code a ZOD frame");
    if (WriteBytes(out.data(), size) != size)
        return false;
    ++zodFrames;
    return true;
}
