/*
 * Checks the conversions between float samples and 8, 16, 24 and 32-bit integers, singly, in runs
 * and as whole stereo frames. One table of inputs and expected integers drives the single
 * conversions, and its inputs return in the run test, where the single conversions serve as the
 * reference. The frame tests look at byte counts as well as values, since these calls take a limit
 * in bytes and return how many frames or bytes they handled. The last test folds frames to mono
 * and back within one buffer.
 */
#include "dsp/StereoSample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

const float NaN = std::numeric_limits<float>::quiet_NaN();
const float Inf = std::numeric_limits<float>::infinity();

// One float input with the integer expected at each width. Byte is unsigned with silence at 128,
// the others are signed around 0; int64_t holds all four ranges without conversion trouble.
struct TToIntCase {
    const char* Name;
    float X;
    int64_t Byte, SmallInt, Int24, Int;
};

// Each row runs through all four widths: full scale, clipping, halves to even, NaN, infinities.
const TToIntCase ToIntCases[] = {
    {"PlusOne", 1.0f, 255, 32767, 8388607, 2147483647},
    {"MinusOne", -1.0f, 0, -32768, -8388608, -2147483648LL},
    {"Zero", 0.0f, 128, 0, 0, 0},
    {"Half", 0.5f, 192, 16384, 4194304, 1073741824},
    {"Two", 2.0f, 255, 32767, 8388607, 2147483647},
    {"MinusThree", -3.0f, 0, -32768, -8388608, -2147483648LL},
    {"NaN", NaN, 128, 0, 0, 0},
    {"PlusInfinity", Inf, 255, 32767, 8388607, 2147483647},
    {"MinusInfinity", -Inf, 0, -32768, -8388608, -2147483648LL},
    {"HalfStepRoundsToEven", 0.5f / 32768, 128, 0, 128, 32768},
    {"OneAndHalfStepRoundsToEven", 1.5f / 32768, 128, 2, 384, 98304},
    {"ByteHalfStep", 0.5f / 128, 128, 128, 32768, 8388608},
    {"ByteOneAndHalfStep", 1.5f / 128, 130, 384, 98304, 25165824},
};

class ToInt : public testing::TestWithParam<TToIntCase> {};

TEST_P(ToInt, EveryWidth)
{
    const TToIntCase& c = GetParam();
    EXPECT_EQ(SampleToByte(c.X), c.Byte);
    EXPECT_EQ(SampleToSmallInt(c.X), c.SmallInt);
    EXPECT_EQ(SampleToInt24(c.X), c.Int24);
    EXPECT_EQ(SampleToInt(c.X), c.Int);
}

// The row's Name becomes part of the test name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(StereoSample, ToInt, testing::ValuesIn(ToIntCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(StereoSample, IntegerToFloat)
{
    // Bytes map as (x - 128) / 128, so 255 gives 127 / 128 = 0.9921875 and full positive scale is
    // not reached.
    EXPECT_EQ(ByteToSample(0), -1.0f);
    EXPECT_EQ(ByteToSample(128), 0.0f);
    EXPECT_EQ(ByteToSample(255), 0.9921875f);
    EXPECT_EQ(SmallIntToSample(-32768), -1.0f);
    EXPECT_EQ(SmallIntToSample(16384), 0.5f);
    EXPECT_EQ(IntToSample(2147483647), 1.0f);
    EXPECT_EQ(IntToSample(0), 0.0f);
    // 24-bit goes through the 32-bit path: divided by 2147483647 / 256, not by 2^23.
    EXPECT_EQ(Int24ToSample(0x7FFFFF), float(0x7FFFFF00 / 2147483647.0));
    // Bit 23 is the sign: 0x800000 is the most negative value and 0xFFFFFF is -1, which the 32-bit
    // path sees as -256.
    EXPECT_EQ(Int24ToSample(0x800000), float(-2147483648.0 / 2147483647.0));
    EXPECT_EQ(Int24ToSample(0xFFFFFF), float(-256 / 2147483647.0));
    // Only the low three bytes count.
    EXPECT_EQ(Int24ToSample(0x12000001), Int24ToSample(0x000001));
}

TEST(StereoSample, RoundTripsEveryWidthExactly)
{
    for (int x = 0; x < 256; ++x)
        EXPECT_EQ(SampleToByte(ByteToSample(uint8_t(x))), x);
    for (int x = -32768; x < 32768; ++x)
        ASSERT_EQ(SampleToSmallInt(SmallIntToSample(int16_t(x))), x);
    // The mask turns a negative x into its raw 24-bit pattern, -1 into 0xFFFFFF, and the round
    // trip has to bring the sign back.
    for (int x : {-8388608, -8388607, -1, 0, 1, 4194304, 8388606, 8388607})
        EXPECT_EQ(SampleToInt24(Int24ToSample(x & 0xFFFFFF)), x);
}

// The run conversions give what the single ones give, in the vector lanes and in the tail alike:
// the table's values, the steps around the clipping bounds and the halves between whole steps.
TEST(StereoSample, RunConversionsMatchTheSingleOnes)
{
    std::vector<float> values;
    for (const TToIntCase& c : ToIntCases)
        values.push_back(c.X);
    // These are counts of 16-bit steps, turned into samples by the division below: 2.5 is a tie
    // that goes to 2, 3.5 one that goes to 4.
    for (const float step : {32766.5f, 32767.0f, 32767.49f, 32767.5f, 32768.0f, 32768.5f, 2.5f, 3.5f, 1e-30f})
        for (const float sign : {1.0f, -1.0f})
            values.push_back(sign * step / 32768);
    values.push_back(std::numeric_limits<float>::denorm_min());
    // Each value once at every lane, and a count that leaves a tail.
    for (size_t shift = 0; shift < 4; ++shift) {
        // The shift puts 0 to 3 filler samples in front of the 32 values, giving lengths of 32 to
        // 35 and so tails of 0 to 3 behind the groups of four.
        std::vector<float> in(shift, 0.25f);
        in.insert(in.end(), values.begin(), values.end());
        std::vector<uint8_t> pcm(in.size() * 2);
        SamplesToPcm16(in.data(), in.size(), pcm.data());
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_EQ(int16_t(pcm[2 * i] | pcm[2 * i + 1] << 8), SampleToSmallInt(in[i])) << "value " << in[i];
        // The same values as stereo frames into 16-bit stereo PCM, the last sample cut to its low
        // byte by the room given.
        std::vector<TStereoSample> frames(in.size() / 2);
        // Left and Right lie next to each other, so frame k takes values 2k and 2k + 1. With an
        // odd count the halved frame count leaves the last value out.
        std::memcpy(frames.data(), in.data(), frames.size() * sizeof(TStereoSample));
        std::vector<uint8_t> framePcm(frames.size() * 4, 0xAA);
        const auto room = int64_t(framePcm.size()) - 1;
        ASSERT_EQ(StereoSamplesToPcm(frames.data(), int64_t(frames.size()), 16, 2, framePcm.data(), room), room);
        for (size_t i = 0; i + 1 < framePcm.size(); ++i)
            ASSERT_EQ(framePcm[i], pcm[i]) << "byte " << i;
        // The last sample's high byte had no room, so the fill pattern must still be there.
        EXPECT_EQ(framePcm.back(), 0xAA);
    }

    std::vector<int16_t> ints;
    for (int x = -32768; x < 32767; ++x)   // 65535 values: a tail of three
        ints.push_back(int16_t(x));
    // The second scale is not a power of two, so its products get rounded; exact equality then
    // requires the same float multiplication in the lanes and in the tail.
    for (const float scale : {1.0f / 32768, 0.7f / 32768}) {
        std::vector<float> floats(ints.size());
        SmallIntsToFloats(ints.data(), ints.size(), scale, floats.data());
        for (size_t i = 0; i < ints.size(); ++i)
            ASSERT_EQ(floats[i], float(ints[i]) * scale) << ints[i];
    }
}

TEST(StereoSample, PcmToFramesTakesFirstTwoOfSixChannels)
{
    std::vector<int16_t> pcm = {100, 200, 1, 2, 3, 4, -300, -400, 5, 6, 7, 8};
    TStereoSample frames[2] = {};
    // Six 16-bit channels make 12 bytes a frame, so 24 bytes hold two frames; channels three to
    // six are skipped.
    EXPECT_EQ(PcmToStereoSamples(pcm.data(), 24, 16, 6, frames), 2);
    EXPECT_EQ(frames[0].Left, SmallIntToSample(100));
    EXPECT_EQ(frames[0].Right, SmallIntToSample(200));
    EXPECT_EQ(frames[1].Left, SmallIntToSample(-300));
    EXPECT_EQ(frames[1].Right, SmallIntToSample(-400));
}

TEST(StereoSample, PcmToFramesWidths)
{
    const uint8_t bytes[] = {0x00, 0xFF, 0x80, 0x01, 0x02, 0x03};
    TStereoSample frames[6] = {};
    // 12 bits round down to 8: unsigned bytes, mono gives both sides the same value.
    EXPECT_EQ(PcmToStereoSamples(bytes, 6, 12, 1, frames), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(frames[i].Left, ByteToSample(bytes[i]));
        EXPECT_EQ(frames[i].Right, frames[i].Left);
    }
    // 24-bit little-endian: 0x0300FF80... frame 0 = bytes 0..2 = 0x80FF00, frame 1 = 0x030201.
    EXPECT_EQ(PcmToStereoSamples(bytes, 6, 24, 1, frames), 2);
    EXPECT_EQ(frames[0].Left, Int24ToSample(0x80FF00));
    EXPECT_EQ(frames[1].Left, Int24ToSample(0x030201));
    // The lowest int is written as a subtraction because 2147483648 alone does not fit an int.
    const int32_t ints[] = {2147483647, -2147483647 - 1};
    EXPECT_EQ(PcmToStereoSamples(ints, 8, 32, 2, frames), 1);
    EXPECT_EQ(frames[0].Left, 1.0f);
    EXPECT_EQ(frames[0].Right, IntToSample(-2147483647 - 1));
}

TEST(StereoSample, PcmToFramesRefusesWhatItCannotRead)
{
    const uint8_t bytes[16] = {};
    TStereoSample frames[16];
    // Following the rounding down to whole bytes, 4 bits leave no byte at all, while 40 bits would
    // need five, more than the widest format of four.
    EXPECT_EQ(PcmToStereoSamples(bytes, 16, 4, 2, frames), 0);
    EXPECT_EQ(PcmToStereoSamples(bytes, 16, 40, 2, frames), 0);
    EXPECT_EQ(PcmToStereoSamples(bytes, 16, 16, 0, frames), 0);
    EXPECT_EQ(PcmToStereoSamples(bytes, 16, 16, -2, frames), 0);
    EXPECT_EQ(PcmToStereoSamples(bytes, 3, 16, 2, frames), 0);   // less than one frame
}

TEST(StereoSample, FramesToPcmStopsAtMaxBytes)
{
    const TStereoSample frames[3] = {{0.5f, -0.5f}, {1.0f, -1.0f}, {0.25f, 0.25f}};
    int16_t out[6] = {7, 7, 7, 7, 7, 7};
    // Six bytes hold three 16-bit samples, so the writing ends in the middle of the second frame,
    // after its Left.
    EXPECT_EQ(StereoSamplesToPcm(frames, 3, 16, 2, out, 6), 6);
    EXPECT_EQ(out[0], 16384);
    EXPECT_EQ(out[1], -16384);
    EXPECT_EQ(out[2], 32767);
    EXPECT_EQ(out[3], 7);   // untouched

    // A sample that does not fit whole gets only its low bytes; nothing lands past MaxBytes.
    uint8_t bytes[8];
    std::memset(bytes, 0xAA, sizeof bytes);
    EXPECT_EQ(StereoSamplesToPcm(frames, 3, 24, 2, bytes, 5), 5);
    // The first sample fills bytes 0 to 2; bytes 3 and 4 take the low two bytes of the first
    // frame's Right, whose high byte is dropped.
    EXPECT_EQ(bytes[3], uint8_t(SampleToInt24(-0.5f)));
    EXPECT_EQ(bytes[4], uint8_t(SampleToInt24(-0.5f) >> 8));
    EXPECT_EQ(bytes[5], 0xAA);
}

TEST(StereoSample, FramesToPcmChannelsAndWidths)
{
    const TStereoSample frames[2] = {{1.0f, -1.0f}, {0.0f, 0.5f}};
    uint8_t bytes[32] = {};
    EXPECT_EQ(StereoSamplesToPcm(frames, 2, 8, 1, bytes, 32), 2);   // mono: only Left
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes[1], 128);
    // Six channels are asked for but two are written: 2 frames * 2 channels * 4 bytes = 16.
    EXPECT_EQ(StereoSamplesToPcm(frames, 2, 32, 6, bytes, 32), 16);   // above two: two
    int32_t ints[4];
    std::memcpy(ints, bytes, 16);
    EXPECT_EQ(ints[0], 2147483647);
    EXPECT_EQ(ints[1], -2147483647 - 1);
    EXPECT_EQ(StereoSamplesToPcm(frames, 2, 16, 0, bytes, 32), 0);
    EXPECT_EQ(StereoSamplesToPcm(frames, 0, 16, 2, bytes, 32), 0);
    EXPECT_EQ(StereoSamplesToPcm(frames, 2, 7, 2, bytes, 32), 0);
    EXPECT_EQ(StereoSamplesToPcm(frames, 2, 16, 2, bytes, 0), 0);
}

TEST(StereoSample, MonoAndStereoInPlace)
{
    std::vector<TStereoSample> frames = {{1, 0}, {0.5f, 0.25f}, {-1, -0.5f}, {0, 0}};
    // Averages each frame and packs the results at the front of the same buffer: (0.5 + 0.25) / 2
    // = 0.375 lands in the second float, which was the first frame's Right.
    StereoToMono(frames.data(), 4);
    const float* values = &frames[0].Left;
    EXPECT_EQ(values[0], 0.5f);
    EXPECT_EQ(values[1], 0.375f);
    EXPECT_EQ(values[2], -0.75f);
    EXPECT_EQ(values[3], 0.0f);
    // Widening in place must not overwrite values still to be read: frame 0 fills floats 0 and 1,
    // and float 1 holds the mono value meant for frame 1.
    MonoToStereo(frames.data(), 4);
    EXPECT_EQ(frames[0].Left, 0.5f);
    EXPECT_EQ(frames[0].Right, 0.5f);
    EXPECT_EQ(frames[2].Left, -0.75f);
    EXPECT_EQ(frames[2].Right, -0.75f);
    EXPECT_EQ(frames[3].Right, 0.0f);
}

}   // namespace
