/*
 * Checks how settings values turn into list positions and back, and how folder paths are
 * completed, expanded and compared. The conversions run from one table: each row holds a function,
 * its input and the result expected, and one parameterized body calls them all. The folder tests
 * create real directories and a symbolic link in a temporary folder, since the results depend on
 * the current directory and on what a path leads to.
 */
#include "setup/SetupValues.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Name ends up in the test's name, so it has to be unique in the table and made of letters, digits
// and underscores. Map takes a single int; functions with more arguments need a wrapper.
struct TItemCase {
    const char* Name;
    int (*Map)(int);
    int In, Out;
};

int FrequencyMaxTicked(int aItem) { return FrequencyMaxOfItem(aItem, true); }
int FrequencyMaxUnticked(int aItem) { return FrequencyMaxOfItem(aItem, false); }
// The 3 counts list entries, including the default at the top for kind 0: device -1 gives item 0,
// device 0 gives item 1, and device 2 would need item 3, so it falls back to 0.
int PcmDeviceItem(int aDevice) { return DeviceListItem(aDevice, 0, 3); }
int ServerDeviceItem(int aDevice) { return DeviceListItem(aDevice, 1, 3); }
int PcmDeviceOfItem(int aItem) { return DeviceOfListItem(aItem, 0); }
// Kind 2 here and kind 1 above: neither has a default entry in front, so item and device number
// are equal.
int ServerDeviceOfItem(int aItem) { return DeviceOfListItem(aItem, 2); }

class SetupItems : public testing::TestWithParam<TItemCase> {};

TEST_P(SetupItems, MapAsTheListsShowThem)
{
    const TItemCase& c = GetParam();
    EXPECT_EQ(c.Map(c.In), c.Out);
}

// The fallbacks differ by direction: an unlisted rate selects item 0, while an item outside the
// list, such as -1 or 10, stores 44100.
INSTANTIATE_TEST_SUITE_P(
    Table, SetupItems,
    testing::Values(
        TItemCase{"AutoRate", PlayFrequencyItem, 0, 0}, TItemCase{"FirstRate", PlayFrequencyItem, 22050, 1},
        TItemCase{"LastRate", PlayFrequencyItem, 192000, 9},
        TItemCase{"UnlistedRateIsAuto", PlayFrequencyItem, 11025, 0},
        TItemCase{"AutoItemStoresZero", PlayFrequencyOfItem, 0, 0},
        TItemCase{"RateItem", PlayFrequencyOfItem, 5, 48000},
        TItemCase{"ItemBeyondStores44100", PlayFrequencyOfItem, 10, 44100},
        TItemCase{"NoItemStores44100", PlayFrequencyOfItem, -1, 44100},
        TItemCase{"MaxOf48000", FrequencyMaxItem, 48000, 1}, TItemCase{"MaxOf192000", FrequencyMaxItem, 192000, 5},
        TItemCase{"MaxOfNoneIsFirstItem", FrequencyMaxItem, 0, 0},
        TItemCase{"MaxOfUnlistedIsFirstItem", FrequencyMaxItem, 22050, 0},
        TItemCase{"MaxItemStoresItsRate", FrequencyMaxTicked, 3, 96000},
        TItemCase{"MaxNoItemStores44100", FrequencyMaxTicked, -1, 44100},
        TItemCase{"MaxUntickedStoresZero", FrequencyMaxUnticked, 3, 0}, TItemCase{"Bits8", PlayBitsItem, 8, 0},
        TItemCase{"Bits32", PlayBitsItem, 32, 3}, TItemCase{"BitsItem2", PlayBitsOfItem, 2, 24},
        TItemCase{"PcmDefaultIsFirstEntry", PcmDeviceItem, -1, 0}, TItemCase{"PcmFirstDevice", PcmDeviceItem, 0, 1},
        TItemCase{"PcmBeyondListIsFirstEntry", PcmDeviceItem, 2, 0}, TItemCase{"ServerDevice", ServerDeviceItem, 2, 2},
        TItemCase{"ServerBeyondListIsFirstEntry", ServerDeviceItem, 3, 0},
        TItemCase{"ServerDefaultOfOtherKindIsFirstEntry", ServerDeviceItem, -1, 0},
        TItemCase{"PcmFirstEntryStoresDefault", PcmDeviceOfItem, 0, -1},
        TItemCase{"PcmSecondEntryStoresZero", PcmDeviceOfItem, 1, 0},
        TItemCase{"ServerEntryStoresItself", ServerDeviceOfItem, 1, 1},
        TItemCase{"TempFilesMemory", TempFilesItem, 0, 0}, TItemCase{"TempFilesFiles", TempFilesItem, 1, 1},
        TItemCase{"TempFiles5IsAuto", TempFilesItem, 5, 2},
        TItemCase{"TempFilesNegativeIsMemory", TempFilesItem, -1, 0},
        TItemCase{"Limit500ShowsAs1024", ShownTempFileLimit, 500, 1024},
        TItemCase{"Limit4096Stays", ShownTempFileLimit, 4096, 4096}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(SetupFolders, KeepTheirCaseAndEndInASlash)
{
    EXPECT_EQ(NormalizeFolderPath("/tmp/Mixed/Case"), "/tmp/Mixed/Case/");
    EXPECT_EQ(NormalizeFolderPath("/tmp/Mixed/Case/"), "/tmp/Mixed/Case/");
    // An empty path gets no slash, which would turn it into the root folder.
    EXPECT_EQ(NormalizeFolderPath(""), "");
}

TEST(SetupFolders, TypedFoldersExpandToFullPaths)
{
    TTempDir dir;
    const std::string base = dir.Path().string();
    std::filesystem::create_directory(base + "/Sub");
    // The current directory belongs to the whole process, so it is put back before the temporary
    // folder goes. The checks in between are EXPECT, which lets a failure still reach that step.
    const std::string previous = std::filesystem::current_path().string();
    std::filesystem::current_path(base);
    EXPECT_EQ(ExpandFolderPath("Sub/"), base + "/Sub/");
    // Dots are resolved, but no closing slash is added; the line above shows that a typed one is
    // kept.
    EXPECT_EQ(ExpandFolderPath("./Sub/../Sub"), base + "/Sub");
    EXPECT_EQ(ExpandFolderPath(""), "");
    std::filesystem::current_path(previous);
    EXPECT_EQ(ExpandFolderPath("~/Music/"), std::string(std::getenv("HOME")) + "/Music/");
}

TEST(SetupFolders, SameFolderComparesWhatThePathsLeadTo)
{
    TTempDir dir;
    const std::string base = dir.Path().string();
    std::filesystem::create_directory(base + "/Docs");
    std::filesystem::create_directory_symlink(base + "/Docs", base + "/Link");
    EXPECT_TRUE(SameFolder(base + "/Docs/", base + "/Docs"));
    // The names differ, so only following the link can make these equal.
    EXPECT_TRUE(SameFolder(base + "/Docs/", base + "/Link/"));
    EXPECT_TRUE(SameFolder(base + "/Docs/", base + "/./Docs/../Docs/"));
    EXPECT_FALSE(SameFolder(base + "/Docs/", base + "/docs/")) << "letter case counts";
    EXPECT_FALSE(SameFolder("", ""));
    // Other was not created, so this also covers a path that leads nowhere.
    EXPECT_FALSE(SameFolder(base + "/Docs/", base + "/Other/"));
}

}   // namespace
