/*
 * Checks the frame decoder against frames made by the FullRateFrame helper, and the packing of the
 * 16-bit flag word in the frame head. Tones are coded frame by frame through transforms that live
 * as long as the stream, decoded in the same order by one decoder, and compared with the input
 * after the codec's delay is taken out. The last test separates two failures: a refused frame
 * returns 0 and leaves the output alone, while a corrupt one returns the full length, filled with
 * silence.
 */
#include "audiofiles/zod/ZodFrameDecoder.h"

#include "ZodTestFrames.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int ZodFrameDecoderStep = TZodTransform::StepSize;
// Counted per channel: output sample n belongs to input sample n minus this delay.
constexpr int ZodFrameDecoderDelay = TZodTransform::Delay;

TEST(ZodFrameFlags, PackAndUnpackEveryField)
{
    struct TCase {
        TZodFrameFlags Flags;
        uint16_t Word;
    };
    // The word holds steps / 2 - 1 from bit 0, kbps / 16 - 1 from bit 3, the three flags in bits 8
    // to 10 in the order listed, and the rate's code from bit 11. For the first row that is 7 + 88
    // + 1024 + 10240 = 11359.
    const TCase cases[] = {
        {{16, 192, false, false, true, 44100}, uint16_t(7 | 11 << 3 | 1 << 10 | 5 << 11)},
        {{2, 16, true, false, false, 8000}, uint16_t(0 | 0 << 3 | 1 << 8)},
        {{8, 512, false, true, true, 96000}, uint16_t(3 | 31 << 3 | 1 << 9 | 1 << 10 | 7 << 11)},
        {{4, 64, false, false, false, 11025}, uint16_t(1 | 3 << 3 | 1 << 11)},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(c.Flags.Pack(), c.Word);
        const TZodFrameFlags f = TZodFrameFlags::Unpack(c.Word);
        EXPECT_EQ(f.StepsPerFrame, c.Flags.StepsPerFrame);
        EXPECT_EQ(f.kbps, c.Flags.kbps);
        EXPECT_EQ(f.VBR, c.Flags.VBR);
        EXPECT_EQ(f.FullRate, c.Flags.FullRate);
        EXPECT_EQ(f.Stereo, c.Flags.Stereo);
        EXPECT_EQ(f.Frequency, c.Flags.Frequency);
    }
    // A rate the table lacks is written as 8,000 Hz.
    EXPECT_EQ(TZodFrameFlags{.Frequency = 12345}.Pack() >> 11, 0);
    for (size_t i = 0; i < ZodFrameRates.size(); ++i)
        EXPECT_EQ(TZodFrameFlags::RateCode(ZodFrameRates[i]), int(i));
}

TEST(ZodFrameDecoder, DecodesFramesInOrderToTheInput64SamplesLate)
{
    for (const bool stereo : {false, true}) {
        const int channels = stereo ? 2 : 1;
        // A frame's 16 steps are shared between the channels, so stereo gets 8 steps each and half
        // as many samples per channel as mono.
        const int perFrame = 16 / channels * ZodFrameDecoderStep;
        // A tone on the left, another (or nothing) on the right, three frames long.
        const std::vector<float> left = Sine(3 * perFrame, 440, 44100, 0.1);
        const std::vector<float> right = Sine(3 * perFrame, 1000, 44100, 0.05);
        std::vector<float> input(size_t(3 * perFrame * channels));
        for (int n = 0; n < 3 * perFrame; ++n) {
            input[size_t(n * channels)] = left[size_t(n)];
            if (stereo)
                input[size_t(n * 2 + 1)] = right[size_t(n)];
        }
        // One transform per channel, kept outside the frame loop because the signal runs on across
        // frame borders. Fresh ones for each frame would break the tone there.
        std::array<TZodTransform, 2> coder{TZodTransform(0), TZodTransform(1)};
        TZodFrameDecoder decoder;
        int leftSteps = 0;
        // Counts a call just when the callback is handed this very decoder. Three frames give 48
        // calls in mono and 24 in stereo.
        decoder.SetSpectrumCallback(0, [&](TZodFrameDecoder& d, auto) { leftSteps += &d == &decoder; });
        std::vector<float> output(input.size());
        for (int f = 0; f < 3; ++f) {
            const size_t at = size_t(f * perFrame * channels);
            const std::vector<uint8_t> frame =
                FullRateFrame({input.begin() + long(at), input.end()}, stereo, 16, coder);
            ASSERT_EQ(decoder.DecodeFrame(frame, std::span(output).subspan(at)), perFrame);
            EXPECT_FALSE(decoder.Corrupt());
            EXPECT_EQ(decoder.Stereo(), stereo);
            EXPECT_EQ(decoder.StepsPerFrame(), 16);
            EXPECT_TRUE(decoder.FullRate());
        }
        EXPECT_EQ(leftSteps, 3 * 16 / channels);
        for (int c = 0; c < channels; ++c) {
            std::vector<float> expected, actual;
            // Both lists start where the first input sample emerges. The 64 samples of delay are
            // about 0.64 of a period at 440 Hz, so without the shift the SNR would compare tones
            // out of phase.
            for (int n = ZodFrameDecoderDelay; n < 3 * perFrame; ++n) {
                expected.push_back(input[size_t((n - ZodFrameDecoderDelay) * channels + c)]);
                actual.push_back(output[size_t(n * channels + c)]);
            }
            EXPECT_GT(SnrDb(expected, actual), 25) << "stereo " << stereo << " channel " << c;
        }
        // Before the delayed input arrives there is only the coding noise.
        for (int n = 0; n < ZodFrameDecoderDelay * channels; ++n)
            EXPECT_NEAR(output[size_t(n)], 0.0f, 2e-3f);
    }
}

TEST(ZodFrameDecoder, RefusesWhatIsNotAFrameAndSilencesACorruptOne)
{
    std::array<TZodTransform, 2> coder{TZodTransform(0), TZodTransform(1)};
    const std::vector<float> tone = Sine(16 * ZodFrameDecoderStep, 440, 44100, 0.1);
    const std::vector<uint8_t> good = FullRateFrame(tone, false, 16, coder);
    TZodFrameDecoder decoder;
    // The 7.0 filling makes a stray write visible after a refusal, and leftover samples visible
    // after the silenced frame.
    std::vector<float> out(TZodFrameDecoder::MaxFrameValues, 7.0f);

    std::vector<uint8_t> wrongMagic = good;
    wrongMagic[3] = '2';
    EXPECT_EQ(decoder.DecodeFrame(wrongMagic, out), 0);
    EXPECT_EQ(decoder.DecodeFrame(std::span(good).first(5), out), 0);
    // The room is one value short of a mono frame, and the decoder refuses instead of writing a
    // part.
    EXPECT_EQ(decoder.DecodeFrame(good, std::span(out).first(16 * ZodFrameDecoderStep - 1)), 0);
    EXPECT_EQ(out[0], 7.0f) << "a refused frame writes nothing";

    // Cut off in the middle of its steps: the whole frame's length of silence.
    EXPECT_EQ(decoder.DecodeFrame(std::span(good).first(good.size() / 2), out), 16 * ZodFrameDecoderStep);
    EXPECT_TRUE(decoder.Corrupt());
    EXPECT_EQ(MaxAbsDiff(out, std::vector<float>(out.size())), 0.0);

    // The next whole frame decodes again.
    ASSERT_EQ(decoder.DecodeFrame(good, out), 16 * ZodFrameDecoderStep);
    EXPECT_FALSE(decoder.Corrupt());
    // The first four steps are left out, since the output starts with the codec's delay and not
    // with the tone.
    EXPECT_GT(SineSnrDb(std::span(out).subspan(4 * ZodFrameDecoderStep), 440, 44100), 25);
}

}   // namespace
