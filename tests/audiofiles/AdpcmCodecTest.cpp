/*
 * Checks the ADPCM codec on three levels: single 4-bit codes with their running state, whole
 * 1024-byte blocks, and the size of the data for a number of frames. The code tests watch the
 * predicted sample and the step index as they go from call to call. The block tests encode noise,
 * then walk the raw nibbles with AdpcmDecodeNibble, so that the byte layout is checked apart from
 * the block decoder. The noise comes from fixed seeds, which makes a failure repeatable.
 */
#include "audiofiles/AdpcmCodec.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// The amplitude must not pass 32767, or the cast to 16 bits would change the values.
std::vector<int16_t> Noise16(size_t aCount, uint32_t aSeed, int aAmplitude = 20000)
{
    std::mt19937 rng(aSeed);
    std::uniform_int_distribution<int> d(-aAmplitude, aAmplitude);
    std::vector<int16_t> v(aCount);
    for (int16_t& x : v)
        x = int16_t(d(rng));
    return v;
}

// Compares the whole table, because a changed entry could go unnoticed elsewhere: encoder and
// decoder would still agree with each other.
TEST(AdpcmCodec, StepTableIsPinned)
{
    const std::array<int32_t, AdpcmStepCount> expected{
        1,    2,    3,    4,    5,    6,    8,    9,    10,   11,   12,   13,   14,   16,   17,   18,
        19,   20,   22,   23,   24,   25,   27,   28,   29,   31,   32,   34,   35,   37,   38,   40,
        42,   43,   45,   47,   49,   51,   53,   55,   57,   59,   62,   64,   67,   69,   72,   75,
        78,   81,   85,   88,   92,   96,   100,  104,  109,  114,  119,  124,  130,  136,  143,  150,
        157,  165,  173,  182,  192,  202,  212,  224,  236,  249,  263,  278,  294,  311,  329,  348,
        369,  391,  415,  440,  468,  497,  528,  561,  597,  636,  677,  721,  768,  819,  873,  931,
        993,  1060, 1132, 1209, 1291, 1380, 1475, 1576, 1685, 1803, 1928, 2063, 2207, 2363, 2529, 2707,
        2899, 3105, 3325, 3562, 3816, 4088, 4381, 4695, 5032, 5393, 5781, 6197, 6644, 7124, 7639, 8191};
    EXPECT_EQ(AdpcmStepTable(), expected);
}

TEST(AdpcmCodec, ConstantInputSettlesOnTheInput)
{
    TAdpcmState s{60, 1000};
    for (int i = 0; i < 200; ++i) {
        // Read before the call, which moves the index on. At index 60 the step is 130, so the
        // first prediction may be off by at most 130 / 2 + 1 = 66.
        const int step = AdpcmStepTable()[size_t(s.Index)];
        AdpcmEncodeNibble(1000, s);
        EXPECT_LE(std::abs(s.Predicted - 1000), step / 2 + 1) << "sample " << i;
    }
    EXPECT_EQ(s.Index, 0);
    EXPECT_EQ(s.Predicted, 1000);   // at step 1 the half step truncates to 0
}

TEST(AdpcmCodec, FullScaleStepSaturatesWithoutWrapping)
{
    // The worst jump: the smallest step against a distance of 65535. The step has to grow fast
    // enough to arrive within 30 codes, and once there the prediction must hold at the limit.
    TAdpcmState s{0, -32768};
    int reached = -1;
    for (int i = 0; i < 100; ++i) {
        AdpcmEncodeNibble(32767, s);
        ASSERT_GE(s.Predicted, -32768);
        if (reached < 0 && s.Predicted == 32767)
            reached = i;
        if (reached >= 0) {
            ASSERT_EQ(s.Predicted, 32767) << "sample " << i;
        }
    }
    EXPECT_GE(reached, 0);
    EXPECT_LT(reached, 30);
}

TEST(AdpcmCodec, DecoderFollowsTheEncoder)
{
    const std::vector<int16_t> x = Noise16(5000, 7);
    TAdpcmState enc{0, 0}, dec{0, 0};
    for (int16_t v : x) {
        const uint8_t code = AdpcmEncodeNibble(v, enc);
        ASSERT_LT(code, 16);
        // The decoder sees nothing but the code, so equal predictions and indices after each
        // sample prove that the two states cannot drift apart over this input.
        ASSERT_EQ(AdpcmDecodeNibble(code, dec), enc.Predicted);
        ASSERT_EQ(dec.Index, enc.Index);
    }
}

TEST(AdpcmCodec, MonoBlockLayout)
{
    const std::vector<int16_t> x = Noise16(AdpcmMonoFrames, 3);
    std::array<uint8_t, AdpcmBlockBytes> block{};
    // The caller puts the starting step index into the block before encoding; the encoder reads it
    // there and leaves it unchanged.
    block[0] = 17;
    const int last = AdpcmEncodeMonoBlock(std::span<const int16_t, AdpcmMonoFrames>(x.data(), AdpcmMonoFrames), block);
    EXPECT_EQ(block[0], 17);
    EXPECT_EQ(int16_t(block[1] | block[2] << 8), x[0]);
    EXPECT_EQ(block[1023] >> 4, 0);   // the unused high nibble

    // The final index is the decoder's state after the last code.
    TAdpcmState s{17, x[0]};
    // The first sample sits whole in the header, so codes start with sample 1 in the low nibble of
    // byte 3; sample 2 takes its high nibble. Sample 2041, the last, lands in the low nibble of
    // byte 3 + 2040 / 2 = 1023.
    for (int i = 1; i < AdpcmMonoFrames; ++i)
        AdpcmDecodeNibble(
            uint8_t((i - 1) % 2 == 0 ? block[size_t(3 + (i - 1) / 2)] & 15 : block[size_t(3 + (i - 1) / 2)] >> 4), s);
    EXPECT_EQ(last, s.Index);

    std::array<int16_t, AdpcmMonoFrames> a{}, b{};
    ASSERT_TRUE(AdpcmDecodeMonoBlock(block, a));
    EXPECT_EQ(a[0], x[0]);
    block[1023] ^= 0x05;   // the last sample comes from the low nibble of the last byte
    ASSERT_TRUE(AdpcmDecodeMonoBlock(block, b));
    // Only the last sample may differ; a change in an earlier one would mean the nibbles are read
    // in another order.
    EXPECT_TRUE(std::equal(a.begin(), a.end() - 1, b.begin()));
    EXPECT_NE(a.back(), b.back());

    std::vector<float> ref(x.begin(), x.end()), got(a.begin(), a.end());
    EXPECT_GT(SnrDb(ref, got), 10.0);   // white noise at two thirds of full scale
}

TEST(AdpcmCodec, StereoBlockLayout)
{
    const std::vector<int16_t> x = Noise16(2 * AdpcmStereoFrames, 5);
    std::array<uint8_t, AdpcmBlockBytes> block{};
    block[0] = 3;
    block[1] = 90;
    const int last = AdpcmEncodeStereoBlock(std::span<const int16_t, 2 * AdpcmStereoFrames>(x.data(), x.size()), block);
    EXPECT_EQ(block[0], 3);
    EXPECT_EQ(block[1], 90);
    EXPECT_EQ(int16_t(block[2] | block[3] << 8), x[0]);
    EXPECT_EQ(int16_t(block[4] | block[5] << 8), x[1]);
    TAdpcmState l{3, x[0]}, r{90, x[1]};
    // After six header bytes each frame takes one byte, left in the low nibble and right in the
    // high one: frame 1 is byte 6, frame 1018 is byte 1023.
    for (int f = 1; f < AdpcmStereoFrames; ++f) {
        AdpcmDecodeNibble(block[size_t(5 + f)] & 15, l);
        AdpcmDecodeNibble(block[size_t(5 + f)] >> 4, r);
    }
    // Both final indices come back in one int, left in the low byte: 3 and 90 would give 3 + 90 *
    // 256 = 23043.
    EXPECT_EQ(last, l.Index | r.Index << 8);
    std::array<int16_t, 2 * AdpcmStereoFrames> y{};
    ASSERT_TRUE(AdpcmDecodeStereoBlock(block, y));
    EXPECT_EQ(y[2 * AdpcmStereoFrames - 2], l.Predicted);
    EXPECT_EQ(y[2 * AdpcmStereoFrames - 1], r.Predicted);
}

TEST(AdpcmCodec, StepIndexOutsideTheTableIsRefused)
{
    std::array<uint8_t, AdpcmBlockBytes> block{};
    std::array<int16_t, AdpcmMonoFrames> mono{};
    std::array<int16_t, 2 * AdpcmStereoFrames> stereo{};
    block[0] = 128;
    EXPECT_FALSE(AdpcmDecodeMonoBlock(block, mono));
    EXPECT_FALSE(AdpcmDecodeStereoBlock(block, stereo));
    block[0] = 127;
    // Byte 1 is the right channel's step index in a stereo block but part of the first sample in a
    // mono one, so 255 is refused only for stereo.
    block[1] = 255;
    EXPECT_TRUE(AdpcmDecodeMonoBlock(block, mono));
    EXPECT_FALSE(AdpcmDecodeStereoBlock(block, stereo));
}

TEST(AdpcmCodec, DataSizeCountsStartedBlocks)
{
    struct Row {
        int64_t Frames;
        bool Stereo;
        int64_t Bytes;
    };
    // A block holds 1019 stereo or 2042 mono frames, and one frame more starts another. Two
    // billion stereo frames fill 1962708 blocks and leave 548 over, hence 1962709. A negative
    // count gives 0.
    for (const Row& r :
         {Row{0, true, 0}, Row{1, true, 1024}, Row{1019, true, 1024}, Row{1020, true, 2048}, Row{2042, false, 1024},
          Row{2043, false, 2048}, Row{-5, false, 0}, Row{2'000'000'000, true, 1024 * 1'962'709}})
        EXPECT_EQ(AdpcmDataSize(r.Frames, r.Stereo), r.Bytes) << r.Frames << (r.Stereo ? " stereo" : " mono");
}

}   // namespace
