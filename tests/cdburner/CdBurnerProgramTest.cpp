// The burner program as the track processor starts it for its questions: a stand-in engine
// answers, and the answer files are read afterwards.
#include "StubEngine.h"

#include "support/TestEnv.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Two of these four lines must not reach the answer: the version line, and the sr1 line because
// its model holds quotes. The DriveList case therefore expects just the sr0 and ATA lines.
const std::string ScanBusOutput = "Cdrdao version 1.2.4\n"
                                  "/dev/sr0 : HL-DT-ST, DVDRAM GH24NSD1 , LG00\n"
                                  "/dev/sr1 : Evil, \"Drive\", 1\n"
                                  "ATA:1,0,0 : TSSTcorp, CDDVDW SH-S203N, SB01\n";
// One speed step is 176.4 kB/s (44100 frames of 4 bytes), so 2822 kB/s is about 16x, and the
// SpeedList case ends at "16x".
const std::string DriveInfoOutput = "Cdrdao version 1.2.4\nMaximum writing speed: 2822 kB/s\n";
// The remaining time counts 75 frames to the second. 12:34:42 therefore becomes "12:34.56" in the
// DiscState case, as 42 / 75 = 0.56.
const std::string DiskInfoOutput = "Cdrdao version 1.2.4\nTotal Capacity       : 79:59:74 (359849 blocks)\n"
                                   "CD-R empty           : yes\nAppendable           : yes\n"
                                   "Remaining Capacity   : 12:34:42 (56592 blocks, 110/111 MB)\n";

// One command line of the burner program. Answers maps each file name in the answer folder to its
// exact bytes, and Calls lists the engine calls in the form the stub logs them, joined by "|".
struct QueryCase {
    const char* Name;
    std::vector<std::string> Arguments;   // "@" stands for the answer folder
    std::map<std::string, std::string> Answers;
    std::vector<std::string> Calls;
};

class CdBurnerQuery : public testing::TestWithParam<QueryCase> {
protected:
    void SetUp() override
    {
        // The member holds just a path, so the folder has to be made before the program can put
        // answers in it.
        ASSERT_EQ(mkdir(answers.c_str(), 0700), 0);
        engine.Answer("scanbus", ScanBusOutput);
        engine.Answer("drive-info", DriveInfoOutput);
        engine.Answer("disk-info", DiskInfoOutput);
    }

    std::vector<std::string> Arguments() const
    {
        std::vector<std::string> arguments;
        // Only the "@" is cut off and the slash stays, so "@/drives.tmp" becomes the answer folder
        // followed by "/drives.tmp".
        for (std::string a : GetParam().Arguments)
            arguments.push_back(a.starts_with("@") ? answers + a.substr(1) : a);
        return arguments;
    }

    TStubEngine engine;
    TTempDir dir;
    // Initialised from dir, so it must stay declared after it.
    const std::string answers = dir.File("answers");
};

TEST_P(CdBurnerQuery, WritesTheAnswersFromTheEngine)
{
    // "true" stands in for the power-off command: if it were run, it would do nothing and succeed.
    WriteBurnerSettings(engine.Program(), "true");
    const TToolResult run = RunTool(BurnerProgram(), Arguments());
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    std::set<std::string> names;
    for (const auto& [file, content] : GetParam().Answers) {
        EXPECT_EQ(ReadFileBytes(answers + "/" + file), content) << file;
        names.insert(file);
    }
    // Written beside and renamed: nothing else is left in the folder.
    EXPECT_EQ(FileNamesIn(answers), names);
    // The whole call list is compared, so a needless extra engine run fails too: DiscState fills
    // three answer files from a single disk-info call.
    EXPECT_EQ(engine.Calls(), GetParam().Calls);
}

TEST_P(CdBurnerQuery, AMissingEngineGivesEmptyAnswers)
{
    // Replaces the engine path with a file that was not created. The program must still end with 0
    // and leave empty answers, and give the reason on its error output.
    WriteBurnerSettings(dir.File("no-such-engine"), "true");
    const TToolResult run = RunTool(BurnerProgram(), Arguments());
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    for (const auto& [file, content] : GetParam().Answers)
        EXPECT_EQ(ReadFileBytes(answers + "/" + file), "") << file;
    EXPECT_NE(run.Err.find("cannot be started"), std::string::npos) << run.Err;
}

// The drive is passed as a whole line of the drive list, but the expected engine call holds just
// the part before " : ", such as ATA:1,0,0.
INSTANTIATE_TEST_SUITE_P(
    Table, CdBurnerQuery,
    testing::Values(
        QueryCase{"DriveList",
                  {"-devicelist", "@/drives.tmp"},
                  {{"drives.tmp",
                    "/dev/sr0 : HL-DT-ST, DVDRAM GH24NSD1 , LG00\nATA:1,0,0 : TSSTcorp, CDDVDW SH-S203N, SB01\n"}},
                  {"scanbus"}},
        QueryCase{"SpeedList",
                  {"-device", "ATA:1,0,0 : TSSTcorp, CDDVDW SH-S203N, SB01", "-speedlist", "@/speeds.tmp"},
                  {{"speeds.tmp", "1x\n2x\n4x\n8x\n16x\n"}},
                  {"drive-info|--device|ATA:1,0,0"}},
        QueryCase{"DiscState",
                  {"-device", "/dev/sr0 : HL-DT-ST, DVDRAM GH24NSD1 , LG00", "-time", "@/1.tmp", "-disk", "@/2.tmp",
                   "-empty", "@/3.tmp"},
                  {{"1.tmp", "12:34.56\n"}, {"2.tmp", "1\n"}, {"3.tmp", "1\n"}},
                  {"disk-info|--device|/dev/sr0"}}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST(CdBurnerQueries, ASpeedQueryWithoutADriveIsAnsweredEmptyWithoutTheEngine)
{
    // No answers are recorded in this stub. An empty call log shows that the program decided
    // without asking it.
    const TStubEngine engine;
    const TTempDir dir;
    WriteBurnerSettings(engine.Program(), "true");
    const TToolResult run = RunTool(BurnerProgram(), {"-speedlist", dir.File("speeds.tmp")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(ReadFileBytes(dir.File("speeds.tmp")), "");
    EXPECT_TRUE(engine.Calls().empty());
}

}   // namespace
