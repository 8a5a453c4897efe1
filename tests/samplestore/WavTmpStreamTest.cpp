#include "samplestore/WavTmpStream.h"

#include "support/FileSizeLimit.h"
#include "support/PageCache.h"
#include "support/ScriptedErrors.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<TStereoSample> Block(float aValue)
{
    return std::vector<TStereoSample>(65536, TStereoSample{aValue, -aValue});
}

bool IsBlock(const std::vector<TStereoSample>& aFrames, float aValue)
{
    for (const auto& f : aFrames)
        if (f.Left != aValue || f.Right != -aValue)
            return false;
    return true;
}

class WavTmpStreamFiles : public testing::Test {
protected:
    void SetUp() override { stream.Open(dir.File("~arv0004021C00A1B2C3~.tmp"), true); }

    TTempDir dir;
    TWavTmpStream stream;
    std::vector<TStereoSample> buffer = Block(9);
};

TEST_F(WavTmpStreamFiles, StorageFileNames)
{
    EXPECT_EQ(stream.StorageFileName(0), dir.File("~arv0004021C00A1B2C3~00~.tmp"));
    EXPECT_EQ(stream.StorageFileName(10), dir.File("~arv0004021C00A1B2C3~0A~.tmp"));
    stream.Open(" /a.b/name ", true);   // a dot in a folder is no extension
    EXPECT_EQ(stream.StorageFileName(255), "/a.b/name~FF~");
}

TEST_F(WavTmpStreamFiles, ReadAboveHighestBlockTouchesNoFile)
{
    EXPECT_TRUE(stream.ReadBlock(3, buffer.data()));
    EXPECT_TRUE(IsBlock(buffer, 0));
    EXPECT_FALSE(stream.FileOpen(0));
    EXPECT_EQ(stream.HighestBlock(), -1);
}

TEST_F(WavTmpStreamFiles, BlocksLandInTheirFilesAndLeaveNoName)
{
    ASSERT_TRUE(stream.WriteBlock(256, Block(0.5f).data()));
    EXPECT_TRUE(stream.FileOpen(1));
    EXPECT_FALSE(stream.FileOpen(0));
    EXPECT_EQ(stream.FileSize(1), 524288);
    EXPECT_EQ(stream.HighestBlock(), 256);
    EXPECT_TRUE(stream.ReadBlock(256, buffer.data()));
    EXPECT_TRUE(IsBlock(buffer, 0.5f));
    // Nobody else can find, open or predict the storage: the folder stays empty.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST_F(WavTmpStreamFiles, TruncateShrinksAndDeletesFiles)
{
    for (int32_t block : {0, 256, 300, 400, 600})
        ASSERT_TRUE(stream.WriteBlock(block, Block(float(block)).data()));
    EXPECT_EQ(stream.HighestBlock(), 600);
    stream.Truncate(300);
    EXPECT_EQ(stream.FileSize(1), 23068672);   // 44 blocks
    EXPECT_FALSE(stream.FileOpen(2));
    EXPECT_TRUE(stream.FileOpen(0));
    EXPECT_EQ(stream.HighestBlock(), 299);
    EXPECT_TRUE(stream.ReadBlock(256, buffer.data()));
    EXPECT_TRUE(IsBlock(buffer, 256));
    EXPECT_TRUE(stream.ReadBlock(400, buffer.data()));
    EXPECT_TRUE(IsBlock(buffer, 0));
}

TEST_F(WavTmpStreamFiles, TruncateOfNothingWrittenStaysEmpty)
{
    stream.Truncate(10);
    EXPECT_EQ(stream.HighestBlock(), -1);
    EXPECT_TRUE(stream.ReadBlock(5, buffer.data()));
    EXPECT_FALSE(stream.FileOpen(0));
}

TEST_F(WavTmpStreamFiles, BackgroundFlushVisitsDirtyFilesThenStops)
{
    EXPECT_FALSE(stream.FlushPending());
    ASSERT_TRUE(stream.WriteBlock(0, buffer.data()));
    ASSERT_TRUE(stream.WriteBlock(300, buffer.data()));
    EXPECT_TRUE(stream.FlushPending());
    stream.FlushTick();   // file 1 is looked at first
    EXPECT_FALSE(stream.FileDirty(1));
    EXPECT_TRUE(stream.FileDirty(0));
    stream.FlushTick();
    EXPECT_FALSE(stream.FileDirty(0));
    EXPECT_TRUE(stream.FlushPending());
    stream.FlushTick();   // nothing dirty: the flush stops
    EXPECT_FALSE(stream.FlushPending());
}

// The descriptors this process holds on files without a name.
std::vector<int> UnnamedFiles()
{
    std::vector<int> fds;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        struct stat info {};
        const int fd = std::stoi(entry.path().filename().string());
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 0)
            fds.push_back(fd);
    }
    return fds;
}

TEST(WavTmpStream, WithoutTheWriteCacheBlocksLeaveTheSystemsCache)
{
    TTempDir dir;
    if (!PageCacheWorksIn(dir.Path().string()))
        GTEST_SKIP() << "the file system of " << dir.Path() << " does not keep written pages in the cache";
    for (bool writeCache : {true, false}) {
        SCOPED_TRACE(writeCache);
        const std::vector<int> before = UnnamedFiles();
        TWavTmpStream stream;
        stream.Open(dir.File("~arv00000001~.tmp"), writeCache);
        for (int32_t block = 0; block < 64; ++block)
            ASSERT_TRUE(stream.WriteBlock(block, Block(float(block)).data()));
        std::vector<int> storage = UnnamedFiles();
        std::erase_if(storage, [&](int fd) { return std::find(before.begin(), before.end(), fd) != before.end(); });
        ASSERT_EQ(storage.size(), 1u);
        // The last blocks may still be on their way; the rest has left.
        if (writeCache)
            EXPECT_GT(CachedFraction(storage[0]), 0.5);
        else
            EXPECT_LT(CachedFraction(storage[0]), 0.3);
        std::vector<TStereoSample> buffer(65536);
        for (int32_t block : {0, 31, 63}) {
            ASSERT_TRUE(stream.ReadBlock(block, buffer.data()));
            EXPECT_TRUE(IsBlock(buffer, float(block))) << block;
        }
    }
}

struct TErrorCase {
    const char* Name;
    std::deque<TFatalErrorAnswer> Answers;
    bool Result;
    int Asked;
    int Aborts;
};

class WavTmpStreamErrors : public WavTmpStreamFiles, public testing::WithParamInterface<TErrorCase> {};

// File 0 is created only when block 10 is read, after block 300 raised the highest block: the
// read finds an empty file, which is a read error.
TEST_P(WavTmpStreamErrors, ReadError)
{
    const TErrorCase& c = GetParam();
    ASSERT_TRUE(stream.WriteBlock(300, buffer.data()));
    TScriptedErrors errors(c.Answers);
    int aborts = 0;
    stream.OnFatalErrorAbort = [&] { ++aborts; };
    EXPECT_EQ(stream.ReadBlock(10, buffer.data()), c.Result);
    EXPECT_TRUE(IsBlock(buffer, 0));
    EXPECT_EQ(int(errors.Asked.size()), c.Asked);
    EXPECT_EQ(aborts, c.Aborts);
    EXPECT_NE(errors.Asked.front().find("~00~.tmp\n\nFehler beim Lesen der Temorärdatei."), std::string::npos);
    EXPECT_NE(errors.Asked.front().find("Error while reading temporary file stream."), std::string::npos);
}

TEST_P(WavTmpStreamErrors, WriteError)
{
    const TErrorCase& c = GetParam();
    stream.Open(dir.File("missing/~arv1~.tmp"), true);
    TScriptedErrors errors(c.Answers);
    int aborts = 0;
    stream.OnFatalErrorAbort = [&] { ++aborts; };
    EXPECT_EQ(stream.WriteBlock(2, buffer.data()), c.Result);
    EXPECT_EQ(int(errors.Asked.size()), c.Asked);
    EXPECT_EQ(aborts, c.Aborts);
    EXPECT_EQ(stream.HighestBlock(), -1);   // an ignored write does not count as stored
    EXPECT_NE(errors.Asked.front().find("Error while writing temporary file stream."), std::string::npos);
}

// The background flush of a storage file whose data cannot be synced (its descriptor is made a
// pipe's, which has nothing to sync) meets the same box as a failed write.
TEST_P(WavTmpStreamErrors, FlushError)
{
    const TErrorCase& c = GetParam();
    const std::vector<int> before = UnnamedFiles();
    ASSERT_TRUE(stream.WriteBlock(2, buffer.data()));
    std::vector<int> storage = UnnamedFiles();
    std::erase_if(storage, [&](int fd) { return std::find(before.begin(), before.end(), fd) != before.end(); });
    ASSERT_EQ(storage.size(), 1u);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    ASSERT_EQ(::dup2(pipeEnds[1], storage[0]), storage[0]);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    TScriptedErrors errors(c.Answers);
    int aborts = 0;
    stream.OnFatalErrorAbort = [&] { ++aborts; };
    EXPECT_EQ(stream.FlushTick(), c.Result);
    EXPECT_EQ(int(errors.Asked.size()), c.Asked);
    EXPECT_EQ(aborts, c.Aborts);
    EXPECT_FALSE(stream.FileDirty(0));
    ASSERT_FALSE(errors.Asked.empty());
    EXPECT_NE(errors.Asked.front().find("~00~.tmp"), std::string::npos);
    EXPECT_NE(errors.Asked.front().find("Error while writing temporary file stream."), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(WavTmpStream, WavTmpStreamErrors,
                         testing::Values(TErrorCase{"Ignore", {TFatalErrorAnswer::Ignore}, true, 1, 0},
                                         TErrorCase{"Abort", {TFatalErrorAnswer::Abort}, false, 1, 1},
                                         TErrorCase{"RetryTwiceThenAbort",
                                                    {TFatalErrorAnswer::Retry, TFatalErrorAnswer::Retry,
                                                     TFatalErrorAnswer::Abort},
                                                    false,
                                                    3,
                                                    1}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Without the write cache the blocks go to their file from the store's own thread. A write that
// fails there (the file may not grow, as on a full disk) meets the same box at the next transfer,
// a later write or the read, as the thread's pace decides; whatever the answer, no block is lost
// or mixed up with another.
struct TLateErrorCase {
    const char* Name;
    TFatalErrorAnswer Answer;
    int Asked;          // boxes until the blocks are settled
    bool TransfersOk;   // the writes and the read after them, one of which met the failure
    bool Kept;          // the blocks whose write failed read what was written to them afterwards
};

class WavTmpStreamLateErrors : public testing::TestWithParam<TLateErrorCase>, public TFatalErrorHandler {
protected:
    // Retry lifts the limit first, as a user who made room on the disk would.
    TFatalErrorAnswer AskAbortRetryIgnore(const std::string& aText) override
    {
        asked.push_back(aText);
        if (GetParam().Answer == TFatalErrorAnswer::Retry)
            limit.reset();
        return GetParam().Answer;
    }
    void ShowError(const std::string&) override {}

    TTempDir dir;
    std::optional<TFileSizeLimit> limit;
    std::vector<std::string> asked;
};

TEST_P(WavTmpStreamLateErrors, AFailedBackgroundWriteIsAnsweredAtTheNextTransfer)
{
    const TLateErrorCase& c = GetParam();
    SetFatalErrorHandler(this);
    TWavTmpStream stream;
    stream.Open(dir.File("~arv00000002~.tmp"), false);
    int aborts = 0;
    stream.OnFatalErrorAbort = [&] { ++aborts; };
    limit.emplace(4 * WavTmpBlockBytes);   // blocks 0..3 fit, 4 and 5 do not
    ASSERT_TRUE(limit->Set());
    bool transfersOk = true;
    for (int32_t block = 0; block < 6; ++block)
        transfersOk = stream.WriteBlock(block, Block(float(block + 1)).data()) && transfersOk;
    std::vector<TStereoSample> buffer(65536);
    transfersOk = stream.ReadBlock(1, buffer.data()) && transfersOk;
    EXPECT_EQ(transfersOk, c.TransfersOk);
    limit.reset();
    SetFatalErrorHandler(nullptr);
    EXPECT_EQ(int(asked.size()), c.Asked);
    ASSERT_FALSE(asked.empty());
    EXPECT_NE(asked.front().find("~00~.tmp"), std::string::npos) << asked.front();
    EXPECT_NE(asked.front().find("Error while writing temporary file stream."), std::string::npos);
    EXPECT_EQ(aborts, c.Answer == TFatalErrorAnswer::Abort ? 1 : 0);
    if (c.Answer == TFatalErrorAnswer::Abort)
        return;
    for (int32_t block = 0; block < 6; ++block) {
        ASSERT_TRUE(stream.ReadBlock(block, buffer.data()));
        const float expected = block < 4 || c.Kept ? float(block + 1) : 0;
        EXPECT_TRUE(IsBlock(buffer, expected)) << block;
    }
}

INSTANTIATE_TEST_SUITE_P(WavTmpStream, WavTmpStreamLateErrors,
                         testing::Values(TLateErrorCase{"Retry", TFatalErrorAnswer::Retry, 1, true, true},
                                         TLateErrorCase{"Ignore", TFatalErrorAnswer::Ignore, 2, true, false},
                                         TLateErrorCase{"Abort", TFatalErrorAnswer::Abort, 1, false, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(WavTmpStream, MemoryMode)
{
    TWavTmpStream stream;
    stream.Open("  ", false);
    ASSERT_TRUE(stream.MemoryMode());
    std::vector<TStereoSample> buffer = Block(1);
    ASSERT_TRUE(stream.WriteBlock(32767, Block(0.25f).data()));
    ASSERT_TRUE(stream.WriteBlock(7, Block(0.5f).data()));
    EXPECT_FALSE(stream.WriteBlock(32768, buffer.data()));
    EXPECT_TRUE(stream.ReadBlock(32767, buffer.data()));
    EXPECT_TRUE(IsBlock(buffer, 0.25f));
    EXPECT_TRUE(stream.ReadBlock(6, buffer.data()));
    EXPECT_TRUE(IsBlock(buffer, 0));
    stream.Truncate(8);
    EXPECT_EQ(stream.HighestBlock(), 7);
    EXPECT_TRUE(stream.ReadBlock(7, buffer.data()));
    EXPECT_TRUE(IsBlock(buffer, 0.5f));
    stream.FreeAll();
    EXPECT_EQ(stream.HighestBlock(), -1);
    ASSERT_TRUE(stream.WriteBlock(0, Block(2).data()));   // the table is still there after FreeAll
    EXPECT_TRUE(stream.ReadBlock(7, buffer.data()));
    EXPECT_TRUE(IsBlock(buffer, 0));
}

TEST(WavTmpStream, ErrorTextsWithoutHandler)
{
    // No handler installed: the answer is Abort, never a loop.
    EXPECT_EQ(ShowTempReadError("/x/y.tmp"), TFatalErrorAnswer::Abort);
    TScriptedErrors errors({TFatalErrorAnswer::Retry});
    EXPECT_EQ(ShowSourceReadError("/music/a.wav"), TFatalErrorAnswer::Retry);
    EXPECT_EQ(errors.Asked.front(),
              "/music/a.wav\n\nFehler beim Lesen der Datei.\n\nError while reading file stream.\n\n");
    ShowFatalError("text");
    EXPECT_EQ(errors.Shown, std::vector<std::string>{"text"});
}

}   // namespace
