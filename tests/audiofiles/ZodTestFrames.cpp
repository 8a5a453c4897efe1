/*
 * Codes one whole frame into memory. The head is written first with a length of zero, the steps
 * follow channel by channel, and the length is patched in once the size is known. Successive
 * frames must go through the same pair of transforms, in playing order.
 */
#include "ZodTestFrames.h"

#include "audiofiles/zod/ZodDecoder.h"
#include "audiofiles/zod/ZodFrame.h"

#include "ZodTestStream.h"

#include <gtest/gtest.h>

// The head, then for each step the forward transform of its channel and all 32 bands.
std::vector<uint8_t> FullRateFrame(const std::vector<float>& aSamples, bool aStereo, int aSteps,
                                   std::array<TZodTransform, 2>& aTransforms)
{
    std::vector<uint8_t> bytes(ZodMaxFrameBytes);
    TZodBitStream s = ZodStreamOn(bytes);
    for (const uint8_t m : ZodFrameMagic)
        s.WriteBits(m, 8);
    s.WriteBits(0, 16);
    s.WriteBits(TZodFrameFlags{aSteps, 512, false, true, aStereo, 44100}.Pack(), 16);
    TZodDecoder bands;
    size_t t = 0;
    for (int step = 0; step < aSteps; ++step) {
        // Stereo steps alternate between the channels, so t moves on only after the right one:
        // four steps use channels 0, 1, 0, 1 over two blocks of samples.
        const int c = aStereo && step % 2 == 1;
        TZodTransform& transform = aTransforms[size_t(c)];
        transform.SetInterleaved(aStereo);
        EXPECT_TRUE(transform.ForwardTransform(std::span(aSamples).subspan(t * (aStereo ? 2 : 1))));
        bands.SetSpectrum(transform.Coefficients());
        s.WriteBits(TZodSubBand::Bands - 1, TZodDecoder::CountBits);
        for (int b = 0; b < TZodSubBand::Bands; ++b) {
            bands.Band(b).Analyse();
            bands.Band(b).WriteBand(s);
        }
        if (!aStereo || c == 1)
            t += TZodTransform::StepSize;
    }
    s.ByteAlign();
    const size_t size = s.Position() / 8;
    // The length leaves out the head and is stored low byte first: 300 gives 44, then 1.
    bytes[4] = uint8_t(size - ZodFrameHeadBytes);
    bytes[5] = uint8_t((size - ZodFrameHeadBytes) >> 8);
    EXPECT_FALSE(s.Overrun());
    bytes.resize(size);
    return bytes;
}
