/*
 * Tests saving MP3 files through an external encoder program, from the argument list up to the
 * windows the user sees. Tables check on their own how a template becomes arguments and how
 * settings and tags become a command. The fixture then saves a short sound through a shell script
 * that records its arguments and acts out success, failure or a long run, and the tests look at
 * the outcome, the target and the folder around it. Two tests use the real tools and skip without
 * them. The last ones answer message boxes, which must be armed before the blocking call.
 */
#include "audiofiles/ArvLoadSaveExtern.h"

#include "audiofiles/ArvLoadSave.h"
#include "audiofiles/MP3ID3TagKeeper.h"
#include "audiofiles/MP3ID3v1.h"
#include "audiofiles/MP3ID3v2.h"
#include "audiofiles/WavSaveMP3.h"
#include "controls/ArvProgressBar.h"
#include "controls/VclxButton.h"
#include "filedialogs/ArvLoadSaveWindow.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgRecord.h"
#include "foundation/Txtrsc.h"

#include "support/ModalAnswers.h"
#include "support/TaskResultPrinter.h"
#include "support/TestEnv.h"
#include "support/Tools.h"
#include "support/TxrCoverage.h"

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The initialiser runs during static initialisation, so the key is registered before a test
// starts; the bool only gives the call a place at namespace scope.
const bool keys = RegisterTxrKeys("arvgeneral.txr", {"ErrorExecuteExternMP3"});

using TArgs = std::vector<std::string>;

// ----- placeholders -----

struct PlaceholderCase {
    const char* Name;
    const char* Template;
    const char* Placeholder;
    // Value2 wins when something is left of it after cleaning, and Value1 is the fallback. These
    // are std::string and not const char* because one row carries a NUL byte.
    std::string Value1, Value2;
    TArgs Expected;
};

class ReplaceTagPlaceholderTable : public testing::TestWithParam<PlaceholderCase> {};

TEST_P(ReplaceTagPlaceholderTable, ReplacesTheFirstOccurrenceInsideOneArgument)
{
    const PlaceholderCase& c = GetParam();
    // The template is split into arguments here, before a value goes in. That order is why "two
    // words" stays one argument while blanks typed in the template separate.
    TExternArguments arguments(c.Template);
    ReplaceTagPlaceholder(arguments, c.Placeholder, c.Value1, c.Value2);
    EXPECT_EQ(arguments.Items(), c.Expected);
}

// The row with the control characters gives its length, 7 for a, LF, b, CR, c, NUL, d; without it
// the string would end at the NUL and the d would be lost from the expected "abcd". A value of
// only CR and LF cleans down to nothing and so falls through to the dot, just as two empty values
// do.
INSTANTIATE_TEST_SUITE_P(
    Table, ReplaceTagPlaceholderTable,
    testing::Values(
        PlaceholderCase{"OnlyTheFirstOfTwo",
                        "--tt <title> --tc <title>",
                        "<title>",
                        "",
                        "Song",
                        {"--tt", "Song", "--tc", "<title>"}},
        PlaceholderCase{"ID3v2First", "--tt <title>", "<title>", "one", "two", {"--tt", "two"}},
        PlaceholderCase{"ID3v1WhenID3v2IsEmpty", "--tt <title>", "<title>", "one", "", {"--tt", "one"}},
        PlaceholderCase{"DotWhenBothAreEmpty", "--tt <title>", "<title>", "", "", {"--tt", "."}},
        PlaceholderCase{"LineBreaksAloneCountAsEmpty", "--tt <title>", "<title>", "", "\r\n", {"--tt", "."}},
        PlaceholderCase{
            "NulCrAndLfAreTakenOut", "--tt <title>", "<title>", "", std::string("a\nb\rc\0d", 7), {"--tt", "abcd"}},
        PlaceholderCase{"BlanksStayInTheArgument", "--tt <title>", "<title>", "", "two words", {"--tt", "two words"}},
        PlaceholderCase{"PartOfAnArgument", "--tt=<title>!", "<title>", "", "x", {"--tt=x!"}},
        PlaceholderCase{
            "QuotesTheUserTypedKeepBlanks", "\"--a b\" \"\" <title>", "<title>", "", "x", {"--a b", "", "x"}},
        PlaceholderCase{"NoPlaceholderNoChange", "-b 128", "<title>", "", "x", {"-b", "128"}},
        PlaceholderCase{"ExtraBlanksAndTabs", "  -b\t128   <title> ", "<title>", "", "x", {"-b", "128", "x"}}),
    [](const auto& info) { return std::string(info.param.Name); });

// A value that holds a placeholder is a value: a later placeholder is never found inside it.
TEST(ExternArguments, AValueIsNotSearchedForPlaceholders)
{
    TExternArguments arguments("--tt <title> --ta <artist> <outputfile>");
    // The second argument now reads "<artist> <outputfile>". The next two replacements have to
    // pass over it and hit the fourth and fifth arguments, though the text they look for comes
    // earlier here.
    ReplaceTagPlaceholder(arguments, "<title>", "", "<artist> <outputfile>");
    ReplaceTagPlaceholder(arguments, "<artist>", "", "Band");
    arguments.ReplaceFirst("<outputfile>", "/out.mp3");
    EXPECT_EQ(arguments.Items(), (TArgs{"--tt", "<artist> <outputfile>", "--ta", "Band", "/out.mp3"}));
}

// ----- the command built from the settings and the tags -----

struct CommandCase {
    const char* Name;
    bool Stereo;
    // Fills the two fresh tags before the command is built; the ID3v1 tag comes first, the ID3v2
    // tag second.
    std::function<void(TMP3ID3v1&, TMP3ID3v2&)> Tags;
    // Extra options as the user types them. They are split at blanks and land in front of the bit
    // rate, as "--quiet -q 2" shows.
    const char* OptionParams;
    TArgs Expected;
};

class BuildExternMP3CommandTable : public testing::TestWithParam<CommandCase> {};

TEST_P(BuildExternMP3CommandTable, BuildsTheArgumentList)
{
    const CommandCase& c = GetParam();
    TWav wav;
    wav.Stereo = c.Stereo;
    // Both tags must exist before c.Tags runs, because the call below dereferences them.
    wav.ID3v1 = std::make_shared<TMP3ID3v1>();
    wav.ID3v2 = std::make_shared<TMP3ID3v2>();
    c.Tags(*wav.ID3v1, *wav.ID3v2);
    // Apart from OptionParams the settings keep their defaults, so the expected lists also pin the
    // default program and templates: a changed default has to be changed in the table too.
    TCfgMP3Extern cfg;
    cfg.OptionParams = c.OptionParams;
    const TExternCommand command = BuildExternMP3Command(cfg, wav, "/in.wav", "/out.mp3");
    EXPECT_EQ(command.Program, "lame");
    EXPECT_EQ(command.Arguments, c.Expected);
}

// Has no captures and touches neither tag, so rows can share it for the case where there is no
// song information.
const auto NoTags = [](TMP3ID3v1&, TMP3ID3v2&) {};

// The song information is left out only when both tags are empty. One filled field brings in all
// seven switches, with "." for a missing text, 12 for a missing genre and 0 for a missing track.
// Where both tags have a value the ID3v2 one is used: "Jazz" over 17 and "7/9" over 4. An ID3v2
// genre of "200" has no name and ends as 12.
INSTANTIATE_TEST_SUITE_P(
    Table, BuildExternMP3CommandTable,
    testing::Values(
        CommandCase{"DefaultsWithTitleAndArtistOnly",
                    true,
                    [](TMP3ID3v1&, TMP3ID3v2& v2) {
                        v2.SetTitle("Song");
                        v2.SetArtist("Band");
                    },
                    "",
                    {"--tt", "Song", "--ta", "Band", "--tl", ".", "--ty", ".", "--tc", ".", "--tg", "12", "--tn", "0",
                     "-b", "128", "/in.wav", "/out.mp3"}},
        CommandCase{"BothTagsEmptyLeaveOutTheSongInformation", true, NoTags, "", {"-b", "128", "/in.wav", "/out.mp3"}},
        CommandCase{"MonoAndOptions",
                    false,
                    NoTags,
                    "--quiet -q 2",
                    {"--quiet", "-q", "2", "-b", "64", "-m", "m", "/in.wav", "/out.mp3"}},
        CommandCase{"ID3v1Values",
                    true,
                    [](TMP3ID3v1& v1, TMP3ID3v2&) {
                        v1.SetTitle("T1");
                        v1.SetYear("1999");
                        v1.SetGenre(17);
                        v1.SetTrack(4);
                    },
                    "",
                    {"--tt", "T1", "--ta", ".", "--tl", ".", "--ty", "1999", "--tc", ".", "--tg", "17", "--tn", "4",
                     "-b", "128", "/in.wav", "/out.mp3"}},
        CommandCase{"ID3v2GenreNameAndTrackWin",
                    true,
                    [](TMP3ID3v1& v1, TMP3ID3v2& v2) {
                        v1.SetTitle("T1");
                        v1.SetGenre(17);
                        v1.SetTrack(4);
                        v2.SetGenre("Jazz");
                        v2.SetTrack("7/9");
                    },
                    "",
                    {"--tt", "T1", "--ta", ".", "--tl", ".", "--ty", ".", "--tc", ".", "--tg", "Jazz", "--tn", "7/9",
                     "-b", "128", "/in.wav", "/out.mp3"}},
        CommandCase{"AGenreNumberWithoutANameBecomesOther",
                    true,
                    [](TMP3ID3v1& v1, TMP3ID3v2& v2) {
                        v1.SetTitle("T1");
                        v2.SetGenre("200");
                    },
                    "",
                    {"--tt", "T1", "--ta", ".", "--tl", ".", "--ty", ".", "--tc", ".", "--tg", "12", "--tn", "0", "-b",
                     "128", "/in.wav", "/out.mp3"}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(CommandLineText, QuotesEveryArgument)
{
    EXPECT_EQ(CommandLineText({"lame", {"-b", "", "a \"b\" c\\"}}), R"("lame" "-b" "" "a \"b\" c\\")");
}

// ----- running the encoder -----

// A sink that counts the reports of the encoder's run (after the WAV was written, when there
// was one) and asks to stop once Stop says so.
class TEncoderSink final : public TProgressSink {
public:
    // The default predicate asks for no stop, so a plain TEncoderSink() lets the run finish.
    explicit TEncoderSink(std::function<bool(int)> aStop = [](int) { return false; }) : stop(std::move(aStop)) {}
    bool Report(const TTaskProgress& aProgress) override
    {
        // A report at percent 0 and position 0 is taken as one of the encoder's, since a WAV being
        // written moves on from there. The predicate is asked at every report, counted or not, and
        // false as the return value requests the cancel.
        if (aProgress.Percent == 0 && aProgress.Position == 0)
            ++encoderReports;
        return !stop(encoderReports);
    }

private:
    std::function<bool(int)> stop;
    int encoderReports = 0;
};

class ExternEncoderTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The sound is stereo, 16 bits at 44100 Hz, so a save takes the stereo settings of the
        // encoder.
        InitWav(&keeper, wav, "", 44100, 16, true, FileTypeMP3Extern, 85, true);
        wav.Store->Open("", nullptr, false);
        // Both channels stay well inside full scale and differ from each other: frame 149 holds
        // 0.245 on the left and -0.49 on the right. 20000 frames are a little under half a second,
        // which keeps the runs short.
        for (int64_t i = 0; i < 20000; ++i)
            wav.Store->PutFrame(i, {float(i % 100) / 200.0f, -float(i % 50) / 100.0f});
        // The saves below pass NumSamples - 1 as their last position, so the count has to be set
        // once the frames are in the store.
        wav.NumSamples = 20000;
        wav.ID3v2->SetEnabled(true);
        wav.ID3v2->SetTitle("Song");
        target = dir.File("song.mp3");
    }
    // A shell script standing in for the encoder; it writes its arguments, one a line, to
    // argv.txt. It is started directly, so only its own body is shell.
    std::string FakeEncoder(const std::string& aBody)
    {
        const std::string file = scripts.File("encoder.sh");
        // The loop stores all arguments before the body runs, so they can be checked even if the
        // body fails. It leaves the final one in $last, which is the output file, and the bodies
        // write their result there.
        WriteFileBytes(file, "#!/bin/sh\nfor a; do printf '%s\\n' \"$a\"; last=$a; done > '" + ArgvFile() + "'\n" +
                                 aBody + "\n");
        // The program is started directly and not through "sh file", so the script needs its
        // execute permission.
        fs::permissions(file, fs::perms::owner_all);
        cfg.MP3Extern.FileName = file;
        return file;
    }
    std::string ArgvFile() const { return scripts.File("argv.txt"); }
    // Gives back one entry a line, so an argument holding a line break would count as two. The
    // list is empty when the script has not run.
    TArgs Argv() const
    {
        std::ifstream in(ArgvFile());
        TArgs lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // Takes an rvalue reference so that a test can pass a temporary sink; the sink lives until the
    // full expression with the call ends. A test that wants the command line of a program that did
    // not start passes aNotStarted.
    TTaskResult SaveAsType4(TProgressSink&& aSink, std::string* aNotStarted = nullptr)
    {
        // The loader is null because SetUp put the frames into wav.Store itself. The range runs
        // from frame 0 to frame 19999.
        TSaveRequest request{target, nullptr, &wav,    0,       wav.NumSamples - 1, FileTypeMP3Extern, 85,
                             false,  &cfg,    nullptr, nullptr, aNotStarted};
        return SaveAudioFileRun(request, aSink);
    }
    std::set<std::string> FilesInDir() const { return FileNamesIn(dir.Path()); }
    // Two folders, so that FilesInDir sees only what a save leaves beside the target; the script,
    // argv.txt and the pid file go into the other one.
    TTempDir dir, scripts;
    // Declared before wav and therefore destroyed after it, as InitWav is given its address.
    TMP3ID3TagKeeper keeper;
    TWav wav;
    TCfg cfg;
    std::string target;
};

// What each outcome of the encoder does to an older file of the target's name, and that no
// temporary file stays behind in any of them.
struct OutcomeCase {
    const char* Name;
    const char* Body;   // empty: no encoder program at all
    TTaskOutcome Outcome;
    // Only a part of the reason is compared. An empty string is found in any text, so those rows
    // check nothing about the reason.
    const char* ReasonPart;
    const char* TargetAfter;
    // Only the last row sets this; the others take the default and run to their own end.
    bool Cancel = false;
};

class ExternEncoderOutcome : public ExternEncoderTest, public testing::WithParamInterface<OutcomeCase> {};

TEST_P(ExternEncoderOutcome, ReplacesTheTargetOnlyOnSuccessAndLeavesNoTemporaryFile)
{
    const OutcomeCase& c = GetParam();
    if (*c.Body)
        FakeEncoder(c.Body);
    else
        cfg.MP3Extern.FileName = scripts.File("no-such-encoder");
    // The older file is there before the save, so its bytes show afterwards whether the target was
    // touched.
    WriteFileBytes(target, "OLD");
    std::string notStarted;
    // The stop comes from the third counted report on and not the first, so the encoder gets some
    // time to run before it is cancelled.
    const TTaskResult result =
        SaveAsType4(TEncoderSink([&](int aReports) { return c.Cancel && aReports >= 3; }), &notStarted);
    EXPECT_EQ(result.Outcome(), c.Outcome) << result.Reason();
    EXPECT_NE(result.Reason().find(c.ReasonPart), std::string::npos) << result.Reason();
    EXPECT_EQ(ReadFileBytes(target), c.TargetAfter);
    // The target alone is left: neither the intermediate WAV nor the encoder's private output file
    // remains.
    EXPECT_EQ(FilesInDir(), std::set<std::string>{"song.mp3"});
    // The command line is handed out only when the program could not be started. An encoder that
    // ran and failed leaves it empty.
    EXPECT_EQ(notStarted.empty(), *c.Body != 0) << notStarted;
    if (*c.Body == 0) {
        // Position 0 means that the text begins with the quoted program name, followed by the
        // first tag arguments.
        EXPECT_EQ(notStarted.find("\"" + cfg.MP3Extern.FileName + "\" \"--tt\" \"Song\""), 0u) << notStarted;
    }
}

// In the row with exit status 1 the expected text follows the colon directly, so the reason must
// quote the last line of the error output and not "a first line". The cancelled row uses exec,
// which lets sleep take over the shell's process id; ending that one process then leaves no child
// behind.
INSTANTIATE_TEST_SUITE_P(
    Table, ExternEncoderOutcome,
    testing::Values(
        OutcomeCase{"Success", "printf NEW > \"$last\"", TTaskOutcome::Done, "", "NEW"},
        OutcomeCase{"ExitStatusOneWithAHalfWrittenFile",
                    "printf HALF > \"$last\"; echo 'a first line' >&2; printf 'Unsupported input\\r\\n' >&2; exit 1",
                    TTaskOutcome::Failed, "ended with status 1: Unsupported input", "OLD"},
        OutcomeCase{"WritesNothing", "exit 0", TTaskOutcome::Failed, "wrote nothing", "OLD"},
        OutcomeCase{"KilledBySignal", "kill -9 $$", TTaskOutcome::Failed, "ended by signal 9", "OLD"},
        OutcomeCase{"CannotBeStarted", "", TTaskOutcome::Failed, "cannot be started", "OLD"},
        OutcomeCase{"CancelledWhileEncoding", "printf HALF > \"$last\"; exec sleep 60", TTaskOutcome::Cancelled, "",
                    "OLD", true}),
    [](const auto& info) { return std::string(info.param.Name); });

// Cancel ends the program itself, not just the wait for it.
TEST_F(ExternEncoderTest, CancelEndsTheEncoder)
{
    const std::string pidFile = scripts.File("pid");
    // The id is written under another name and then renamed, so once pidFile exists it is
    // complete. Writing it in place could let the sink stop the run between creating and filling
    // the file.
    FakeEncoder("echo $$ > '" + pidFile + ".new'; mv '" + pidFile + ".new' '" + pidFile + "'; exec sleep 60");
    ASSERT_EQ(SaveAsType4(TEncoderSink([&](int) { return fs::exists(pidFile); })).Outcome(), TTaskOutcome::Cancelled);
    const std::string pidText = ReadFileBytes(pidFile);
    // Signal 0 delivers nothing and only tests whether the process exists. An ended child that
    // nobody has waited for still counts as existing, so this also needs the save to have
    // collected it.
    EXPECT_NE(::kill(pid_t(std::stol(pidText)), 0), 0) << "the encoder still runs";
    // No older target was written in this test, so a cancelled save has to leave the folder empty.
    EXPECT_EQ(FilesInDir(), std::set<std::string>{});
}

// Values that a shell would take apart or run reach the program as one argument each, as typed.
TEST_F(ExternEncoderTest, TagValuesReachTheProgramAsSingleArguments)
{
    FakeEncoder("printf NEW > \"$last\"");
    wav.ID3v2->SetTitle("x\" --opt \"y");
    wav.ID3v2->SetArtist("$(touch pwned)");
    wav.ID3v2->SetAlbum("a;b|c `id` 'q' <outputfile>");
    // Looks like an option but must stay the value behind --tc, which is argv[9] below.
    wav.ID3v2->SetComment("-p");
    ASSERT_EQ(SaveAsType4(TEncoderSink()).Outcome(), TTaskOutcome::Done);
    const TArgs argv = Argv();
    // Seven switches with their values make 14, "-b 128" adds two and the file names two more, so
    // the WAV is at index 16 and the output at 17.
    ASSERT_EQ(argv.size(), 18u);
    EXPECT_EQ(TArgs(argv.begin(), argv.begin() + 8), (TArgs{"--tt", "x\" --opt \"y", "--ta", "$(touch pwned)", "--tl",
                                                            "a;b|c `id` 'q' <outputfile>", "--ty", "."}));
    EXPECT_EQ(argv[9], "-p");
    // The file names are whole paths: the WAV beside the target, the output a private name there.
    EXPECT_EQ(fs::path(argv[16]).parent_path(), dir.Path());
    EXPECT_EQ(fs::path(argv[16]).extension(), ".wav");
    EXPECT_EQ(fs::path(argv[17]).parent_path(), dir.Path());
    EXPECT_NE(argv[17], target);
    // Had a shell expanded the artist, touch would have left a file in its working directory, so
    // the likely folders are all searched.
    EXPECT_FALSE(fs::exists(dir.File("pwned")) || fs::exists("pwned") || fs::exists(scripts.File("pwned")));
    EXPECT_EQ(ReadFileBytes(target), "NEW");
}

// The real encoder: a WAV made by sox, saved through the external route, gives an MP3 of the
// requested bit rate that holds the tags as typed.
TEST_F(ExternEncoderTest, RealEncoderWritesTheRateAndTheTags)
{
    ARV_SKIP_UNLESS_TOOLS("lame", "sox", "ffprobe", "id3v2");
    const std::string source = scripts.File("source.wav");
    // Two seconds of a 440 Hz sine, in the same stereo format as the fixture's own sound.
    ASSERT_EQ(
        RunTool("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", source, "synth", "2", "sine", "440"}).ExitCode, 0);
    std::unique_ptr<TWavLoad> loader;
    ASSERT_EQ(OpenAudioFile(source, wav, loader), OpenOk);
    wav.ID3v2->SetEnabled(true);
    wav.ID3v2->SetTitle("x\" --opt \"y");
    wav.ID3v2->SetArtist("$(touch pwned)");
    wav.ID3v2->SetYear("2001");
    cfg.MP3Extern = TCfgMP3Extern();
    // 192 differs from the default of 128, so the bit rate found below proves that this template
    // was used.
    cfg.MP3Extern.StereoParams = "-b 192 <inputfile> <outputfile>";
    TEncoderSink sink;
    // Here the frames come from the opened file, so the loader is passed and has to outlive the
    // run.
    TSaveRequest request{target, loader.get(), &wav,    0,      wav.NumSamples - 1, FileTypeMP3Extern, 85, false,
                         &cfg,   nullptr,      nullptr, nullptr};
    const TTaskResult result = SaveAudioFileRun(request, sink);
    ASSERT_EQ(result.Outcome(), TTaskOutcome::Done) << result.Reason();
    EXPECT_EQ(FilesInDir(), std::set<std::string>{"song.mp3"});

    const TToolResult probe =
        RunTool("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                            "stream=codec_name,sample_rate,channels,bit_rate", "-of", "default=nw=1", target});
    // Comparing the whole output also fails on an extra or missing line, for instance when ffprobe
    // finds no audio stream.
    EXPECT_EQ(probe.Out, "codec_name=mp3\nsample_rate=44100\nchannels=2\nbit_rate=192000\n") << probe.Err;
    const TToolResult tags = RunTool("id3v2", {"-l", target});
    // The line break at the end of the pattern pins the end of the value, so a title with
    // something added to it does not match.
    EXPECT_NE(tags.Out.find("TIT2 (Title/songname/content description): x\" --opt \"y\n"), std::string::npos)
        << tags.Out;
    EXPECT_NE(tags.Out.find("TPE1 (Lead performer(s)/Soloist(s)): $(touch pwned)\n"), std::string::npos) << tags.Out;
    EXPECT_NE(tags.Out.find("TYER (Year): 2001\n"), std::string::npos) << tags.Out;
    EXPECT_FALSE(fs::exists(dir.File("pwned")) || fs::exists("pwned"));
}

// The song information a user gives comes out the same whichever encoder route saves it.
TEST_F(ExternEncoderTest, BothEncoderRoutesWriteTheSameSongInformation)
{
    ARV_SKIP_UNLESS_TOOLS("lame", "id3v2");
    if (!LoadMP3EncoderDll(1))
        GTEST_SKIP() << MP3EncoderDllError();
    wav.ID3v2->SetTitle("Night Train");
    wav.ID3v2->SetArtist("The Rails");
    wav.ID3v2->SetAlbum("Sleepers");
    wav.ID3v2->SetYear("1999");
    wav.ID3v2->SetComment("side B");
    wav.ID3v2->SetTrack("7");
    // The default settings bring back the real encoder program and its templates.
    cfg.MP3Extern = TCfgMP3Extern();
    const std::string library = dir.File("library.mp3");
    TEncoderSink sink;
    // The members after the settings are not listed and take their defaults. This copy goes
    // through the library, the next save through the program, both from the same wav.
    const TSaveRequest byLibrary{library, nullptr, &wav, 0, wav.NumSamples - 1, FileTypeMP3, 85, false, &cfg};
    const TTaskResult saved = SaveAudioFileRun(byLibrary, sink);
    ASSERT_EQ(saved.Outcome(), TTaskOutcome::Done) << saved.Reason();
    const TTaskResult encoded = SaveAsType4(TEncoderSink());
    ASSERT_EQ(encoded.Outcome(), TTaskOutcome::Done) << encoded.Reason();

    // As an outside reader lists them: the frames that carry the song information.
    const auto songFrames = [](const std::string& aFile) {
        // A set makes the comparison independent of the order in which each route writes its
        // frames. Frames outside the five listed ids may differ between the encoders and are
        // dropped.
        std::set<std::string> lines;
        std::istringstream listing(RunTool("id3v2", {"-l", aFile}).Out);
        for (std::string line; std::getline(listing, line);)
            for (const char* id : {"TIT2", "TPE1", "TALB", "TYER", "TRCK"})
                if (line.rfind(id, 0) == 0)
                    lines.insert(line);
        return lines;
    };
    const std::set<std::string> fromLibrary = songFrames(library);
    // Without this count two empty listings would compare equal and the test would pass on
    // nothing.
    EXPECT_EQ(fromLibrary.size(), 5u);
    EXPECT_EQ(songFrames(target), fromLibrary);

    TMP3ID3v2 fromLibraryTag, fromProgramTag;
    ASSERT_TRUE(fromLibraryTag.LoadFromFile(library));
    ASSERT_TRUE(fromProgramTag.LoadFromFile(target));
    EXPECT_EQ(fromProgramTag.Comment(), fromLibraryTag.Comment());
    // Equality alone would also hold if both routes lost the comment, so the text itself is
    // checked too.
    EXPECT_EQ(fromProgramTag.Comment(), "side B");
}

// ----- the window side -----

QString GeneralText(const char* aKey)
{
    // The text is looked up in the language the program runs in, so the expectations hold whatever
    // that language is.
    return QString::fromStdString(TTxtRsc(GetAppLanguage(), GetProgramFolder() + "arvgeneral.txr").GetText(aKey));
}

TEST_F(ExternEncoderTest, AnEncoderThatCannotStartShowsItsCommandLine)
{
    cfg.MP3Extern.FileName = scripts.File("no-such-encoder");
    QString text;
    // The box blocks the call that shows it, so its answer is set up first and copies the text
    // before closing.
    AnswerNextMessageBox([&](QMessageBox* aBox) {
        text = aBox->text();
        aBox->close();
    });
    // No in.wav is written, because the program that would read it does not start.
    EXPECT_FALSE(RunExternMP3Encoder(nullptr, scripts.File("in.wav"), target, wav, cfg, true, "Song"));
    EXPECT_TRUE(text.startsWith(GeneralText("ErrorExecuteExternMP3") + "\n\n\"" +
                                QString::fromStdString(cfg.MP3Extern.FileName) + "\" \"--tt\" \"Song\""))
        << text.toStdString();

    // The same box when the whole save runs through the encoder.
    text.clear();
    AnswerNextMessageBox([&](QMessageBox* aBox) {
        text = aBox->text();
        aBox->close();
    });
    // Goes through the whole save, with the WAV written first; the folder check below therefore
    // also covers that intermediate file.
    EXPECT_FALSE(SaveAudioFile(nullptr, target, nullptr, wav, 0, wav.NumSamples - 1, FileTypeMP3Extern, 85, false, cfg,
                               "Song", false));
    EXPECT_TRUE(text.startsWith(GeneralText("ErrorExecuteExternMP3") + "\n\n")) << text.toStdString();
    EXPECT_EQ(FilesInDir(), std::set<std::string>{});
}

// Cancel in the progress window asks first; Yes ends the encoder, and no error box follows.
TEST_F(ExternEncoderTest, CancelInTheProgressWindowAsksAndStops)
{
    FakeEncoder("exec sleep 60");
    QString caption, question;
    auto* clicker = new QTimer;
    clicker->setInterval(5);
    // RunExternMP3Encoder blocks this function until the encoder is done, so the click has to come
    // from a timer in its event loop. It polls until the progress window is visible.
    QObject::connect(clicker, &QTimer::timeout, [&, clicker] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "ProgressBarForm" && w->isVisible()) {
                caption = static_cast<TProgressBarForm*>(w)->Caption();
                // The timer stops before the click, because the question box runs an event loop of
                // its own in which another tick would press Cancel again. It is deleted later
                // since its own signal is being handled.
                clicker->stop();
                clicker->deleteLater();
                // Armed before the click, which opens the question box at once.
                AnswerNextMessageBox([&](QMessageBox* aBox) {
                    question = aBox->text();
                    ClickMessageBox(aBox, QMessageBox::Yes);
                });
                w->findChild<TVclxButton*>(QStringLiteral("BtnCancel"))->click();
                return;
            }
    });
    clicker->start();
    EXPECT_FALSE(RunExternMP3Encoder(nullptr, scripts.File("in.wav"), target, wav, cfg, true, "Song"));
    EXPECT_EQ(caption, GeneralText("saving") + " Song ...");
    EXPECT_EQ(question, "Song\n\n" + GeneralText("DoYouWantToAbortSavingFile") + " ?");
    EXPECT_EQ(FilesInDir(), std::set<std::string>{});
}

}   // namespace
