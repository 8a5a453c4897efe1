/*
 * Pins down how text from outside becomes data: program arguments turn into switches and files,
 * and a remote command line turns into a command word with arguments. ParseCommandLine fills lists
 * shared by the whole process, which the accessors then read, so each test parses before it asks.
 * ParseRemoteCommand fills a caller's TArvRemoteStruct instead; an argument's value comes from a
 * plain number, or from a time passed through the caller's converter, or is RemoteNoValue. Text
 * that cannot be read gives RemoteNoValue, not an error.
 */
#include "foundation/ArvCmdLine.h"

#include <gtest/gtest.h>

using TList = std::vector<std::string>;

TEST(ArvCmdLine, SplitsSwitchesAndFiles)
{
    // Switches are stored upper-case with a leading "-", whichever of "/" or "-" introduced them,
    // and they may stand between file names.
    ParseCommandLine(TList{"/e", "a.wav", "-x", "b.wav"});
    EXPECT_EQ(CmdLineSwitches(), (TList{"-E", "-X"}));
    EXPECT_EQ(CmdLineFiles(), (TList{"a.wav", "b.wav"}));
    // The lookup ignores case but compares the whole switch with its dash, so neither "-XY" nor
    // "E" matches.
    EXPECT_TRUE(HasCmdLineSwitch("-E"));
    EXPECT_TRUE(HasCmdLineSwitch("-x"));
    EXPECT_FALSE(HasCmdLineSwitch("-XY"));
    EXPECT_FALSE(HasCmdLineSwitch("E"));
}

TEST(ArvCmdLine, EmptyArgumentEndsTheScanAndListsStartAfresh)
{
    // Leaves "-Q" and "x.wav" in the shared lists; the next parse must drop both.
    ParseCommandLine(TList{"-q", "x.wav"});
    ParseCommandLine(TList{"-nocheckmulti", "a.wav", "", "-h", "b.wav"});
    EXPECT_EQ(CmdLineSwitches(), (TList{"-NOCHECKMULTI"}));
    EXPECT_EQ(CmdLineFiles(), (TList{"a.wav"}));
}

TEST(ArvCmdLine, AbsolutePathsAreFilesNotSwitches)
{
    // A leading slash does not make a switch by itself: "/Z2" is one, but "/a.wav" and a lone "/"
    // are files. File names keep their case.
    ParseCommandLine(TList{"/home/user/Take 1.wav", "/Z2", "/a.wav", "/", "-l0", "Mixed-Case.WAV"});
    EXPECT_EQ(CmdLineSwitches(), (TList{"-Z2", "-L0"}));
    EXPECT_EQ(CmdLineFiles(), (TList{"/home/user/Take 1.wav", "/a.wav", "/", "Mixed-Case.WAV"}));
}

TEST(ArvCmdLine, ArgcArgvSkipsTheProgramName)
{
    const char* argv[] = {"aurivestra", "-debug", "song.mp3"};
    ParseCommandLine(3, argv);
    EXPECT_EQ(CmdLineSwitches(), (TList{"-DEBUG"}));
    EXPECT_EQ(CmdLineFiles(), (TList{"song.mp3"}));
}

TEST(ArvCmdLine, AtMost999Arguments)
{
    TList args(1200, "f");
    ParseCommandLine(args);
    EXPECT_EQ(CmdLineFiles().size(), 999u);
}

TEST(ArvRemote, Numbers)
{
    EXPECT_EQ(ParseRemoteNumber("5"), 5);
    EXPECT_EQ(ParseRemoteNumber("-5"), -5);
    // Both "$" and "0x" introduce hexadecimal, so "10" reads as 16.
    EXPECT_EQ(ParseRemoteNumber("$10"), 16);
    EXPECT_EQ(ParseRemoteNumber("0x10"), 16);
    EXPECT_EQ(ParseRemoteNumber("1:00"), RemoteNoValue);
    EXPECT_EQ(ParseRemoteNumber(""), RemoteNoValue);
    // Too large for 32 bits: refused rather than wrapped to some other number.
    EXPECT_EQ(ParseRemoteNumber("99999999999"), RemoteNoValue);
}

TEST(ArvRemote, Times)
{
    struct TCase {
        const char* text;
        int32_t ms;
    };
    // The part after the dot is a decimal fraction of a second with one to three digits: ".5" is
    // 500 ms and ".05" is 50 ms, so "1:02.5" is 60000 + 2000 + 500. Seconds stop at 59.
    // "35791:23.647" comes to 2147483647 ms, the largest int32_t, and is already refused.
    const TCase cases[] = {
        {"1:00", 60000},
        {"0:05", 5000},
        {"1:02.5", 62500},
        {"0:01.5", 1500},
        {"0:01.05", 1050},
        {"0:05.999", 5999},
        {"0:05.", RemoteNoValue},
        {"0:05.1a", RemoteNoValue},
        {"0:05.-1", RemoteNoValue},
        {"35791:23.647", RemoteNoValue},
        {"1:60", RemoteNoValue},
        {"1:05.1000", RemoteNoValue},
        {"-1:00", RemoteNoValue},
        {"5", RemoteNoValue},
        {"", RemoteNoValue},
        {"a:05", RemoteNoValue},
        // Leading zeros do not hide digits.
        {"0000000001:00", 60000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseRemoteTime(c.text), c.ms) << c.text;
}

class ArvRemoteCommand : public testing::Test {
protected:
    TArvRemoteStruct remote;
    std::vector<int> converted;
    // Records each call and returns a value that cannot be mistaken for the milliseconds: 60000
    // becomes 120001. So a test sees both whether a time was converted and that the result was
    // stored.
    TRemoteTimeConverter toFrames = [this](int ms) {
        converted.push_back(ms);
        return ms * 2 + 1;
    };
};

TEST_F(ArvRemoteCommand, CommandWordAndTime)
{
    ParseRemoteCommand("play 1:00", remote, toFrames);
    EXPECT_EQ(remote.Entry[0].Text, "PLAY");
    EXPECT_EQ(remote.Entry[0].Value, 0);
    EXPECT_EQ(remote.Entry[1].Text, "1:00");
    EXPECT_EQ(remote.Entry[1].Value, 120001);
    EXPECT_EQ(converted, (std::vector<int>{60000}));
    // Count leaves out the command word, so one argument gives 1.
    EXPECT_EQ(remote.Count, 1);
    for (size_t k = 2; k < remote.Entry.size(); ++k) {
        EXPECT_EQ(remote.Entry[k].Text, "");
        EXPECT_EQ(remote.Entry[k].Value, RemoteNoValue);
    }
}

TEST_F(ArvRemoteCommand, NumberBeforeTimeAndBadValues)
{
    // The 5 is a plain number and "1:60" is no valid time, so neither reaches the converter.
    ParseRemoteCommand("  seek\t5  1:60 xyz  ", remote, toFrames);
    EXPECT_EQ(remote.Count, 3);
    EXPECT_EQ(remote.Entry[0].Text, "SEEK");
    EXPECT_EQ(remote.Entry[1].Value, 5);
    EXPECT_EQ(remote.Entry[2].Value, RemoteNoValue);
    EXPECT_EQ(remote.Entry[3].Text, "XYZ");
    EXPECT_EQ(remote.Entry[3].Value, RemoteNoValue);
    EXPECT_TRUE(converted.empty());
}

TEST_F(ArvRemoteCommand, Quotes)
{
    struct TCase {
        const char* line;
        std::vector<std::string> texts;
        int count;
    };
    // A quote opens a quoted text only at the start of a token; inside a word it is an ordinary
    // character. Quoted text keeps its case and blanks, ends at the closing quote even without a
    // blank after it, and runs to the end of the line if that quote is missing. An empty pair
    // still fills an entry, here the command word.
    const TCase cases[] = {
        {"load \"/home/User/My Take.wav\"", {"LOAD", "/home/User/My Take.wav"}, 1},
        {"load \"/home/User/My Take.wav\" 5", {"LOAD", "/home/User/My Take.wav", "5"}, 2},
        {"load \"Open End", {"LOAD", "Open End"}, 1},
        {"say \"a\"b", {"SAY", "a", "B"}, 2},
        {"say ab\"c d\"", {"SAY", "AB\"C", "D\""}, 2},
        {"\"\" x", {"", "X"}, 1},
        {"", {""}, 0},
        {"   ", {""}, 0},
    };
    for (const auto& c : cases) {
        ParseRemoteCommand(c.line, remote, toFrames);
        EXPECT_EQ(remote.Count, c.count) << c.line;
        for (size_t k = 0; k < c.texts.size(); ++k)
            EXPECT_EQ(remote.Entry[k].Text, c.texts[k]) << c.line << " entry " << k;
    }
}

TEST_F(ArvRemoteCommand, MoreThanTenTokensKeepTheFirstTen)
{
    ParseRemoteCommand("c 1 2 3 4 5 6 7 8 9 10 11 12", remote, toFrames);
    // Count stops at 10, one more than the last stored argument, so 10 tells that arguments were
    // dropped. It must not serve as an index into Entry.
    EXPECT_EQ(remote.Count, 10);
    EXPECT_EQ(remote.Entry[0].Text, "C");
    EXPECT_EQ(remote.Entry[9].Text, "9");
    EXPECT_EQ(remote.Entry[9].Value, 9);

    // Nine arguments fit, and the trailing blank does not start a tenth.
    ParseRemoteCommand("c 1 2 3 4 5 6 7 8 9 ", remote, toFrames);
    EXPECT_EQ(remote.Count, 9);
    ParseRemoteCommand("c 1 2 3 4 5 6 7 8 9 10", remote, toFrames);
    EXPECT_EQ(remote.Count, 10);
    EXPECT_EQ(remote.Entry[9].Text, "9");
    // The arguments are read through RemoteArgument, which has entries 1..9 only.
    EXPECT_EQ(RemoteArgument(remote, 9).Value, 9);
    for (const int index : {0, 10, 11, -1}) {
        EXPECT_EQ(RemoteArgument(remote, index).Text, "") << index;
        EXPECT_EQ(RemoteArgument(remote, index).Value, RemoteNoValue) << index;
    }
}

TEST_F(ArvRemoteCommand, TextEndsAtAZeroCharacter)
{
    // The length is given explicitly because a string_view built from the literal alone would
    // already end at the zero.
    ParseRemoteCommand(std::string_view("stop\0 1", 7), remote, toFrames);
    EXPECT_EQ(remote.Entry[0].Text, "STOP");
    EXPECT_EQ(remote.Count, 0);
}

TEST_F(ArvRemoteCommand, DebugBox)
{
    std::string caption, text;
    int shown = 0;
    const TRemoteDebugBox box = [&](const std::string& c, const std::string& t) {
        ++shown;
        caption = c;
        text = t;
    };
    ParseRemoteCommand("@play 1", remote, toFrames, box);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(remote.Entry[0].Text, "PLAY");
    EXPECT_EQ(remote.Entry[1].Value, 1);
    EXPECT_EQ(caption, "Aurivestra Remote - Debug - Command");
    // One line for each entry, so the unused entries show up as blank lines.
    EXPECT_EQ(text, "PLAY\n1\n\n\n\n\n\n\n\n");

    // The "@" asks for the box only in front of the command word; before an argument it does
    // nothing of the kind.
    ParseRemoteCommand("play @1", remote, toFrames, box);
    EXPECT_EQ(shown, 1);
    ParseRemoteCommand("@stop", remote, toFrames);   // without a box the word still loses the "@"
    EXPECT_EQ(remote.Entry[0].Text, "STOP");
}
