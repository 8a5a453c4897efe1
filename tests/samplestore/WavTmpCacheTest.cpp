/*
 * Checks a block cache in front of temporary storage: which buffer gives way, when an edit reaches
 * storage, and how peak records are made, confirmed and used to measure levels. Frames are changed
 * in place through GetBlock, and the Modified flag set beside them is what gets them written back;
 * the helpers FillBlock and Put do both. Record then shows the edit from the peaks side. The cache
 * starts without a loader, so tests about source frames attach a local TFakeLoader and detach it
 * before it goes out of scope, because the fixture's cache outlives it.
 */
#include "samplestore/WavTmpCache.h"

#include "samplestore/FakeLoader.h"
#include "support/ScriptedErrors.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class WavTmpCacheTest : public testing::Test {
protected:
    void SetUp() override { cache.Open("", nullptr, false); }

    // Stores Value in every frame of the block, on both channels, and writes it to storage.
    void FillBlock(int32_t aBlock, float aLeft, float aRight)
    {
        TWavTmpCacheBuffer& buffer = cache.GetBlock(aBlock);
        std::fill(std::begin(buffer.Frames), std::end(buffer.Frames), TStereoSample{aLeft, aRight});
        buffer.Modified = true;
    }
    // Gives null in three cases: no peaks are kept, the list ends before the block, or the block's
    // entry is empty. The size check must come before the indexing.
    const TWavTmpPeaksBlock* Record(int32_t aBlock) const
    {
        const TWavTmpPeakList* list = cache.PeakList();
        return list && size_t(aBlock) < list->size() ? (*list)[aBlock].get() : nullptr;
    }

    TWavTmpCache cache;
};

TEST_F(WavTmpCacheTest, ReplacementOrder)
{
    // With three buffers, reading 0, 1, 2, 3 gives up block 0 and leaves 1, 2, 3. Reading 1 again
    // hits index 0, the next to go, so it moves to the end and block 4 then evicts 2. In 0, 1, 2,
    // 1 the hit is at index 1 and changes nothing, so block 3 evicts 0.
    const struct {
        std::vector<int32_t> Reads;
        std::vector<int32_t> Order;
    } cases[] = {
        {{0, 1, 2, 3}, {1, 2, 3}},       {{0, 1, 2, 3, 1}, {2, 3, 1}},   // a hit at index 0 moves to the end
        {{0, 1, 2, 3, 1, 4}, {3, 1, 4}}, {{0, 1, 2, 1}, {0, 1, 2}},      // a hit elsewhere does not reorder
        {{0, 1, 2, 1, 3}, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        cache.Reset(true);
        for (int32_t block : c.Reads)
            cache.GetBlock(block);
        EXPECT_EQ(cache.BufferBlocks(), c.Order);
    }
}

TEST_F(WavTmpCacheTest, ModifiedBufferIsWrittenBackOnceWhenEvicted)
{
    cache.SetPeaks(2);
    std::vector<uint16_t> written;
    cache.SetOnWriteBlock([&](uint16_t aBlock, const TStereoSample*) { written.push_back(aBlock); });
    FillBlock(0, 0.5f, -0.5f);
    // Block 3 pushes the edited block 0 out. Blocks 4 and 5 then evict 1 and 2, which were only
    // read, so they add no further write.
    for (int32_t block : {1, 2, 3, 4, 5})
        cache.GetBlock(block);
    EXPECT_EQ(written, std::vector<uint16_t>{0});
    ASSERT_NE(Record(0), nullptr);
    EXPECT_EQ(Record(0)->State, 1);
    // 0.5 * 32767 is 16383.5, which rounds to the even 16384.
    EXPECT_EQ(Record(0)->Left[0].Max, 16384);
    // Block 0 has left the buffers, so this read shows that storage holds the edit.
    EXPECT_EQ(cache.GetBlock(0).Frames[100].Right, -0.5f);
}

TEST_F(WavTmpCacheTest, NumBuffersOnlyWhileClosed)
{
    // Ignored while the cache is open, so the count stays at 3. Once closed, a request for 0 is
    // raised to 1, and block 2 then displaces block 1 at once.
    cache.SetNumBuffers(5);
    EXPECT_EQ(cache.NumBuffers(), 3);
    cache.Close();
    cache.SetNumBuffers(0);
    EXPECT_EQ(cache.NumBuffers(), 1);
    cache.Open("", nullptr, false);
    cache.GetBlock(1);
    cache.GetBlock(2);
    EXPECT_EQ(cache.BufferBlocks(), std::vector<int32_t>{2});
}

TEST_F(WavTmpCacheTest, CompletionPassOneBlockPerCall)
{
    TFakeLoader loader(3 * 65536);
    cache.SetWavLoad(&loader);
    cache.SetPeaks(2);
    // Stop is the last frame included, so the range covers exactly blocks 0 to 2. Three calls
    // complete one block each and answer false; the fourth finds nothing left to do.
    const int64_t start = 0, stop = 3 * 65536 - 1;
    EXPECT_FALSE(cache.PeaksReady(start, stop));
    EXPECT_FALSE(cache.PeaksReady(start, stop));
    EXPECT_FALSE(cache.PeaksReady(start, stop));
    EXPECT_TRUE(cache.PeaksReady(start, stop));
    EXPECT_TRUE(cache.PeaksVerified());
    for (int32_t block = 0; block < 3; ++block)
        EXPECT_EQ(Record(block)->State, 2);
    EXPECT_TRUE(cache.PeaksReady(start, stop));
    EXPECT_TRUE(cache.PeaksReady(-1, 5));
    cache.SetWavLoad(nullptr);
}

TEST_F(WavTmpCacheTest, CompletionPassConvergesAfterEdits)
{
    cache.SetPeaks(1);
    int calls = 0;
    // The limit of 10 turns a pass that never settles into a failed test instead of an endless
    // loop.
    while (!cache.PeaksReady(0, 65535) && calls < 10)
        ++calls;
    FillBlock(0, 0.25f, 0);
    // The flush at the end of a verified pass writes the edit back and marks its record State 1;
    // the next call reads the block from storage again and confirms it.
    EXPECT_TRUE(cache.PeaksReady(0, 65535));
    EXPECT_EQ(Record(0)->State, 1);
    // A true answer does not settle an edit flushed by that same call. This call confirms the
    // record and still answers false, and only the one after it reports the range ready.
    EXPECT_FALSE(cache.PeaksReady(0, 65535));
    EXPECT_TRUE(cache.PeaksReady(0, 65535));
    EXPECT_EQ(Record(0)->State, 2);
    EXPECT_EQ(Record(0)->Left[0].Max, 8192);
}

// One measure over Start to Stop, both included, with the level expected for each channel. Peaks
// is the mode given to SetPeaks: 1 keeps the first channel only, 2 keeps both.
struct TMaxLevelCase {
    const char* Name;
    int Peaks;
    int64_t Start, Stop;
    float Left, Right;
};

class WavTmpCacheMaxLevel : public WavTmpCacheTest, public testing::WithParamInterface<TMaxLevelCase> {
protected:
    void SetUp() override
    {
        // The base SetUp opens the cache and must run before anything else touches it.
        WavTmpCacheTest::SetUp();
        cache.SetPeaks(GetParam().Peaks);
        // Loud samples at known frames, then everything through storage and the completion pass.
        for (int32_t block = 0; block < 5; ++block)
            cache.GetBlock(block);
        Put(4998, 0.75f, 0.5f);
        Put(6000, -1.0f, 0.0f);
        Put(65536 + 10, 0.125f, 0.0f);     // block 1, first finest pair
        Put(65536 + 300, 0.0f, -0.875f);   // block 1, second finest pair
        // This is frame 4464 of block 3.
        Put(3 * 65536 + 70000 - 65536, 0.6f, 0.6f);
        // The edits must be in storage before the pass confirms the records. The loop ends because
        // each call completes one more block.
        cache.FlushAll();
        while (!cache.PeaksReady(0, 5 * 65536 - 1)) {
        }
    }
    void Put(int64_t aIndex, float aLeft, float aRight)
    {
        // The upper bits select the block and the lower 16 the frame: 65536 + 300 gives block 1,
        // frame 300.
        TWavTmpCacheBuffer& buffer = cache.GetBlock(int32_t(aIndex >> 16));
        buffer.Frames[aIndex & 0xFFFF] = {aLeft, aRight};
        buffer.Modified = true;
    }
};

TEST_P(WavTmpCacheMaxLevel, Measures)
{
    const TMaxLevelCase& c = GetParam();
    // 9 is no possible level here, so a channel left unset fails the comparison.
    std::array<float, 2> levels = {9, 9};
    EXPECT_TRUE(cache.GetMaxLevel(c.Start, c.Stop, levels));
    EXPECT_FLOAT_EQ(levels[0], c.Left);
    EXPECT_FLOAT_EQ(levels[1], c.Right);
}

// Levels through the peaks: quantised to 1 / 32767, halves to even.
const float Q125 = 4096.0f / 32767.0f;
// For example, 0.6 * 32767 is 19660.2 and becomes 19660, so a level from peaks differs slightly
// from the exact 0.6.
const float Q5 = 16384.0f / 32767.0f;
const float Q6 = 19660.0f / 32767.0f;
const float Q75 = 24575.0f / 32767.0f;
const float Q875 = 28671.0f / 32767.0f;

// Frames 0 to 4998 are 4999 frames and are measured exactly; one more frame switches to peaks. A
// measure from peaks can reach past the range: stopping at frame 65536 still reports 0.125 from
// frame 65546, which shares the first finest pair. Starting at 65536 + 512 leaves out both loud
// samples of block 1, so the 0.6 in block 3 wins.
INSTANTIATE_TEST_SUITE_P(WavTmpCache, WavTmpCacheMaxLevel,
                         testing::Values(TMaxLevelCase{"ExactUpTo4999Frames", 2, 0, 4998, 0.75f, 0.5f},
                                         TMaxLevelCase{"PeaksFrom5000Frames", 2, 0, 4999, Q75, Q5},
                                         TMaxLevelCase{"FullScaleExact", 2, 5999, 6001, 1.0f, 0.0f},
                                         TMaxLevelCase{"FullScaleFromPeaks", 2, 0, 10000, float(32767 * (1.0 / 32767)),
                                                       Q5},
                                         TMaxLevelCase{"FirstChannelOnly", 1, 0, 100000, 1.0f, 0.0f},
                                         TMaxLevelCase{"EndingOnFirstFrameOfBlock", 2, 10000, 65536, Q125, 0.0f},
                                         TMaxLevelCase{"AcrossWholeBlocks", 2, 65536 + 512, 4 * 65536 + 10, Q6, Q6},
                                         TMaxLevelCase{"WithinOneBlock", 2, 65536 + 256, 2 * 65536 - 1, 0.0f, Q875}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(WavTmpCacheTest, MaxLevelArgumentsAndNoPeaks)
{
    std::array<float, 2> levels = {7, 7};
    // Without peaks the call fails but clears the levels, whereas a bad range, tested below,
    // leaves them untouched.
    EXPECT_FALSE(cache.GetMaxLevel(0, 10, levels));
    EXPECT_EQ(levels[0], 0.0f);
    cache.SetPeaks(2);
    levels = {7, 7};
    EXPECT_FALSE(cache.GetMaxLevel(-1, 10, levels));
    EXPECT_FALSE(cache.GetMaxLevel(10, 9, levels));
    EXPECT_EQ(levels[0], 7.0f);
}

TEST_F(WavTmpCacheTest, MaxLevelSummarisesBlocksThePeaksMiss)
{
    // Written before peaks were kept: no records. And then an edit still in a buffer.
    FillBlock(0, 0.5f, 0.5f);
    FillBlock(1, 0.25f, 0.25f);
    cache.FlushAll();
    cache.SetPeaks(2);
    std::array<float, 2> levels{};
    ASSERT_TRUE(cache.GetMaxLevel(0, 2 * 65536 - 1, levels));
    EXPECT_FLOAT_EQ(levels[0], 16384.0f / 32767);
    // The edit stays in its buffer without a flush, yet the next measure has to include it.
    cache.GetBlock(1).Frames[7] = {-0.875f, 0};
    cache.GetBlock(1).Modified = true;
    ASSERT_TRUE(cache.GetMaxLevel(65536, 2 * 65536 - 1, levels));
    EXPECT_FLOAT_EQ(levels[0], 28671.0f / 32767);
    // Blocks that can only be silent are not read or summarised.
    ASSERT_TRUE(cache.GetMaxLevel(0, (int64_t(1) << 31) - 1, levels));
    EXPECT_FLOAT_EQ(levels[0], 28671.0f / 32767);
    // The range spans 32768 blocks, but the list must not grow beyond the two that hold data.
    EXPECT_EQ(cache.PeakList()->size(), 2u);
}

TEST_F(WavTmpCacheTest, FailedReadEndsTheExactMeasure)
{
    TFakeLoader loader(200000);
    loader.FailReads = 1;
    cache.SetWavLoad(&loader);
    cache.SetPeaks(2);
    TScriptedErrors errors({TFatalErrorAnswer::Abort});
    // 101 frames are few enough for the exact measure, which has to read the block from the
    // loader. The single failure is answered with Abort, so the measure returns false.
    std::array<float, 2> levels{};
    EXPECT_FALSE(cache.GetMaxLevel(100, 200, levels));
    cache.SetWavLoad(nullptr);
}

TEST_F(WavTmpCacheTest, TruncateDropsRecordsOfTheFreedBlocks)
{
    cache.SetPeaks(2);
    for (int32_t block = 0; block < 5; ++block)
        FillBlock(block, 0.5f, 0.5f);
    cache.FlushAll();
    // The argument is the number of blocks kept: 0 to 2 stay, 3 and 4 lose both record and
    // storage.
    cache.TruncateBlocks(3);
    EXPECT_EQ(cache.PeakList()->size(), 3u);
    EXPECT_EQ(cache.FAT().Physical(3), TWavTmpFAT::NotStored);
    EXPECT_NE(cache.FAT().Physical(2), TWavTmpFAT::NotStored);
}

TEST_F(WavTmpCacheTest, PeakModeChangesDropRecords)
{
    cache.SetPeaks(2);
    // Reading a block is enough to create its record. Setting the same mode again keeps it, a
    // different mode drops it, and mode 0 removes the list itself.
    cache.GetBlock(0);
    EXPECT_NE(Record(0), nullptr);
    cache.SetPeaks(2);
    EXPECT_NE(Record(0), nullptr);
    cache.SetPeaks(1);
    EXPECT_EQ(Record(0), nullptr);
    cache.SetPeaks(0);
    EXPECT_EQ(cache.PeakList(), nullptr);
}

}   // namespace
