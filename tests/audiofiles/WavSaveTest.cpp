/*
 * Tests the buffered file writer beneath the savers through a small subclass that adds no header,
 * so the file holds exactly the bytes passed in. Settings are made before Open, bytes then go
 * through the buffer or past it, and Close writes out what is left before a test reads the file
 * back.
 */
#include "audiofiles/WavSave.h"

#include "support/PageCache.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// A saver of raw bytes, to reach the buffered writer.
class TRawSaver : public TWavSave {
public:
    // Closes here because the base class destructor can no longer reach this class's Close. The
    // IsOpen check keeps a Close without an open file from doing anything.
    ~TRawSaver() override { Close(); }
    bool Open(const std::string& aFileName) override { return CreateOutputFile(aFileName); }
    void Close() override
    {
        if (IsOpen())
            CloseOutputFile();
    }
    bool WriteSamples(const TStereoSample*, int64_t) override { return false; }
    bool WriteSample(const TStereoSample&) override { return false; }
    using TWavSave::FlushAndSeek;
    using TWavSave::FlushBuffer;
    using TWavSave::WriteBytes;
};

std::string SaveBytes(size_t n, char c) { return std::string(n, c); }

TEST(WavSave, FormatChangesOnlyWhileClosed)
{
    TTempDir dir;
    TRawSaver saver;
    EXPECT_TRUE(saver.IsSaver());
    saver.SetFrequency(22050);
    saver.SetBitsPerSample(4);
    ASSERT_TRUE(saver.Open(dir.File("a.raw")));
    // Both calls come after Open and must change nothing.
    saver.SetFrequency(8000);
    saver.SetWindowsWriteCache(true);
    EXPECT_EQ(saver.Frequency(), 22050);
    EXPECT_FALSE(saver.WindowsWriteCache());
    EXPECT_EQ(saver.Quantizer(0).Bits(), 16);   // below 8 bits: 16
}

TEST(WavSave, BufferedWritesLandInOrder)
{
    TTempDir dir;
    const std::string file = dir.File("a.raw");
    TRawSaver saver;
    ASSERT_TRUE(saver.Open(file));
    const std::string a = SaveBytes(100, 'a'), b = SaveBytes(262100, 'b'), c = SaveBytes(10, 'c'),
                      d = SaveBytes(300000, 'd'), e = SaveBytes(5, 'e');
    EXPECT_EQ(saver.WriteBytes(a.data(), 100), 100);
    EXPECT_EQ(saver.WriteBytes(b.data(), 262100), 262100);   // flushes the first piece first
    // The second piece fits the buffer alone but not behind the 100 waiting bytes, so only those
    // are on disk. GetFileSize counts the waiting bytes too: 100 + 262,100.
    EXPECT_EQ(ReadFileBytes(file).size(), 100u);
    EXPECT_EQ(saver.GetFileSize(), 262200);
    EXPECT_EQ(saver.WriteBytes(c.data(), 10), 10);
    EXPECT_EQ(saver.WriteBytes(d.data(), 300000), 300000);   // past the buffer: straight through
    EXPECT_EQ(saver.GetFileSize(), 562210);
    EXPECT_EQ(saver.WriteBytes(e.data(), 5), 5);
    // Writes out the waiting bytes before moving, so the last piece still lands at the end. The
    // next four bytes then replace bytes 4 to 7, and the rest of the file stays.
    EXPECT_TRUE(saver.FlushAndSeek(4));
    EXPECT_EQ(saver.WriteBytes("WXYZ", 4), 4);
    saver.Close();
    EXPECT_FALSE(saver.Failed());
    const std::string expected = "aaaaWXYZ" + a.substr(8) + b + c + d + e;
    EXPECT_EQ(ReadFileBytes(file), expected);
}

TEST(WavSave, WithoutTheWriteCacheTheFileLeavesTheSystemsCache)
{
    TTempDir dir;
    if (!PageCacheWorksIn(dir.Path().string()))
        GTEST_SKIP() << "the file system of " << dir.Path() << " does not keep written pages in the cache";
    const std::string file = dir.File("big.raw");
    const std::string piece(100000, 'z');   // buffered, and flushed in pieces of other sizes
    for (bool writeCache : {true, false}) {
        SCOPED_TRACE(writeCache);
        TRawSaver saver;
        saver.SetWindowsWriteCache(writeCache);
        ASSERT_TRUE(saver.Open(file));
        for (int i = 0; i < 320; ++i)
            ASSERT_EQ(saver.WriteBytes(piece.data(), int64_t(piece.size())), int64_t(piece.size()));
        saver.Close();
        ASSERT_FALSE(saver.Failed()) << saver.ErrorText();
        EXPECT_EQ(std::filesystem::file_size(file), 32000000u);
        // Measured before the contents are read back, since reading would bring the pages into the
        // cache again.
        if (writeCache)
            EXPECT_GT(CachedFraction(file), 0.5);
        else
            EXPECT_LT(CachedFraction(file), 0.05);
    }
    EXPECT_EQ(ReadFileBytes(file).substr(31999990), std::string(10, 'z'));
}

TEST(WavSave, WritesWithoutAFileFail)
{
    TRawSaver saver;
    // Without an open file no byte is accepted, so the count is 0.
    EXPECT_EQ(saver.WriteBytes("x", 1), 0);
    EXPECT_FALSE(saver.FlushBuffer());
    EXPECT_FALSE(saver.Open("/nonexistent-folder/a.raw"));
    EXPECT_NE(saver.ErrorText().find("/nonexistent-folder/a.raw"), std::string::npos);
}

}   // namespace
