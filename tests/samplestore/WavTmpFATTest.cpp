/*
 * Checks the table that maps logical blocks to physical ones in a temporary file and falls back to
 * the loader for blocks never written. ReadsSource compares a whole block with the frames
 * TFakeLoader computes, so a shifted or incomplete read shows up. The error cases make the loader
 * fail once and script the answer, then check the result, the buffer and the abort callback
 * together.
 */
#include "samplestore/WavTmpFAT.h"

#include "samplestore/FakeLoader.h"
#include "support/ScriptedErrors.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class WavTmpFATTest : public testing::Test {
protected:
    void SetUp() override { fat.Open(dir.File("~arv1~.tmp"), nullptr, true); }

    // True only if the read succeeds, is reported as coming from the source, and yields aFrames
    // source frames followed by silence up to the end of the block.
    bool ReadsSource(int32_t aBlock, int64_t aFirstFrame, int64_t aFrames)
    {
        bool fromSource = false;
        if (!fat.ReadBlock(aBlock, buffer.data(), fromSource) || !fromSource)
            return false;
        for (int64_t i = 0; i < 65536; ++i) {
            const TStereoSample want = i < aFrames ? SourceFrame(aFirstFrame + i) : TStereoSample{0, 0};
            if (buffer[i].Left != want.Left || buffer[i].Right != want.Right)
                return false;
        }
        return true;
    }

    // Declared before fat, so the folder is destroyed after the table that keeps its file there.
    TTempDir dir;
    TWavTmpFAT fat;
    std::vector<TStereoSample> buffer = std::vector<TStereoSample>(65536);
    std::vector<TStereoSample> ones = std::vector<TStereoSample>(65536, TStereoSample{1, 1});
};

TEST_F(WavTmpFATTest, NeverWrittenBlocksComeFromTheLoaderLazily)
{
    TFakeLoader loader(100000);
    fat.SetWavLoad(&loader);
    // Attaching a loader reads nothing; each block is fetched when it is asked for.
    EXPECT_EQ(loader.Reads, 0);
    EXPECT_TRUE(ReadsSource(0, 0, 65536));
    EXPECT_TRUE(ReadsSource(1, 65536, 100000 - 65536));
    EXPECT_EQ(loader.Reads, 2);
    bool fromSource = false;
    EXPECT_TRUE(fat.ReadBlock(2, buffer.data(), fromSource));
    EXPECT_EQ(loader.Reads, 2);   // past the end: silence without asking the loader
    EXPECT_EQ(buffer[0].Left, 0.0f);
}

TEST_F(WavTmpFATTest, ShortReadsOfTheLoaderAreGathered)
{
    TFakeLoader loader(100000);
    loader.MaxPerRead = 10000;
    fat.SetWavLoad(&loader);
    // The block holds 34464 source frames, which arrive in four reads: three of 10000 and one of
    // 4464.
    EXPECT_TRUE(ReadsSource(1, 65536, 100000 - 65536));
}

TEST_F(WavTmpFATTest, WritesTakeLowestFreePhysicalBlocks)
{
    for (int32_t block : {5, 2, 9})
        ASSERT_TRUE(fat.WriteBlock(block, ones.data()));
    // Physical numbers follow the order of writing, not the logical numbers.
    EXPECT_EQ(fat.Physical(5), 0);
    EXPECT_EQ(fat.Physical(2), 1);
    EXPECT_EQ(fat.Physical(9), 2);
    fat.Truncate(3);
    EXPECT_EQ(fat.Physical(5), TWavTmpFAT::NotStored);
    EXPECT_EQ(fat.Physical(9), TWavTmpFAT::NotStored);
    EXPECT_EQ(fat.Physical(2), 1);
    // Logical block 2 still sits in physical block 1, so the file can shrink only to two blocks of
    // 65536 frames at 8 bytes each. Physical block 0 becomes a hole, which block 20 fills below.
    EXPECT_EQ(fat.Stream().FileSize(0), 2 * 524288);
    ASSERT_TRUE(fat.WriteBlock(20, ones.data()));
    EXPECT_EQ(fat.Physical(20), 0);
    // Starts as true so that the check proves the read cleared it.
    bool fromSource = true;
    ASSERT_TRUE(fat.ReadBlock(2, buffer.data(), fromSource));
    EXPECT_FALSE(fromSource);
    EXPECT_EQ(buffer[65535].Left, 1.0f);
}

TEST_F(WavTmpFATTest, NewLoaderDropsStoredBlocksClearingKeepsThem)
{
    TFakeLoader loader(1000000);
    ASSERT_TRUE(fat.WriteBlock(1, ones.data()));
    // Detaching keeps what was stored, while attaching a loader drops it, so block 1 then comes
    // from the source again.
    fat.SetWavLoad(nullptr);
    EXPECT_EQ(fat.Physical(1), 0);
    fat.SetWavLoad(&loader);
    EXPECT_EQ(fat.Physical(1), TWavTmpFAT::NotStored);
    EXPECT_TRUE(ReadsSource(1, 65536, 65536));
}

TEST_F(WavTmpFATTest, WriteNotifiesOnlyOnSuccess)
{
    std::vector<uint16_t> written;
    fat.OnWrite = [&](uint16_t aBlock, const TStereoSample*) { written.push_back(aBlock); };
    EXPECT_TRUE(fat.WriteBlockNotify(4, ones.data()));
    EXPECT_FALSE(fat.WriteBlockNotify(40000, ones.data()));
    EXPECT_EQ(written, std::vector<uint16_t>{4});
}

TEST_F(WavTmpFATTest, CompressedSourceBlocksAreMarkedForStorage)
{
    // Formats 1 and 0xFFFE count as uncompressed, the others here as compressed.
    for (int32_t format : {1, 0xFFFE, 3, 2}) {
        TFakeLoader loader(200000, format);
        fat.SetWavLoad(&loader);
        const bool compressed = format != 1 && format != 0xFFFE;
        EXPECT_EQ(fat.SourceCompressed(), compressed) << format;
        // Starts as the opposite of the expected value, so a mark that is never set fails.
        bool mark = !compressed;
        ASSERT_TRUE(fat.ReadBlockEx(0, buffer.data(), mark));
        EXPECT_EQ(mark, compressed) << format;
        ASSERT_TRUE(fat.WriteBlock(1, ones.data()));
        ASSERT_TRUE(fat.ReadBlockEx(1, buffer.data(), mark));
        EXPECT_FALSE(mark) << format;   // a stored block is not decoded
        fat.SetWavLoad(nullptr);
    }
}

// One scripted failure: what the user answers, whether the loader throws or returns 0 frames, and
// what must follow.
struct TSourceErrorCase {
    const char* Name;
    std::deque<TFatalErrorAnswer> Answers;
    bool Throw;
    bool Result;
    bool Data;   // the block holds the source frames afterwards
    int Aborts;
};

class WavTmpFATSourceErrors : public WavTmpFATTest, public testing::WithParamInterface<TSourceErrorCase> {};

TEST_P(WavTmpFATSourceErrors, LoaderFailureInsideItsLength)
{
    const TSourceErrorCase& c = GetParam();
    TFakeLoader loader(100000);
    // Either failure happens once only, so a retry finds a working loader.
    loader.FailReads = c.Throw ? 0 : 1;
    loader.ThrowOnRead = c.Throw;
    fat.SetWavLoad(&loader);
    TScriptedErrors errors(c.Answers);
    int aborts = 0;
    fat.SetOnFatalErrorAbort([&] { ++aborts; });
    bool fromSource = false;
    EXPECT_EQ(fat.ReadBlock(0, buffer.data(), fromSource), c.Result);
    // Frame 5 is 0.005 in the source and so differs from silence; frame 0 would be 0 either way.
    EXPECT_EQ(buffer[5].Left, c.Data ? SourceFrame(5).Left : 0.0f);
    EXPECT_EQ(aborts, c.Aborts);
    ASSERT_EQ(errors.Asked.size(), 1u);
    // Searching backwards from position 0 tests whether the message begins with this text.
    EXPECT_EQ(errors.Asked[0].rfind("/music/source.wav\n\nFehler beim Lesen der Datei.", 0), 0u);
}

// Ignore counts as success but leaves silence. Abort alone makes the read fail and runs the
// callback.
INSTANTIATE_TEST_SUITE_P(WavTmpFAT, WavTmpFATSourceErrors,
                         testing::Values(TSourceErrorCase{"Retry", {TFatalErrorAnswer::Retry}, false, true, true, 0},
                                         TSourceErrorCase{"Ignore", {TFatalErrorAnswer::Ignore}, false, true, false, 0},
                                         TSourceErrorCase{"Abort", {TFatalErrorAnswer::Abort}, false, false, false, 1},
                                         TSourceErrorCase{
                                             "ThrowThenRetry", {TFatalErrorAnswer::Retry}, true, true, true, 0}),
                         [](const auto& info) { return std::string(info.param.Name); });

}   // namespace
