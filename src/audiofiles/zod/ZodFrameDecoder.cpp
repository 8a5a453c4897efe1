#include "audiofiles/zod/ZodFrameDecoder.h"

#include <algorithm>

int TZodFrameDecoder::DecodeFrame(std::span<const uint8_t> aData, std::span<float> aOut)
{
    // The stream only reads, but it is shared with the encoder side, which writes.
    stream.SetBuffer({const_cast<uint8_t*>(aData.data()), aData.size()});
    for (const uint8_t m : ZodFrameMagic)
        if (stream.ReadBits(8) != m || stream.Overrun())
            return 0;
    stream.ReadBits(16);   // the byte count; the caller sized Data by it
    const TZodFrameFlags read = TZodFrameFlags::Unpack(uint16_t(stream.ReadBits(16)));
    const int channels = read.Stereo ? 2 : 1;
    const int frames = read.StepsPerFrame / channels * TZodTransform::StepSize;
    if (stream.Overrun() || aOut.size() < size_t(frames * channels))
        return 0;
    flags = read;
    decoder.SetFrequency(flags.Frequency);
    for (TZodTransform& t : transforms)
        t.SetInterleaved(flags.Stereo);

    corrupt = false;
    int t = 0;
    for (int s = 0; s < flags.StepsPerFrame; ++s) {
        const int c = flags.Stereo && s % 2 == 1 ? 1 : 0;
        TZodTransform& transform = transforms[size_t(c)];
        decoder.SetSpectrum(transform.Coefficients());
        corrupt = !decoder.CodeStep(stream);
        if (corrupt)
            break;
        if (callbacks[size_t(c)])
            callbacks[size_t(c)](*this, transform.Coefficients());
        transform.InverseTransform(aOut.subspan(size_t(t * channels)));
        if (!flags.Stereo || c == 1)
            t += TZodTransform::StepSize;
    }
    // The encoder pads a frame behind its steps with zero bytes: anything else there means the
    // steps were not read from the bytes that were written (a run of 0xFF reads as silent steps).
    const size_t used = (stream.Position() + 7) / 8;
    corrupt = corrupt || stream.Overrun() ||
              std::any_of(aData.begin() + std::ptrdiff_t(std::min(used, aData.size())), aData.end(),
                          [](uint8_t aByte) { return aByte != 0; });
    if (corrupt) {
        // Half-decoded audio and the overlap it leaves would be noise; the next frame starts clean.
        std::fill_n(aOut.begin(), frames * channels, 0.0f);
        Reset();
    }
    return frames;
}

void TZodFrameDecoder::Reset() noexcept
{
    for (TZodTransform& t : transforms)
        t.Reset();
}
