#include "samplestore/WavTmp.h"

#include "samplestore/FakeLoader.h"
#include "support/ScriptedErrors.h"
#include "samplestore/WavTmpTempFiles.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/resource.h>
#include <vector>

namespace {

enum class TMode { Memory, TempFiles };

bool SameFrame(TStereoSample a, TStereoSample b) { return a.Left == b.Left && a.Right == b.Right; }

TStereoSample Pattern(int64_t aIndex) { return {float(aIndex % 4093) / 4096.0f, float(aIndex % 511) / -512.0f}; }

class WavTmpTest : public testing::TestWithParam<TMode> {
protected:
    std::string Name() const { return GetParam() == TMode::TempFiles ? MakeTempFileName(dir.Path().string()) : ""; }
    bool Open(TWavTmp& aStore, TWavLoad* aLoader = nullptr) { return aStore.Open(Name(), aLoader, true); }

    TTempDir dir;
    TWavTmp store;
};

TEST_P(WavTmpTest, ClosedStoreIsSilentAndIgnoresWrites)
{
    store.PutFrame(5, {1, 1});
    EXPECT_TRUE(SameFrame(store.GetFrame(5), {0, 0}));
    EXPECT_TRUE(store.PeaksReady(0, 100));
    std::array<float, 2> levels{};
    EXPECT_FALSE(store.GetMaxLevel(0, 100, levels));
    store.Close();   // closing a closed store does nothing
    EXPECT_FALSE(store.Opened());
}

TEST_P(WavTmpTest, FramesRoundTripThroughStorage)
{
    ASSERT_TRUE(Open(store));
    const int64_t frames = 10 * 65536 + 123;   // more blocks than the cache holds
    for (int64_t i = 0; i < frames; i += 3)
        store.PutFrame(i, Pattern(i));
    EXPECT_EQ(store.HighestBlock(), 10);
    for (int64_t i = 0; i < frames; ++i)
        ASSERT_TRUE(SameFrame(store.GetFrame(i), i % 3 == 0 ? Pattern(i) : TStereoSample{0, 0})) << i;
    std::vector<TStereoSample> block(65536);
    store.ReadBlock(4, block.data());
    EXPECT_TRUE(SameFrame(block[2], Pattern(4 * 65536 + 2)));
    EXPECT_TRUE(SameFrame(block[3], {0, 0}));
    store.PutFrame(-1, {1, 1});                 // ignored
    store.PutFrame(int64_t(1) << 31, {1, 1});   // past the last block: ignored
    EXPECT_TRUE(SameFrame(store.GetFrame(int64_t(1) << 31), {0, 0}));
    EXPECT_TRUE(SameFrame(store.GetFrame(-5), {0, 0}));
    EXPECT_EQ(store.HighestBlock(), 10);
    if (GetParam() == TMode::TempFiles) {
        EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));   // storage files have no names
    }
}

// Runs of frames read and written at once are the frames in turn: across block edges, more blocks
// than the cache holds, and partly before frame 0 or past the last block.
TEST_P(WavTmpTest, FrameRunsAreFramesInTurn)
{
    ASSERT_TRUE(Open(store));
    const int64_t frames = 10 * 65536;
    for (int64_t i = 0; i < frames; ++i)
        store.PutFrame(i, Pattern(i));
    struct TRun {
        int64_t First, Count;
    };
    for (const TRun run : {TRun{-7, 20}, TRun{65530, 12}, TRun{2 * 65536, 65536}, TRun{65535, 6 * 65536 + 2},
                           TRun{WavTmpMaxFrames - 3, 8}}) {
        std::vector<TStereoSample> got(size_t(run.Count), TStereoSample{9, 9});
        store.GetFrames(run.First, got);
        for (int64_t j = 0; j < run.Count; ++j)
            ASSERT_TRUE(SameFrame(got[size_t(j)], store.GetFrame(run.First + j))) << run.First << " + " << j;
        for (TStereoSample& f : got)
            f = {-f.Left, f.Right + 1};
        store.PutFrames(run.First, got);
        for (int64_t j = 0; j < run.Count; ++j) {
            const int64_t i = run.First + j;
            const bool kept = i >= 0 && i < WavTmpMaxFrames;
            ASSERT_TRUE(SameFrame(store.GetFrame(i), kept ? got[size_t(j)] : TStereoSample{0, 0})) << i;
        }
    }
    EXPECT_EQ(store.HighestBlock(), WavTmpMaxBlocks - 1);
}

// Reading a block and then writing into it, also after a flush cleared its modified mark, must
// make the write stick when the block leaves the cache.
TEST_P(WavTmpTest, WritesAfterReadsAndFlushesStick)
{
    ASSERT_TRUE(Open(store));
    store.GetFrame(0);
    store.PutFrame(1, {0.5f, 0.5f});
    store.Flush();
    store.PutFrame(2, {0.25f, 0.25f});
    for (int32_t b = 1; b <= 4; ++b)
        store.GetFrame(int64_t(b) << 16);   // evicts block 0
    EXPECT_TRUE(SameFrame(store.GetFrame(1), {0.5f, 0.5f}));
    EXPECT_TRUE(SameFrame(store.GetFrame(2), {0.25f, 0.25f}));
    std::vector<TStereoSample> block(65536, TStereoSample{0.125f, 0});
    store.WriteBlock(0, block.data());
    store.PutFrame(3, {1, 1});
    for (int32_t b = 1; b <= 4; ++b)
        store.GetFrame(int64_t(b) << 16);
    EXPECT_TRUE(SameFrame(store.GetFrame(2), {0.125f, 0}));
    EXPECT_TRUE(SameFrame(store.GetFrame(3), {1, 1}));
}

TEST_P(WavTmpTest, ReadsTheLoaderOnlyWhenNeeded)
{
    TFakeLoader loader(3 * 65536 + 100);
    ASSERT_TRUE(Open(store, &loader));
    EXPECT_EQ(loader.Reads, 0);
    EXPECT_TRUE(SameFrame(store.GetFrame(7), SourceFrame(7)));
    for (int64_t i = 0; i < 65536; ++i)
        store.GetFrame(i);
    EXPECT_EQ(loader.Reads, 1);
    EXPECT_TRUE(SameFrame(store.GetFrame(3 * 65536 + 99), SourceFrame(3 * 65536 + 99)));
    EXPECT_TRUE(SameFrame(store.GetFrame(3 * 65536 + 100), {0, 0}));   // past the file
    EXPECT_TRUE(SameFrame(store.GetFrame(5 * 65536), {0, 0}));
    EXPECT_EQ(loader.Reads, 2);
    // An unchanged block of a PCM source is read from the file again, never stored.
    for (int32_t b = 1; b <= 3; ++b)
        store.GetFrame(int64_t(b) << 16);
    store.GetFrame(0);
    EXPECT_EQ(loader.Reads, 6);
    EXPECT_EQ(store.Cache()->FAT().Physical(0), TWavTmpFAT::NotStored);
}

TEST_P(WavTmpTest, CompressedSourceIsDecodedOnce)
{
    TFakeLoader loader(5 * 65536, 0x55);
    ASSERT_TRUE(Open(store, &loader));
    for (int pass = 0; pass < 2; ++pass)
        for (int32_t b = 0; b < 5; ++b)
            ASSERT_TRUE(SameFrame(store.GetFrame((int64_t(b) << 16) + 9), SourceFrame((int64_t(b) << 16) + 9)));
    EXPECT_EQ(loader.Reads, 5);
}

TEST_P(WavTmpTest, LoaderChanges)
{
    TFakeLoader first(4 * 65536), second(4 * 65536);
    ASSERT_TRUE(Open(store, &first));
    store.PutFrame(10, {1, 1});
    store.SetLoader(&second);   // every block reads from the new loader
    EXPECT_TRUE(SameFrame(store.GetFrame(10), SourceFrame(10)));
    EXPECT_EQ(second.Reads, 1);
    store.PutFrame(65536, {0.5f, 0.5f});
    store.Flush();
    store.SetLoader(nullptr);   // detached: stored blocks stay, others are silent
    for (int32_t b = 2; b <= 5; ++b)
        store.GetFrame(int64_t(b) << 16);
    EXPECT_TRUE(SameFrame(store.GetFrame(65536), {0.5f, 0.5f}));
    EXPECT_TRUE(SameFrame(store.GetFrame(10), {0, 0}));
    EXPECT_EQ(store.Loader(), nullptr);
}

TEST_P(WavTmpTest, OwnedLoaderIsFreedOnClose)
{
    auto owned = std::make_unique<TFakeLoader>(65536);
    TFakeLoader* loader = owned.get();
    ASSERT_TRUE(store.Open(Name(), std::move(owned), true));
    EXPECT_EQ(store.Loader(), loader);
    store.Close();
    EXPECT_EQ(store.Loader(), nullptr);
}

TEST_P(WavTmpTest, TruncateKeepsTheBlocksOfTheFrames)
{
    const struct {
        int64_t Frames;
        int32_t Kept;
    } cases[] = {{65536, 1}, {65537, 2}, {0, 0}, {-3, 0}};
    for (const auto& c : cases) {
        ASSERT_TRUE(Open(store));
        store.SetPeaks(2);
        for (int32_t b = 0; b < 6; ++b)
            store.PutFrame(int64_t(b) << 16, {0.5f, 0.5f});
        store.Flush();   // blocks 3, 4, 5 stay in the cache; truncating leaves buffers alone
        store.Truncate(c.Frames);
        for (int32_t b = 0; b < 3; ++b)
            EXPECT_EQ(store.GetFrame(int64_t(b) << 16).Left, b < c.Kept ? 0.5f : 0.0f) << c.Frames << " " << b;
        EXPECT_LE(store.Cache()->PeakList()->size(), size_t(std::max(c.Kept, 3)));
    }
}

TEST_P(WavTmpTest, ClearDropsBlocksAndPeaks)
{
    ASSERT_TRUE(Open(store));
    store.SetPeaks(1);
    store.PutFrame(3, {1, 1});
    store.Clear(true);
    EXPECT_EQ(store.HighestBlock(), -1);
    EXPECT_TRUE(store.Cache()->PeakList()->empty());
    EXPECT_TRUE(SameFrame(store.GetFrame(3), {0, 0}));
}

TEST_P(WavTmpTest, PeakModeFollowsTheStore)
{
    store.SetPeaks(2);
    ASSERT_TRUE(Open(store));
    EXPECT_EQ(store.Cache()->Peaks(), 2);
    store.GetFrame(0);
    ASSERT_EQ(store.Cache()->PeakList()->size(), 1u);
    store.SetPeaks(1);
    EXPECT_TRUE(store.Cache()->PeakList()->empty());
    store.SetPeaks(0);
    EXPECT_EQ(store.Cache()->PeakList(), nullptr);
}

TEST_P(WavTmpTest, WriteBlockEventAfterStorage)
{
    std::vector<int32_t> written;
    store.SetOnWriteBlock([&](int32_t aBlock, const TStereoSample* aData) {
        written.push_back(aBlock);
        EXPECT_EQ(aData[1].Left, 0.5f);
    });
    ASSERT_TRUE(Open(store));
    store.PutFrame(65536 + 1, {0.5f, 0});
    EXPECT_TRUE(written.empty());
    store.Flush();
    EXPECT_EQ(written, std::vector<int32_t>{1});
    // A whole block that is not cached goes to storage at once; a cached one on its write-back.
    std::vector<TStereoSample> block(65536, TStereoSample{0.5f, 0});
    store.WriteBlock(7, block.data());
    EXPECT_EQ(written, (std::vector<int32_t>{1, 7}));
    EXPECT_EQ(store.HighestBlock(), 7);
    store.WriteBlock(1, block.data());
    EXPECT_EQ(written.size(), 2u);
    store.Flush();
    EXPECT_EQ(written, (std::vector<int32_t>{1, 7, 1}));
    EXPECT_EQ(store.GetFrame(7 * 65536 + 5).Left, 0.5f);
}

class WavTmpCopy : public WavTmpTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Open(store, &loader));
        ASSERT_TRUE(Open(dest));
    }

    TFakeLoader loader{6 * 65536};
    TWavTmp dest;
};

// Records every report and asks to stop at the StopAt-th.
class TRecordingSink final : public TProgressSink {
public:
    explicit TRecordingSink(size_t aStopAt = 0) : stopAt(aStopAt) {}
    bool Report(const TTaskProgress& aProgress) override
    {
        Reports.push_back(aProgress);
        return Reports.size() != stopAt;
    }
    std::vector<TTaskProgress> Reports;

private:
    size_t stopAt;
};

TEST_P(WavTmpCopy, WholeBlocks)
{
    dest.PutFrame(5 * 65536, {1, 1});
    EXPECT_EQ(CopyRange(store, dest, 65536, 65536).Outcome(), TTaskOutcome::Done);
    for (int64_t i : {0, 1, 65535})
        EXPECT_TRUE(SameFrame(dest.GetFrame(i), SourceFrame(65536 + i))) << i;
    EXPECT_TRUE(SameFrame(dest.GetFrame(5 * 65536), {0, 0}));   // Dest was cleared
}

TEST_P(WavTmpCopy, ShiftedByTheStartOffset)
{
    TRecordingSink sink;
    EXPECT_EQ(CopyRange(store, dest, 100, 3 * 65536 - 1, &sink).Outcome(), TTaskOutcome::Done);
    for (int64_t i : {0, 1, 65435, 65436, 65536, 2 * 65536 + 65435})
        EXPECT_TRUE(SameFrame(dest.GetFrame(i), SourceFrame(100 + i))) << i;
    std::vector<int> percents;
    std::vector<int64_t> positions;
    for (const TTaskProgress& p : sink.Reports) {
        percents.push_back(p.Percent);
        positions.push_back(p.Position);
    }
    EXPECT_EQ(percents, (std::vector<int>{33, 67, 100}));
    EXPECT_EQ(positions, (std::vector<int64_t>{65635, 2 * 65536 + 99, 3 * 65536 - 1}));
}

TEST_P(WavTmpCopy, CancelledCopyIsNotDone)
{
    TRecordingSink sink(2);
    EXPECT_EQ(CopyRange(store, dest, 0, 4 * 65536, &sink).Outcome(), TTaskOutcome::Cancelled);
    EXPECT_EQ(sink.Reports.size(), 2u);
    EXPECT_TRUE(SameFrame(dest.GetFrame(65536), SourceFrame(65536)));
    EXPECT_TRUE(SameFrame(dest.GetFrame(2 * 65536), {0, 0}));
}

TEST_P(WavTmpCopy, RefusesWrongArgumentsWithAReason)
{
    TWavTmp closed;
    for (const TTaskResult& r : {CopyRange(store, dest, -1, 10), CopyRange(store, dest, 10, 9),
                                 CopyRange(store, store, 0, 10), CopyRange(store, closed, 0, 10)}) {
        EXPECT_EQ(r.Outcome(), TTaskOutcome::Failed);
        EXPECT_FALSE(r.Reason().empty());
    }
}

// A read error of the source in the middle of the copy, answered with Abort: the copy fails
// with the reason at that block and reports nothing further.
TEST_P(WavTmpCopy, AbortedSourceFailsTheCopy)
{
    ASSERT_EQ(CopyRange(store, dest, 0, 65535).Outcome(), TTaskOutcome::Done);   // block 0 is cached now
    TRecordingSink sink;
    loader.FailReads = 1;
    TScriptedErrors errors({TFatalErrorAnswer::Abort});
    const TTaskResult r = CopyRange(store, dest, 0, 5 * 65536, &sink);
    EXPECT_EQ(r.Outcome(), TTaskOutcome::Failed);
    EXPECT_EQ(r.Reason(), WavTmpAbortedReason);
    EXPECT_EQ(sink.Reports.size(), 1u);   // block 0 came from the cache, block 1 failed
    EXPECT_TRUE(store.Aborted());
    EXPECT_FALSE(store.Opened());
    EXPECT_EQ(errors.Asked.size(), 1u);
}

struct TAnswerCase {
    const char* Name;
    TFatalErrorAnswer Answer;
    bool Data;   // the frame read is the source's
    bool Open;   // the store is still open afterwards
};

class WavTmpAnswers : public testing::TestWithParam<std::tuple<TMode, TAnswerCase>> {};

TEST_P(WavTmpAnswers, SourceReadError)
{
    const auto [mode, c] = GetParam();
    TTempDir dir;
    TFakeLoader loader(3 * 65536);
    TWavTmp store;
    ASSERT_TRUE(store.Open(mode == TMode::TempFiles ? MakeTempFileName(dir.Path().string()) : "", &loader, true));
    loader.FailReads = 1;
    TScriptedErrors errors({c.Answer});
    const TStereoSample frame = store.GetFrame(65536 + 4);
    EXPECT_TRUE(SameFrame(frame, c.Data ? SourceFrame(65536 + 4) : TStereoSample{0, 0}));
    EXPECT_EQ(store.Opened(), c.Open);
    EXPECT_EQ(store.Aborted(), !c.Open);
    EXPECT_EQ(store.Cache() != nullptr, c.Open);
    // After an Abort every read is silent until the store opens again.
    EXPECT_TRUE(SameFrame(store.GetFrame(4), c.Open ? SourceFrame(4) : TStereoSample{0, 0}));
    ASSERT_TRUE(store.Open("", &loader, true));
    EXPECT_FALSE(store.Aborted());
    EXPECT_TRUE(SameFrame(store.GetFrame(4), SourceFrame(4)));
}

INSTANTIATE_TEST_SUITE_P(WavTmp, WavTmpAnswers,
                         testing::Combine(testing::Values(TMode::Memory, TMode::TempFiles),
                                          testing::Values(TAnswerCase{"Retry", TFatalErrorAnswer::Retry, true, true},
                                                          TAnswerCase{"Ignore", TFatalErrorAnswer::Ignore, false, true},
                                                          TAnswerCase{"Abort", TFatalErrorAnswer::Abort, false,
                                                                      false})),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == TMode::Memory ? "Memory" : "TempFiles") +
                                    std::get<1>(info.param).Name;
                         });

// A write-back that fails inside a cache call: the store closes only after that call is over.
TEST(WavTmp, AbortOnWriteBackClosesAfterTheCall)
{
    TTempDir dir;
    TWavTmp store;
    ASSERT_TRUE(store.Open(dir.File("gone/~arv1~.tmp"), nullptr, true));
    TScriptedErrors errors({TFatalErrorAnswer::Abort});
    for (int32_t b = 0; b < 3; ++b)
        store.PutFrame(int64_t(b) << 16, {1, 1});
    EXPECT_TRUE(store.Opened());
    store.PutFrame(3 << 16, {1, 1});   // evicts block 0: the write fails
    EXPECT_FALSE(store.Opened());
    EXPECT_TRUE(store.Aborted());
    EXPECT_EQ(errors.Asked.size(), 1u);
}

// A run written over more blocks than the cache holds, whose first write-back fails: one
// question, nothing more is touched, and the store closes after the call.
TEST(WavTmp, AbortInAFrameRunAsksOnce)
{
    TTempDir dir;
    TWavTmp store;
    ASSERT_TRUE(store.Open(dir.File("gone/~arv1~.tmp"), nullptr, true));
    TScriptedErrors errors({TFatalErrorAnswer::Abort, TFatalErrorAnswer::Abort});
    const std::vector<TStereoSample> run(6 * 65536, TStereoSample{1, 1});
    store.PutFrames(0, run);
    EXPECT_FALSE(store.Opened());
    EXPECT_TRUE(store.Aborted());
    EXPECT_EQ(errors.Asked.size(), 1u);
}

// Fills a memory-mode store under an address-space limit until the heap runs out; exits 0 when
// that was a write error answered with Retry and then Abort, which closed the store.
void FillMemoryUntilItRunsOut()
{
    TWavTmp store;
    store.Open("", nullptr, false);
    TScriptedErrors errors({TFatalErrorAnswer::Retry, TFatalErrorAnswer::Abort});
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(64) << 20);
    const rlimit value{limit, limit};
    if (pages == 0 || setrlimit(RLIMIT_AS, &value) != 0)
        std::exit(2);
    for (int64_t b = 0; b < 1000 && store.Opened(); ++b)
        store.PutFrame(b << 16, {1, 1});
    const bool ok = !store.Opened() && store.Aborted() && errors.Asked.size() == 2 &&
                    errors.Asked[0].find("Not enough memory") != std::string::npos;
    std::exit(ok ? 0 : 1);
}

// Running out of heap in memory mode is a write error, never a crash. A child process carries
// the limit.
TEST(WavTmpDeathTest, OutOfMemoryIsAWriteError)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(FillMemoryUntilItRunsOut(), testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(WavTmp, WavTmpTest, testing::Values(TMode::Memory, TMode::TempFiles),
                         [](const auto& info) { return info.param == TMode::Memory ? "Memory" : "TempFiles"; });
INSTANTIATE_TEST_SUITE_P(WavTmp, WavTmpCopy, testing::Values(TMode::Memory, TMode::TempFiles),
                         [](const auto& info) { return info.param == TMode::Memory ? "Memory" : "TempFiles"; });

}   // namespace
