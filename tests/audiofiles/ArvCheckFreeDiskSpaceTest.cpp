#include "audiofiles/ArvCheckFreeDiskSpace.h"

#include "audiofiles/ArvLoadSave.h"
#include "audiofiles/WavLoadArv.h"
#include "foundation/ArvCfgRecord.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace {

struct SpaceCase {
    const char* Name;
    int64_t Frames;
    int32_t Frequency, Bits;
    bool Stereo;
    int32_t FileType, FileFormat;
    int32_t Kbps;     // the saver's highest rate; 0: the codec's
    int64_t Needed;   // bytes, before the 4,096 to spare
};

class HasFreeDiskSpaceTable : public testing::TestWithParam<SpaceCase> {};

// The answer turns from false to true exactly where the free space passes needed + 4,096.
TEST_P(HasFreeDiskSpaceTable, NeedsTheEstimatePlusFourKilobytes)
{
    const SpaceCase& c = GetParam();
    int64_t free = 0;
    std::string asked;
    const TFreeSpaceQuery query = [&](const std::string& aFolder) -> std::optional<int64_t> {
        asked = aFolder;
        return free;
    };
    free = c.Needed + 4096;
    EXPECT_FALSE(
        HasFreeDiskSpace("/music", c.Frames, c.Frequency, c.Bits, c.Stereo, c.FileType, c.FileFormat, c.Kbps, query));
    EXPECT_EQ(asked, "/music");
    free = c.Needed + 4097;
    EXPECT_TRUE(
        HasFreeDiskSpace("/music", c.Frames, c.Frequency, c.Bits, c.Stereo, c.FileType, c.FileFormat, c.Kbps, query));
}

INSTANTIATE_TEST_SUITE_P(
    Table, HasFreeDiskSpaceTable,
    testing::Values(SpaceCase{"RiffStereo16", 441000, 44100, 16, true, FileTypeRiff, 1, 0, 1764000},
                    SpaceCase{"RiffMono24", 1000, 48000, 24, false, FileTypeRiff, 1, 0, 3000},
                    SpaceCase{"ExternalEncoderCountsAsPcm", 441000, 44100, 16, true, FileTypeMP3Extern, 85, 0, 1764000},
                    SpaceCase{"ZodAt320kbps", 441000, 44100, 16, true, FileTypeArv, 3, 320, 400000},
                    SpaceCase{"ZodAtItsHighestRate", 441000, 44100, 16, true, FileTypeArv, 3, 0, 640000},
                    SpaceCase{"MP3At256kbps", 441000, 44100, 16, true, FileTypeMP3, 85, 256, 320000},
                    SpaceCase{"MP3AtItsHighestRate", 441000, 44100, 16, true, FileTypeMP3, 85, 0, 400000},
                    SpaceCase{"AdpcmStereoOneFullBlock", 1019, 44100, 16, true, FileTypeArv, 2, 0, 1024 + 256},
                    SpaceCase{"AdpcmStereoStartedBlock", 1020, 44100, 16, true, FileTypeArv, 2, 0, 2048 + 256},
                    SpaceCase{"AdpcmMono", 2043, 44100, 16, false, FileTypeArv, 2, 0, 2048 + 256},
                    // Ten hours of 32-bit stereo at 192 kHz: 55 GB, far beyond 32 bits.
                    SpaceCase{"LongRecording", int64_t(192000) * 36000, 192000, 32, true, FileTypeRiff, 1, 0,
                              int64_t(192000) * 36000 * 8}),
    [](const auto& info) { return std::string(info.param.Name); });

// The rate handed to the estimate is the one the saver will write at: the settings' or the save
// dialog's, the highest of a variable rate, and the codec's highest where it may go there.
TEST(SaveBitrate, IsTheHighestRateTheSaverWrites)
{
    TCfg cfg;
    cfg.kbps = 256;
    cfg.VBR = cfg.FullRate = false;
    EXPECT_EQ(SaveBitrate(FileTypeArv, ArvFormatZod, cfg, nullptr, true), 256);
    EXPECT_EQ(SaveBitrate(FileTypeArv, ArvFormatZod, cfg, nullptr, false), 128);
    cfg.VBR = true;
    EXPECT_EQ(SaveBitrate(FileTypeArv, ArvFormatZod, cfg, nullptr, true), 0);
    EXPECT_EQ(SaveBitrate(FileTypeArv, ArvFormatPcm, cfg, nullptr, true), 0);
    TWavSaveOptions options;
    options.MP3Set = true;
    options.Bitrate = 320;
    EXPECT_EQ(SaveBitrate(FileTypeMP3, 85, cfg, &options, true), 320);
    options.VBR = true;
    options.Bitrate = 96;
    options.VBRMaxBitrate = 224;
    EXPECT_EQ(SaveBitrate(FileTypeMP3, 85, cfg, &options, true), 224);
}

TEST(HasFreeDiskSpace, NoFolderNoCheckAndAnUnreadableFolderIsFull)
{
    const TFreeSpaceQuery never = [](const std::string&) -> std::optional<int64_t> {
        ADD_FAILURE() << "asked without a folder";
        return 0;
    };
    EXPECT_TRUE(HasFreeDiskSpace("", 441000, 44100, 16, true, FileTypeRiff, 1, 0, never));
    const TFreeSpaceQuery unknown = [](const std::string&) { return std::optional<int64_t>(); };
    EXPECT_FALSE(HasFreeDiskSpace("/music", 0, 44100, 16, true, FileTypeRiff, 1, 0, unknown));
}

// The real file system: a small file fits into a temporary folder, a missing folder counts as
// full, and no file system holds an exabyte.
TEST(HasFreeDiskSpace, AsksTheFileSystemOfTheFolder)
{
    TTempDir dir;
    ASSERT_TRUE(FolderFreeSpace(dir.Path().string()).has_value());
    EXPECT_GT(*FolderFreeSpace(dir.Path().string()), 0);
    EXPECT_TRUE(HasFreeDiskSpace(dir.Path().string(), 1000, 44100, 16, true, FileTypeRiff, 1, 0));
    EXPECT_FALSE(HasFreeDiskSpace(dir.File("missing"), 1000, 44100, 16, true, FileTypeRiff, 1, 0));
    EXPECT_FALSE(HasFreeDiskSpace(dir.Path().string(), int64_t(1) << 58, 44100, 16, true, FileTypeRiff, 1, 0));
}

}   // namespace
