/*
 * Checks two things: that burn lists are written, extended and read back as ini files with one
 * numbered section per track, and that the helpers around the burner program build its arguments
 * and read its answers. The list tests fill a list in memory, write it into a folder of their own
 * and read the sections back with TCacheIniFile. The helper tests mostly hand literal texts to
 * functions and compare the results, while two of them work with real answer files in a private
 * folder.
 */
#include "trackprocessor/ArvCDBurnList.h"
#include "trackprocessor/ArvCDBurnerQueries.h"

#include "foundation/CacheIniFile.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The number goes into both path and title, so ranges that overlap give duplicates on purpose: (1,
// 2) and (2, 2) share /music/t2.mp3.
TArvCDBurnList NumberedBurnList(int aFirst, int aCount)
{
    TArvCDBurnList list;
    for (int i = aFirst; i < aFirst + aCount; ++i)
        list.AddTrack("/music/t" + std::to_string(i) + ".mp3", "Title " + std::to_string(i), "Artist");
    return list;
}

// The File values of Track01 .. Track99, up to the first gap.
std::vector<std::string> BurnListFiles(const std::string& aFile)
{
    // A section without a File value still adds an empty string, so a faulty section shows up in a
    // comparison instead of vanishing.
    const TCacheIniFile ini(aFile);
    std::vector<std::string> files;
    for (int n = 1; n <= 99 && ini.SectionExists(BurnListSection(n)); ++n)
        files.push_back(ini.ReadString(BurnListSection(n), "File", ""));
    return files;
}

class CDBurnListFile : public testing::Test {
protected:
    // Must stay declared before file: members are initialised in this order, and file is built
    // from dir.
    TTempDir dir;
    const std::string file = dir.File("cd.kcd");
};

TEST_F(CDBurnListFile, ANewListHoldsTheFirst99TracksAndCountsTheRest)
{
    // An older list is already in place. Writing with false as the second argument has to replace
    // it, not merge with it.
    WriteFileBytes(file, "[Track05]\nFile=/old.wav\n[Other]\nKey=1\n");
    TArvCDBurnList list = NumberedBurnList(1, 120);
    EXPECT_EQ(list.WriteList(file, false, nullptr), TTaskOutcome::Done);
    // 120 tracks are offered and 99 fit, which leaves 120 - 99 = 21. The result is still Done, so
    // only LeftOut tells a caller that tracks are missing.
    EXPECT_EQ(list.LeftOut(), 21);
    const std::vector<std::string> files = BurnListFiles(file);
    ASSERT_EQ(files.size(), 99u);
    EXPECT_EQ(files.front(), "/music/t1.mp3");
    EXPECT_EQ(files.back(), "/music/t99.mp3");
    const TCacheIniFile ini(file);
    EXPECT_FALSE(ini.SectionExists("Track100"));
    EXPECT_FALSE(ini.SectionExists("Other"));   // a new list is new through and through
    EXPECT_TRUE(ini.ValueExists("CD", "Title"));
    EXPECT_EQ(ini.ReadString("Track42", "Title", ""), "Title 42");
    EXPECT_EQ(ini.ReadString("Track42", "Artist", ""), "Artist");
}

TEST_F(CDBurnListFile, AppendingFillsUpTo99Only)
{
    // 97 of the 99 places are taken, so of five more tracks two fit and three are left out. The
    // index is zero-based: files[97] is Track98.
    ASSERT_EQ(NumberedBurnList(1, 97).WriteList(file, false, nullptr), TTaskOutcome::Done);
    TArvCDBurnList more = NumberedBurnList(200, 5);
    EXPECT_EQ(more.WriteList(file, true, nullptr), TTaskOutcome::Done);
    EXPECT_EQ(more.LeftOut(), 3);
    const std::vector<std::string> files = BurnListFiles(file);
    ASSERT_EQ(files.size(), 99u);
    EXPECT_EQ(files[97], "/music/t200.mp3");
    EXPECT_EQ(files[98], "/music/t201.mp3");
}

// Each answer to the duplicate question, for a list that names one new file twice after a file
// the list holds already.
struct TBurnDuplicateCase {
    // Given for every question of one run. The cancel branch of the test returns before Files is
    // compared, so that case may leave Files empty.
    int Answer;
    std::vector<std::string> Files;   // afterwards
};

class CDBurnListDuplicates : public CDBurnListFile, public testing::WithParamInterface<TBurnDuplicateCase> {};

// The first /b.wav is new and goes in unasked. The second is a duplicate only of an entry from the
// same run, so the check has to cover what was just added as well as what the file held.
TEST_P(CDBurnListDuplicates, AreAskedAboutInTurn)
{
    TArvCDBurnList first;
    first.AddTrack("/a.wav", "A", "X");
    ASSERT_EQ(first.WriteList(file, false, nullptr), TTaskOutcome::Done);
    const std::string before = ReadFileBytes(file);
    TArvCDBurnList list;
    list.AddTrack("/a.wav", "A", "X");
    list.AddTrack("/b.wav", "B", "X");
    list.AddTrack("/b.wav", "B", "X");
    std::vector<std::string> asked;
    // The handler gets the answer by reference, preset to AnswerYes, so one that leaves it alone
    // accepts the duplicate.
    const TTaskResult result = list.WriteList(file, true, [&](TArvCDBurnList&, const std::string& aFile, int& aAnswer) {
        EXPECT_EQ(aAnswer, TArvCDBurnList::AnswerYes);
        asked.push_back(aFile);
        aAnswer = GetParam().Answer;
    });
    // Cancelling ends the questions at the first one and must leave the file byte for byte as it
    // was, so nothing may be written while a question can still come.
    if (GetParam().Answer == TArvCDBurnList::AnswerCancel) {
        EXPECT_EQ(result, TTaskOutcome::Cancelled);
        EXPECT_EQ(asked, std::vector<std::string>{"/a.wav"});
        EXPECT_EQ(ReadFileBytes(file), before);
        return;
    }
    EXPECT_EQ(result, TTaskOutcome::Done);
    EXPECT_EQ(asked, (std::vector<std::string>{"/a.wav", "/b.wav"}));
    EXPECT_EQ(BurnListFiles(file), GetParam().Files);
}

// With 6 both duplicates are added, which makes four entries; with 7 both are dropped, which
// leaves two.
INSTANTIATE_TEST_SUITE_P(Answers, CDBurnListDuplicates,
                         testing::Values(TBurnDuplicateCase{6, {"/a.wav", "/a.wav", "/b.wav", "/b.wav"}},
                                         TBurnDuplicateCase{7, {"/a.wav", "/b.wav"}}, TBurnDuplicateCase{2, {}}));

// The lists overlap in t2 alone. With no one to ask, t2 is skipped silently, t3 is still appended
// and the result is Done.
TEST_F(CDBurnListFile, WithoutAHandlerADuplicateIsLeftOut)
{
    ASSERT_EQ(NumberedBurnList(1, 2).WriteList(file, false, nullptr), TTaskOutcome::Done);
    TArvCDBurnList again = NumberedBurnList(2, 2);
    EXPECT_EQ(again.WriteList(file, true, nullptr), TTaskOutcome::Done);
    EXPECT_EQ(BurnListFiles(file), (std::vector<std::string>{"/music/t1.mp3", "/music/t2.mp3", "/music/t3.mp3"}));
}

TEST_F(CDBurnListFile, AListThatCannotBeWrittenFails)
{
    // A file where the list's folder should be: no list can be made inside it.
    WriteFileBytes(dir.File("blocker"), "not a folder");
    const std::string inside = dir.File("blocker/cd.kcd");
    const TTaskResult result = NumberedBurnList(1, 3).WriteList(inside, false, nullptr);
    EXPECT_EQ(result, TTaskOutcome::Failed);
    // The reason has to name the path that stood in the way, so that a user can find it.
    EXPECT_NE(result.Reason().find(dir.File("blocker")), std::string::npos) << result.Reason();
    EXPECT_EQ(ReadFileBytes(dir.File("blocker")), "not a folder");
}

TEST(CDBurnerArguments, FollowTheBurnersOrderOneValueToAnArgument)
{
    using TArgs = std::vector<std::string>;
    // The drive name holds blanks and quotes and must still arrive as a single argument, unsplit
    // and without added quoting.
    TCDBurnCommand all{"0,1,0 \"DRIVE\"", true, true, true, 16, true, true};
    EXPECT_EQ(BurnArguments(all), (TArgs{"-nosplash", "-device", "0,1,0 \"DRIVE\"", "-nopause", "-dao", "-simulation",
                                         "-speed", "16", "-autostart", "-shutdown"}));
    // A default command has neither drive nor speed, and switches without a value are left out
    // altogether.
    EXPECT_EQ(BurnArguments(TCDBurnCommand{}), TArgs{"-nosplash"});
    EXPECT_EQ(DriveListArguments("/p/a b.tmp"), (TArgs{"-devicelist", "/p/a b.tmp"}));
    EXPECT_EQ(SpeedListArguments("D 1", "/p/a.tmp"), (TArgs{"-device", "D 1", "-speedlist", "/p/a.tmp"}));
    EXPECT_EQ(DiscStateArguments("D", "/t", "/d", "/e"),
              (TArgs{"-device", "D", "-time", "/t", "-disk", "/d", "-empty", "/e"}));
}

TEST(CDBurnerAnswers, SpeedsAreReadAndChosenAsTheirNumbers)
{
    // Blanks may stand before the number and before the x, and text after it is ignored. Without a
    // leading number the result is -1.
    EXPECT_EQ(BurnSpeedNumber("16x"), 16);
    EXPECT_EQ(BurnSpeedNumber(" 8 X (1200 kB/s)"), 8);
    EXPECT_EQ(BurnSpeedNumber("max"), -1);
    EXPECT_EQ(BurnSpeedNumber("x4"), -1);
    const std::vector<std::string> speeds{"4x", "8x", "16x"};
    // Picks the fastest speed not above the wanted one: for 10 that is 8x at index 1. The last
    // argument is the index to keep when none qualifies.
    EXPECT_EQ(BurnSpeedIndex(speeds, 16, 2), 2);
    EXPECT_EQ(BurnSpeedIndex(speeds, 10, 2), 1);
    EXPECT_EQ(BurnSpeedIndex(speeds, 2, 2), 2);    // none at or below: kept
    EXPECT_EQ(BurnSpeedIndex(speeds, -1, 0), 0);   // none chosen: kept
}

TEST(CDBurnerAnswers, DrivesThatCouldNotTravelAreNotOffered)
{
    EXPECT_EQ(OfferedBurnDrives({"0,0,0 WRITER", "", "  ", "1,0,0 \"Q\"", "2,0,0 \x1b[31m", "/dev/sr1"}),
              (std::vector<std::string>{"0,0,0 WRITER", "/dev/sr1"}));
}

using TLines = std::optional<std::vector<std::string>>;

TEST(CDBurnerAnswers, FreeTimeAndDiscState)
{
    // 12 minutes and 34 seconds are 754 seconds; the part after the point does not count.
    EXPECT_EQ(BurnFreeTimeMs(TLines{{"12:34.56"}}), 754000);
    EXPECT_EQ(BurnFreeTimeMs(TLines{{"0:00"}}), 0);
    // No answer, an empty one, a missing colon, letters for minutes and missing seconds all give
    // -1, which stays distinct from the 0 of a full disc.
    for (const TLines& bad :
         {TLines{}, TLines{std::vector<std::string>{}}, TLines{{"1234"}}, TLines{{"a:10"}}, TLines{{"3:"}}})
        EXPECT_EQ(BurnFreeTimeMs(bad), -1);
    const TLines time{{"74:00"}}, yes{{"1"}}, no{{"0"}}, junk{{"disc"}};
    EXPECT_EQ(EvaluateBurnDisc(time, yes, yes), TBurnDiscState::Ready);
    EXPECT_EQ(EvaluateBurnDisc(time, yes, TLines{}), TBurnDiscState::Ready);   // no empty answer: empty
    EXPECT_EQ(EvaluateBurnDisc(time, TLines{}, yes), TBurnDiscState::NoDisc);
    EXPECT_EQ(EvaluateBurnDisc(time, junk, yes), TBurnDiscState::NoDisc);
    EXPECT_EQ(EvaluateBurnDisc(time, yes, no), TBurnDiscState::NotEmpty);
    EXPECT_EQ(EvaluateBurnDisc(time, yes, junk), TBurnDiscState::NotEmpty);
    EXPECT_EQ(EvaluateBurnDisc(TLines{{"?"}}, yes, yes), TBurnDiscState::TimeUnknown);
    EXPECT_EQ(EvaluateBurnDisc(TLines{{"0:00"}}, yes, yes), TBurnDiscState::Full);
    EXPECT_STREQ(BurnDiscErrorKey(TBurnDiscState::Full), "ErrNoCDBurnDiskFull");
}

TEST(CDBurnerAnswers, AnAnswerIsReadUpTo64KBAndThenDeleted)
{
    const TCDBurnerAnswerFolder answers("");
    ASSERT_TRUE(answers.Ready());
    const std::string file = answers.NewName();
    // A new name is only a name: until the burner writes the file there is nothing to take.
    EXPECT_FALSE(TakeBurnerAnswer(file).has_value());
    std::string big = "first\r\n";
    while (big.size() < 100 * 1024)
        big += "0123456789012345678901234567890\n";
    WriteFileBytes(file, big);
    const auto lines = TakeBurnerAnswer(file);
    ASSERT_TRUE(lines.has_value());
    EXPECT_EQ(lines->front(), "first");
    size_t bytes = 0;
    for (const std::string& line : *lines)
        bytes += line.size() + 1;
    // One byte is counted per line for its line break. The extra 1 allows for a last line cut off
    // before its break.
    EXPECT_LE(bytes, size_t(MaxBurnerAnswerBytes) + 1);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(CDBurnerAnswers, EachQueryHasAPrivateFolderThatGoesWithIt)
{
    std::string folder;
    {
        const TCDBurnerAnswerFolder answers("");
        ASSERT_TRUE(answers.Ready());
        const std::string a = answers.NewName(), b = answers.NewName();
        EXPECT_NE(a, b);
        folder = std::filesystem::path(a).parent_path().string();
        EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_all);
        WriteFileBytes(a, "left behind");
        // Wait needs every file: a alone is not enough, so it gives up. Below, an empty b already
        // counts as there.
        EXPECT_FALSE(TCDBurnerAnswerFolder::Wait({a, b}, 30));
        WriteFileBytes(b, "");
        EXPECT_TRUE(TCDBurnerAnswerFolder::Wait({a, b}, 30));
    }
    // The folder goes at the end of the scope, along with the answer still lying in it.
    EXPECT_FALSE(std::filesystem::exists(folder));
}

}   // namespace
