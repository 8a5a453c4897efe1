#include "platform/WriteBehind.h"

#include "support/PageCache.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

TEST(WriteBehind, WrittenRangesLeaveTheCacheBehindTheWriter)
{
    TTempDir dir;
    if (!PageCacheWorksIn(dir.Path().string()))
        GTEST_SKIP() << "the file system of " << dir.Path() << " does not keep written pages in the cache";
    const std::string file = dir.File("big");
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    constexpr int64_t Piece = 256 << 10, Total = 4 * TWriteBehind::InFlightBytes;
    const std::vector<char> data(size_t(Piece), 'a');
    TWriteBehind behind(fd);
    for (int64_t at = 0; at < Total; at += Piece) {
        ASSERT_EQ(::pwrite(fd, data.data(), size_t(Piece), at), Piece);
        ASSERT_TRUE(behind.Written(at, Piece));
    }
    // All but the last ranges are on the disk and out of the cache while the writer goes on.
    EXPECT_LT(CachedFraction(fd), 0.3);
    ASSERT_TRUE(behind.Drain());
    EXPECT_LT(CachedFraction(fd), 0.05);
    // What left the cache is what was written.
    std::vector<char> back(data.size());
    ASSERT_EQ(::pread(fd, back.data(), size_t(Piece), Total / 2), Piece);
    EXPECT_EQ(back, data);
    ::close(fd);
}

// Adjoining writes are sent together once they add up; a write elsewhere sends what waits first,
// and Drain sends the rest: none of it stays cached.
TEST(WriteBehind, ShortAndScatteredWritesLeaveTheCacheOnDrain)
{
    TTempDir dir;
    if (!PageCacheWorksIn(dir.Path().string()))
        GTEST_SKIP() << "the file system of " << dir.Path() << " does not keep written pages in the cache";
    constexpr int64_t Piece = 128 << 10;
    const std::vector<char> data(size_t(Piece), 'b');
    const struct {
        const char* What;
        std::vector<int64_t> Offsets;
    } cases[] = {
        {"less than one sending", {0, Piece, 2 * Piece}},
        {"apart", {0, Piece, 4 * Piece, 5 * Piece}},
        {"backwards", {4 * Piece, 0, Piece}},
    };
    for (const auto& c : cases) {
        const std::string file = dir.File("short");
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        TWriteBehind behind(fd);
        for (const int64_t at : c.Offsets) {
            ASSERT_EQ(::pwrite(fd, data.data(), size_t(Piece), at), Piece);
            ASSERT_TRUE(behind.Written(at, Piece));
        }
        ASSERT_TRUE(behind.Drain());
        EXPECT_LT(CachedFraction(fd), 0.05) << c.What;
        ::close(fd);
    }
}

TEST(WriteBehind, WhatCannotWriteBehindWritesAsUsual)
{
    // A pipe has no pages to send or drop; a helper without a file does nothing.
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    TWriteBehind behind(pipe[1]);
    ASSERT_EQ(::write(pipe[1], "abcd", 4), 4);
    EXPECT_TRUE(behind.Written(0, 4));
    EXPECT_TRUE(behind.Drain());
    ::close(pipe[0]);
    ::close(pipe[1]);
    TWriteBehind none;
    EXPECT_TRUE(none.Written(0, 1 << 20));
    EXPECT_TRUE(none.Drain());
}

}   // namespace
