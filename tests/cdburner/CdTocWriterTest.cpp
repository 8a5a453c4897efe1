/*
 * Makes three tones with sox, converts them with ConvertToCdAudio, writes the table of contents
 * that CdTocText gives for them, and lets cdrdao and toc2cddb read it back. The fixture's SetUp
 * fills the track list, WriteToc turns it into a file, and Numbers picks the block counts out of
 * what cdrdao prints. The same checks run with and without pauses between the tracks. A separate
 * test covers the quoting and character conversion of CdTocString without any tool.
 */
#include "cdburner/CdAudioConverter.h"
#include "cdburner/CdTocWriter.h"

#include "support/TestEnv.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

// Answers true to each report, and the conversions in SetUp are expected to end as Done with it.
class TNoTocProgress final : public TProgressSink {
public:
    bool Report(const TTaskProgress&) override { return true; }
};

// Blocks of the tracks: 5 s, 6 s and 4 s of 44.1 kHz audio, whole blocks of 588 frames each.
const std::vector<int> TocTrackBlocks{375, 450, 300};

// Pauses adds 150 blocks, or 2 s, before the second and the third track.
struct TocCase {
    const char* Name;
    bool Pauses;
};

class CdTocWriter : public testing::TestWithParam<TocCase> {
protected:
    void SetUp() override
    {
        ARV_SKIP_UNLESS_TOOLS("cdrdao", "toc2cddb", "sox");
        // Sources of other rates and channels, converted as a burn converts them.
        const std::vector<std::vector<std::string>> sources{
            {"-r", "48000", "-c", "2"}, {"-r", "22050", "-c", "1"}, {"-r", "44100", "-c", "2"}};
        for (size_t i = 0; i < sources.size(); ++i) {
            const std::string source = dir.File("source" + std::to_string(i) + ".wav");
            // With -n sox reads no input file and the synth effect makes the sound. The options
            // that follow come before the output name, so they set the format of the written file.
            std::vector<std::string> args{"-n", "-b", "16"};
            args.insert(args.end(), sources[i].begin(), sources[i].end());
            // 75 blocks make a second (44100 / 588), so 375 blocks ask for a tone of 5 s.
            args.insert(args.end(), {source, "synth", std::to_string(TocTrackBlocks[i] / 75.0), "sine", "440"});
            ASSERT_EQ(RunTool("sox", args).ExitCode, 0);
            TNoTocProgress sink;
            const std::string wav = dir.File(TCdAudioConverter::TrackFileName(i));
            ASSERT_EQ(ConvertToCdAudio(source, wav, sink), TTaskOutcome::Done);
            tracks.push_back({wav, "Track " + std::to_string(i + 1), "Artist"});
        }
        // Quotes and a backslash have a meaning of their own inside a quoted string of the table,
        // so this title must be escaped to come back whole.
        tracks[1].Title = "Say \"Hi\" \\ back";
        // The accented letter exists in ISO 8859-1 and the euro sign does not, so one title covers
        // both outcomes.
        tracks[2].Title = "Caf\xC3\xA9 \xE2\x82\xAC";
    }

    std::string WriteToc(bool aPauses) const
    {
        const std::string toc = dir.File("burn.toc");
        WriteFileBytes(toc, CdTocText("Disc", "Band", tracks, aPauses));
        return toc;
    }

    TTempDir dir;
    std::vector<TCdTocTrack> tracks;
};

std::vector<int> Numbers(const std::string& aText, const std::string& aItem)
{
    std::vector<int> numbers;
    // Matches an item name, a min:sec:frame time and the block count in parentheses. From "START
    // 00:05:00(375)" it takes 375.
    const std::regex line(aItem + R"(\s+\d+:\d+:\d+\(\s*(\d+)\))");
    for (auto i = std::sregex_iterator(aText.begin(), aText.end(), line); i != std::sregex_iterator(); ++i)
        numbers.push_back(std::stoi((*i)[1]));
    return numbers;
}

TEST_P(CdTocWriter, TheEngineReadsTheTableWithItsPausesTitlesAndLength)
{
    const TocCase& c = GetParam();
    const std::string toc = WriteToc(c.Pauses);
    const TToolResult shown = RunTool("cdrdao", {"show-toc", toc});
    ASSERT_EQ(shown.ExitCode, 0) << shown.Err;
    const int pause = c.Pauses ? 150 : 0;
    // Two pregaps for three tracks, as the first track starts without one.
    const std::vector<int> pregaps = c.Pauses ? std::vector<int>{150, 150} : std::vector<int>{};
    EXPECT_EQ(Numbers(shown.Out, "PREGAP"), pregaps);
    // START lies behind the pregap. With pauses the tracks start at 0, 375 + 150 = 525 and 825 +
    // 300 = 1125; without them at 0, 375 and 825.
    EXPECT_EQ(Numbers(shown.Out, "START"), (std::vector<int>{0, 375 + pause, 375 + 450 + 2 * pause}));
    const TToolResult size = RunTool("cdrdao", {"toc-size", toc});
    ASSERT_EQ(size.ExitCode, 0) << size.Err;
    // stoi reads the leading number and ignores what follows it. The expected length is 1425
    // blocks with pauses and 1125 without.
    EXPECT_EQ(std::stoi(size.Out), 375 + 450 + 300 + 2 * pause);

    const TToolResult cddb = RunTool("toc2cddb", {toc});
    ASSERT_EQ(cddb.ExitCode, 0) << cddb.Err;
    EXPECT_NE(cddb.Out.find("DTITLE=Band / Disc\n"), std::string::npos) << cddb.Out;
    EXPECT_NE(cddb.Out.find("TTITLE0=Track 1\n"), std::string::npos) << cddb.Out;
    // The CDDB form doubles the backslash; CD-TEXT is ISO 8859-1, without a euro sign.
    EXPECT_NE(cddb.Out.find("TTITLE1=Say \"Hi\" \\\\ back\n"), std::string::npos) << cddb.Out;
    EXPECT_NE(cddb.Out.find("TTITLE2=Caf\xE9 ?\n"), std::string::npos) << cddb.Out;
}

INSTANTIATE_TEST_SUITE_P(Table, CdTocWriter, testing::Values(TocCase{"NoPause", false}, TocCase{"Pauses", true}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST(CdTocString, ControlCharactersGoAndBrokenUtf8BecomesAQuestionMark)
{
    EXPECT_EQ(CdTocString("a\tb\nc\x7F"), "\"abc\"");
    // C3 announces a two-byte character, but "(" cannot continue it: the lone byte becomes "?" and
    // the "(" is kept. FF occurs nowhere in UTF-8.
    EXPECT_EQ(CdTocString("\xC3(x\xFF"), "\"?(x?\"");
    // A letter beyond ASCII is written as a backslash and its ISO 8859-1 code in octal: 0xFC is
    // 374.
    EXPECT_EQ(CdTocString("\xC3\xBC"), "\"\\374\"");
}

}   // namespace
