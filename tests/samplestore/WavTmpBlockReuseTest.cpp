#include "samplestore/WavTmpStream.h"

#include "support/Patience.h"

#include <QTest>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

std::vector<TStereoSample> Frames(float aValue)
{
    return std::vector<TStereoSample>(WavTmpBlockFrames, TStereoSample{aValue, -aValue});
}

// A memory store with Count blocks, block b holding Value + b.
void Fill(TWavTmpStream& aStore, int aCount, float aValue)
{
    aStore.Open("", false);
    for (int b = 0; b < aCount; ++b)
        ASSERT_TRUE(aStore.WriteBlock(b, Frames(aValue + float(b)).data()));
}

bool Holds(TWavTmpStream& aStore, int aCount, float aValue)
{
    std::vector<TStereoSample> read(WavTmpBlockFrames);
    for (int b = 0; b < aCount; ++b) {
        if (!aStore.ReadBlock(b, read.data()))
            return false;
        const float value = aValue + float(b);
        for (const TStereoSample& f : read)
            if (f.Left != value || f.Right != -value)
                return false;
    }
    return true;
}

TEST(WavTmpBlockReuse, KeepsUpToItsBoundOnlyWhileAScopeLives)
{
    {
        TWavTmpStream store;
        Fill(store, 4, 1);
    }
    EXPECT_EQ(TWavTmpBlockReuse::SpareBlocks(), 0);
    {
        TWavTmpBlockReuse first(2);
        TWavTmpBlockReuse second(1);
        {
            TWavTmpStream store;
            Fill(store, 5, 1);
            // Blocks cut off go spare like those of a closed store.
            store.Truncate(4);
            EXPECT_EQ(TWavTmpBlockReuse::SpareBlocks(), 1);
        }
        EXPECT_EQ(TWavTmpBlockReuse::SpareBlocks(), 3);
        // A store takes the spare blocks and holds its own frames in them, not their old ones.
        TWavTmpStream next;
        Fill(next, 2, 100);
        EXPECT_EQ(TWavTmpBlockReuse::SpareBlocks(), 1);
        EXPECT_TRUE(Holds(next, 2, 100));
        next.Close();
        EXPECT_EQ(TWavTmpBlockReuse::SpareBlocks(), 3);
    }
    EXPECT_EQ(TWavTmpBlockReuse::SpareBlocks(), 0);
}

// Stores filled in turn share the memory their blocks come from: freeing one store's blocks,
// in any order, must leave the other's frames alone and give each block to one store only.
TEST(WavTmpBlockReuse, StoresFilledInTurnKeepTheirFramesWhenOneGoes)
{
    TWavTmpStream kept;
    kept.Open("", false);
    {
        TWavTmpStream gone;
        gone.Open("", false);
        for (int b = 0; b < 7; ++b) {
            ASSERT_TRUE(kept.WriteBlock(b, Frames(10 + float(b)).data()));
            ASSERT_TRUE(gone.WriteBlock(b, Frames(50 + float(b)).data()));
        }
        gone.Truncate(3);
    }
    TWavTmpStream next;
    Fill(next, 9, 200);
    EXPECT_TRUE(Holds(kept, 7, 10));
    EXPECT_TRUE(Holds(next, 9, 200));
    kept.Truncate(2);
    ASSERT_TRUE(kept.WriteBlock(2, Frames(12).data()));
    EXPECT_TRUE(Holds(kept, 3, 10));
    EXPECT_TRUE(Holds(next, 9, 200));
}

TEST(WavTmpBlockReuse, StoresOnSeveralThreadsKeepTheirOwnFrames)
{
    TWavTmpBlockReuse reuse(8);
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &wrong] {
            for (int round = 0; round < 10; ++round) {
                TWavTmpStream store;
                const float value = float(1000 * t + 10 * round);
                Fill(store, 3, value);
                wrong[size_t(t)] += !Holds(store, 3, value);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
    EXPECT_LE(TWavTmpBlockReuse::SpareBlocks(), 8);
}

// While a memory store grows, memory is taken from the system ahead of it; none of it stays once
// no block is in use, also when the last block goes while more is being made ready.
TEST(WavTmpMemoryChunks, MadeReadyWhileStoresGrowAndGoneWithTheLastBlock)
{
    {
        TWavTmpStream store;
        Fill(store, 9, 1);
        ASSERT_TRUE(QTest::qWaitFor([] { return WavTmpReadyChunks() > 0; }, PatienceMs));
        // A store that goes on growing takes them and holds its frames in them.
        for (int b = 9; b < 30; ++b)
            ASSERT_TRUE(store.WriteBlock(b, Frames(1 + float(b)).data()));
        EXPECT_TRUE(Holds(store, 30, 1));
    }
    EXPECT_EQ(WavTmpReadyChunks(), 0);
    for (int round = 0; round < 20; ++round) {
        TWavTmpStream store;
        Fill(store, 5, float(round));
    }
    EXPECT_EQ(WavTmpReadyChunks(), 0);
    // A chunk the system was still making ready as the last block went goes back, not to the rest.
    ASSERT_TRUE(QTest::qWaitFor([] { return !WavTmpMakingChunkReady(); }, PatienceMs));
    EXPECT_EQ(WavTmpReadyChunks(), 0);
}

}   // namespace
