/*
 * Checks where a sample store keeps its data: how temporary files are named, when they are used
 * instead of memory, and which private folder holds them. OpenSampleBuffer brings these together,
 * turning the settings into an open store in file or memory mode. The folder tests work in a fresh
 * temporary directory and compare real permission bits.
 */
#include "samplestore/WavTmpTempFiles.h"

#include "samplestore/FakeLoader.h"
#include "samplestore/WavTmp.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Uses lstat so that a symbolic link reports its own type, not that of its target. A path that
// cannot be examined gives 0, which passes for neither a directory nor mode 0700.
mode_t ModeOf(const std::string& aPath)
{
    struct stat info {};
    return ::lstat(aPath.c_str(), &info) == 0 ? info.st_mode : 0;
}

TEST(WavTmpTempFiles, NamesAreUniqueAndShaped)
{
    const std::string a = MakeTempFileName("/var/tmp", " wav ");
    const std::string b = MakeTempFileName("/var/tmp/", "wav");
    EXPECT_NE(a, b);
    EXPECT_TRUE(std::regex_match(a, std::regex("/var/tmp/~arv[0-9A-F]{16}~\\.wav"))) << a;
    // 21 characters are the folder with its slash (9), "~arv" (4) and the first 8 of the 16 hex
    // digits, so names made by one process differ only in the last 8.
    EXPECT_EQ(a.substr(0, 21), b.substr(0, 21));   // same process part
    EXPECT_TRUE(std::regex_match(MakeTempFileName("", ""), std::regex("~arv[0-9A-F]{16}~\\.tmp")));
    EXPECT_TRUE(std::regex_match(MakeTempFileName("", ".x"), std::regex("~arv[0-9A-F]{16}~\\.x")));
}

TEST(WavTmpTempFiles, UseTempFiles)
{
    // The limit is given in units of 1048576 bytes and the figure compared with it in bytes. Mode
    // 0 refuses files and mode 1 demands them whatever the figure; modes 2 and 3 use them only
    // when it is strictly below the limit, so exactly 1024 * MB still stays in memory.
    const uint64_t MB = 1048576;
    EXPECT_FALSE(UseTempFiles(0, 1024, 10 * MB));
    EXPECT_TRUE(UseTempFiles(1, 1024, 100000 * MB));
    EXPECT_TRUE(UseTempFiles(2, 1024, 900 * MB));
    EXPECT_FALSE(UseTempFiles(2, 1024, 2000 * MB));
    EXPECT_FALSE(UseTempFiles(2, 1024, 1024 * MB));
    EXPECT_TRUE(UseTempFiles(3, 1024, 1024 * MB - 1));
    EXPECT_TRUE(UseTempFiles(2, int64_t(1) << 40));   // the machine's own figures
}

TEST(WavTmpTempFiles, PrivateFolderIsOursAlone)
{
    TTempDir dir;
    const std::string expected = dir.File("aurivestra-" + std::to_string(::geteuid()));
    EXPECT_EQ(PrivateTempFolder(dir.Path().string()), expected);
    EXPECT_EQ(ModeOf(expected) & 07777, 0700u);
    // An existing folder is taken again, but its mode must be tightened back to 0700 on the next
    // call.
    fs::permissions(expected, fs::perms::all);
    EXPECT_EQ(PrivateTempFolder(dir.Path().string() + "/"), expected);
    EXPECT_EQ(ModeOf(expected) & 07777, 0700u);
}

TEST(WavTmpTempFiles, PlantedLinkIsNotFollowed)
{
    TTempDir dir, elsewhere;
    const std::string planted = dir.File("aurivestra-" + std::to_string(::geteuid()));
    fs::create_directory_symlink(elsewhere.Path(), planted);
    const std::string folder = PrivateTempFolder(dir.Path().string());
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder, planted);
    EXPECT_EQ(fs::path(folder).parent_path(), dir.Path());
    EXPECT_TRUE(S_ISDIR(ModeOf(folder)));
    EXPECT_EQ(ModeOf(folder) & 07777, 0700u);
    // A missing parent is not created; the empty result reports the failure.
    EXPECT_EQ(PrivateTempFolder(dir.File("missing/deeper")), "");
}

TEST(WavTmpTempFiles, OpenSampleBufferChoosesTheStorage)
{
    TTempDir dir;
    TWavTmp store;
    TSampleBufferSettings settings;
    settings.TempFiles = 1;
    settings.TempFolder = dir.Path().string();
    auto loader = std::make_unique<TFakeLoader>(3 * 65536);
    // Taken before the move, since the unique_ptr is empty afterwards.
    TFakeLoader* source = loader.get();
    ASSERT_TRUE(OpenSampleBuffer(store, std::move(loader), settings));
    EXPECT_EQ(store.Loader(), source);
    const TWavTmpStream& stream = store.Cache()->FAT().Stream();
    EXPECT_FALSE(stream.MemoryMode());
    const std::string folder = dir.File("aurivestra-" + std::to_string(::geteuid()));
    EXPECT_EQ(fs::path(stream.BaseName()).parent_path(), folder);
    // The cache holds three blocks, so writing five pushes out block 0, which opens storage file
    // 0. The read of frame 0 below then has to fetch it back from there.
    for (int32_t b = 0; b < 5; ++b)
        store.PutFrame(int64_t(b) << 16, {1, 1});
    EXPECT_TRUE(stream.FileOpen(0));
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_TRUE(store.GetFrame(0).Left == 1.0f);

    settings.TempFiles = 0;
    ASSERT_TRUE(OpenSampleBuffer(store, nullptr, settings));
    EXPECT_TRUE(store.Cache()->FAT().Stream().MemoryMode());

    // With files demanded there is no fallback to memory: the call fails, and the store that was
    // open before it ends up closed.
    settings.TempFiles = 1;
    settings.TempFolder = dir.File("missing/deeper");
    EXPECT_FALSE(OpenSampleBuffer(store, nullptr, settings));
    EXPECT_FALSE(store.Opened());
}

}   // namespace
