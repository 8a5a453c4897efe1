// The song-list file as both its writers keep it, read back by Python's configparser.
#include "cdtools/SongListFile.h"

#include "support/Python.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Checks the song-list file by writing it, or laying down its bytes by hand, and reading it back.
// The list functions are compared with Python's configparser, which shows the keys really stored
// where the own reader would hide gaps. Each test has its own temporary folder, and the file does
// not exist until the test makes it.
class SongListFileTest : public testing::Test {
protected:
    TTempDir dir;
    const std::string file = dir.File("aurivestra.lst");
};

}   // namespace

TEST_F(SongListFileTest, GapsCloseOnReadingAndASaveRewritesTheListWithoutThem)
{
    // The keys are out of order, with gaps and an empty entry; the songs must come back by number,
    // and the name is then looked up in another case.
    WriteFileBytes(file, "[SelectedList]\nName=Party\n\n[Party]\n_010=/m/c.mp3\n_001=/m/a.wav\n_003=/m/b.arv\n"
                         "_004=\n\n[Quiet]\n_001=/m/q.wav\n");
    const std::vector<std::string> songs = ReadSongList(file, "party");
    EXPECT_EQ(songs, (std::vector<std::string>{"/m/a.wav", "/m/b.arv", "/m/c.mp3"}));
    EXPECT_EQ(SongListNames(file), (std::vector<std::string>{"Party", "Quiet"})) << "SelectedList is no list";
    EXPECT_EQ(ReadSelectedSongList(file), "Party");

    ASSERT_TRUE(WriteSongList(file, "Party", songs));
    // The song of _010 moves to _003, and its old key must be gone or it would be read twice.
    EXPECT_EQ(PythonIniValues(file, {"Party/_001", "Party/_002", "Party/_003", "Party/_004", "Party/_010", "Quiet/_001",
                                     "SelectedList/Name"}),
              (std::vector<std::string>{"/m/a.wav", "/m/b.arv", "/m/c.mp3", "<none>", "<none>", "/m/q.wav", "Party"}));
}

TEST_F(SongListFileTest, AMissingFileHoldsNoListsAndAnEmptyListLeavesNoSection)
{
    EXPECT_TRUE(SongListNames(file).empty());
    EXPECT_TRUE(ReadSongList(file, "Party").empty());
    EXPECT_EQ(ReadSelectedSongList(file), "");
    ASSERT_TRUE(WriteSongList(file, "Party", {"/m/a.wav"}));
    ASSERT_TRUE(WriteSongList(file, "Party", {}));
    EXPECT_TRUE(SongListNames(file).empty());
}

TEST_F(SongListFileTest, OnlyTheFirst999SongsAreWritten)
{
    std::vector<std::string> songs;
    // Two more than the three digits of a key can number.
    for (int i = 1; i <= 1001; ++i)
        songs.push_back("/m/" + std::to_string(i) + ".wav");
    ASSERT_TRUE(WriteSongList(file, "Long", songs));
    const std::vector<std::string> back = ReadSongList(file, "Long");
    ASSERT_EQ(back.size(), 999u);
    EXPECT_EQ(back.back(), "/m/999.wav");
    EXPECT_EQ(PythonIniValues(file, {"Long/_999"}), (std::vector<std::string>{"/m/999.wav"}));
}

TEST_F(SongListFileTest, AFileThatCannotBeWrittenIsReported)
{
    // A folder where the file should be: no one can replace it, not even root.
    std::filesystem::create_directory(file);
    EXPECT_FALSE(WriteSongList(file, "Party", {"/m/b.wav"}));
    EXPECT_FALSE(WriteSelectedSongList(file, "Party"));
}

TEST(SongListNames, NamesTheFileCannotKeepApartAreRefused)
{
    struct TCase {
        const char* Name;
        bool Refused;
    };
    // Brackets, equals signs and control characters would break the file's own syntax, and
    // SelectedList, in any case, is the section that holds the choice.
    const TCase cases[] = {
        {"Party", false},       {"Rock & Roll", false}, {"Müsik", false},      {"", true},
        {"SelectedList", true}, {"selectedlist", true}, {"My [Best]", true},   {"a]b", true},
        {"key=value", true},    {"tab\there", true},    {"line\nbreak", true},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(SongListNameRefused(c.Name), c.Refused) << c.Name;
    EXPECT_TRUE(SameSongListName("Party", "PARTY"));
    EXPECT_EQ(SongListKey(7), "_007");
}
