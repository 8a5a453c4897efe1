/*
 * Compares a cached file reader with the bytes it was given, at random places and sizes, then at
 * both ends of the file and after a failed open.
 */
#include "audiofiles/MP3FileCache.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Reads of every size up to a frame and more, anywhere in a file of several 64 KB blocks, give
// the file's bytes, and never any beyond its end.
TEST(MP3FileCache, ReadsGiveTheFilesBytesAcrossBlocksAndStopAtItsEnd)
{
    const TTempDir dir;
    // A fixed seed makes a failure repeatable.
    std::mt19937 random(5);
    // 328914 bytes, so the last block is only partly filled.
    std::string bytes(5 * 65536 + 1234, '\0');
    for (char& c : bytes)
        c = char(random());
    const std::string file = dir.File("bytes.mp3");
    WriteFileBytes(file, bytes);

    TMP3FileCache cache;
    ASSERT_TRUE(cache.Open(file));
    EXPECT_EQ(cache.Size(), int64_t(bytes.size()));
    std::vector<uint8_t> buffer(8192);
    for (int i = 0; i < 2000; ++i) {
        // The position may equal the size, where a read must give 0 bytes.
        const int64_t at = std::uniform_int_distribution<int64_t>(0, cache.Size())(random);
        const int64_t count = std::uniform_int_distribution<int64_t>(1, 4096)(random);
        cache.SetPosition(at);
        const int64_t n = cache.Read(buffer.data(), count);
        ASSERT_EQ(n, std::min(count, cache.Size() - at)) << "at " << at << ", " << count;
        ASSERT_EQ(std::string(buffer.begin(), buffer.begin() + n), bytes.substr(size_t(at), size_t(n)));
        EXPECT_EQ(cache.Position(), at + n);
    }
    // Positions outside the file are clamped to its ends.
    cache.SetPosition(cache.Size() + 10);
    EXPECT_EQ(cache.Position(), cache.Size());
    EXPECT_TRUE(cache.Eof());
    // At the end this gives 0, which a real zero byte gives too; Eof tells them apart.
    EXPECT_EQ(cache.ReadByte(), 0);
    EXPECT_EQ(cache.Read(buffer.data(), 10), 0);
    cache.SetPosition(-5);
    EXPECT_EQ(cache.Position(), 0);
    EXPECT_EQ(cache.ReadByte(), uint8_t(bytes[0]));

    // A failed open also lets go of the earlier file.
    EXPECT_FALSE(cache.Open(dir.File("missing.mp3")));
    EXPECT_EQ(cache.Read(buffer.data(), 10), 0);
}

}   // namespace
