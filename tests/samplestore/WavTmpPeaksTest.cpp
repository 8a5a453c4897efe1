/*
 * Checks the min/max peak pyramid that sums up one block of 65536 stereo frames. Samples are
 * quantised to 16 bits, the finest level holds the extremes of runs of 256 frames, and coarser
 * levels merge neighbouring pairs until index 0 covers the whole block. Level L starts at index
 * 2^L - 1, so the finest level fills 255..510 and pair i is merged from pairs 2i + 1 and 2i + 2.
 * The last test covers the list that owns such blocks.
 */
#include "samplestore/WavTmpPeaks.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

bool PairIs(const TWavTmpPeakPair& p, int aMin, int aMax) { return p.Min == aMin && p.Max == aMax; }

TEST(WavTmpPeaks, Quantisation)
{
    // The scale is 32767 on both sides, so -32768 does not occur. Values beyond full scale,
    // infinity included, are clamped, and NaN counts as silence. Half steps go to the even
    // neighbour: 0.5 gives 0, but 1.5 gives 2.
    const struct {
        float X;
        int Q;
    } cases[] = {
        {0.0f, 0},
        {1.0f, 32767},
        {-1.0f, -32767},
        {1.5f, 32767},
        {-3.0f, -32767},
        {0.5f / 32767, 0},
        {1.5f / 32767, 2},
        {-1.5f / 32767, -2},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 32767},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuantizePeak(c.X), c.Q) << c.X;
}

class PeakBlock : public testing::Test {
protected:
    std::vector<TStereoSample> frames = std::vector<TStereoSample>(65536, TStereoSample{0, 0});
    TWavTmpPeaksBlock record;
};

TEST_F(PeakBlock, SilenceGivesZeroEverywhere)
{
    record.State = 7;
    BuildPeakBlock(frames.data(), record, true);
    for (int i = 0; i < WavTmpPeakPairs; ++i) {
        ASSERT_TRUE(PairIs(record.Left[i], 0, 0));
        ASSERT_TRUE(PairIs(record.Right[i], 0, 0));
    }
    EXPECT_EQ(record.State, 7);   // builders leave the state alone
}

TEST_F(PeakBlock, FullScalePairClimbsToTheTop)
{
    // Frames 10 and 200 share the first run of 256, so both extremes meet in pair 255. The parent
    // of pair i is (i - 1) / 2, which gives the path 255, 127, 63 down to 0; pairs 256 and 2 lie
    // beside it.
    frames[10].Left = 1.0f;
    frames[200].Left = -1.0f;
    BuildPeakBlock(frames.data(), record, true);
    for (int index : {255, 127, 63, 31, 15, 7, 3, 1, 0})
        EXPECT_TRUE(PairIs(record.Left[index], -32767, 32767)) << index;
    EXPECT_TRUE(PairIs(record.Left[256], 0, 0));
    EXPECT_TRUE(PairIs(record.Left[2], 0, 0));
}

TEST_F(PeakBlock, EveryLevelCoversItsFrames)
{
    // A distinct extreme in every run of 256 frames: pair k of level L must be the extremes of
    // exactly frames k * 65536 / 2^L .. (k + 1) * 65536 / 2^L - 1.
    for (int i = 0; i < 65536; ++i)
        frames[i] = {float((i * 7919) % 65536) / 65536.0f - 0.5f, float(i % 256) / 512.0f};
    BuildPeakBlock(frames.data(), record, true);
    for (int level = 0; level <= 8; ++level) {
        const int count = 1 << level;
        const int span = 65536 / count;
        for (int k = 0; k < count; ++k) {
            // The bounds start crossed over, at the ends of the quantised range, so the first
            // frame of the span replaces both.
            int lo = 32767, hi = -32767, rlo = 32767, rhi = -32767;
            for (int i = k * span; i < (k + 1) * span; ++i) {
                lo = std::min<int>(lo, QuantizePeak(frames[i].Left));
                hi = std::max<int>(hi, QuantizePeak(frames[i].Left));
                rlo = std::min<int>(rlo, QuantizePeak(frames[i].Right));
                rhi = std::max<int>(rhi, QuantizePeak(frames[i].Right));
            }
            ASSERT_TRUE(PairIs(record.Left[count - 1 + k], lo, hi)) << level << " " << k;
            ASSERT_TRUE(PairIs(record.Right[count - 1 + k], rlo, rhi)) << level << " " << k;
        }
    }
}

TEST_F(PeakBlock, FirstChannelModeKeepsRightSilent)
{
    for (auto& f : frames)
        f = {0.25f, 1.0f};
    // The first build leaves full-scale peaks in Right, so the second one has to clear them rather
    // than just skip the channel.
    BuildPeakBlock(frames.data(), record, true);
    BuildPeakBlock(frames.data(), record, false);
    for (int i = 0; i < WavTmpPeakPairs; ++i)
        ASSERT_TRUE(PairIs(record.Right[i], 0, 0));
    // 0.25 * 32767 is 8191.75, which rounds up to 8192.
    EXPECT_TRUE(PairIs(record.Left[0], 8192, 8192));
}

TEST(WavTmpPeaks, MergeAndPyramidFromFinestLevel)
{
    const TWavTmpPeakPair source[5] = {{-1, 2}, {-5, 1}, {3, 4}, {0, 9}, {-100, 100}};
    TWavTmpPeakPair target[3] = {};
    MergePeakPairs(source, 5, target);   // integer halving: the odd pair is left out
    EXPECT_TRUE(PairIs(target[0], -5, 2));
    EXPECT_TRUE(PairIs(target[1], 0, 9));
    EXPECT_TRUE(PairIs(target[2], 0, 0));

    TWavTmpPeaksBlock record;
    // Leaf k spans -k..k, so a pair shows the highest k below it: pair 1 covers leaves 0..127,
    // pair 127 covers leaves 0 and 1, and pair 254 covers leaves 254 and 255.
    for (int k = 0; k < 256; ++k) {
        record.Left[255 + k] = {int16_t(-k), int16_t(k)};
        record.Right[255 + k] = {5, 5};
    }
    BuildPeakPyramid(record, false);
    EXPECT_TRUE(PairIs(record.Left[0], -255, 255));
    EXPECT_TRUE(PairIs(record.Left[1], -127, 127));
    EXPECT_TRUE(PairIs(record.Left[127], -1, 1));
    EXPECT_TRUE(PairIs(record.Left[254], -255, 255));
    EXPECT_TRUE(PairIs(record.Right[300], 0, 0));   // first-channel mode clears all of Right
}

TEST(WavTmpPeaks, PeakListReserveClearAndTruncate)
{
    TWavTmpPeakList list = NewPeakList();
    EXPECT_EQ(list.capacity(), 32768u);
    for (int i = 0; i < 10; ++i)
        list.push_back(std::make_unique<TWavTmpPeaksBlock>());
    TWavTmpPeaksBlock* kept = list[3].get();
    // The argument is the last index to keep, not a count: 3 leaves four entries and -1 leaves
    // none.
    TruncatePeakList(list, 3);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[3].get(), kept);
    TruncatePeakList(list, -1);
    EXPECT_TRUE(list.empty());

    // A list may hold empty entries, and clearing has to cope with them. The flag decides whether
    // the reserved capacity is there afterwards or given up.
    list.push_back(nullptr);
    ClearPeakList(list, true);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.capacity(), 32768u);
    ClearPeakList(list, false);
    EXPECT_EQ(list.capacity(), 0u);
}

}   // namespace
