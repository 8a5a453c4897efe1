/*
 * Runs the converter on real audio made with sox and lame and reads the results back with soxi, so
 * that another program judges rate, sample size, channels and length. A second test hands it a
 * missing file and a text file, and expects a failure that names the file and leaves no track
 * behind.
 */
#include "cdburner/CdAudioConverter.h"

#include "support/TestEnv.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Soxi(const std::string& aOption, const std::string& aFile)
{
    // soxi ends its value with a line feed; cutting there leaves plain text such as 44100. The
    // text for a failed run equals no expected value, and std::stod throws on it.
    const TToolResult result = RunTool("soxi", {aOption, aFile});
    return result.ExitCode == 0 ? result.Out.substr(0, result.Out.find('\n')) : "(soxi failed)";
}

TEST(CdAudioConverter, EveryReadableFileBecomesCdAudioOfItsLength)
{
    ARV_SKIP_UNLESS_TOOLS("sox", "soxi", "lame");
    const TTempDir dir;
    struct Source {
        std::string File;
        double Seconds;
    };
    // The sources differ from CD audio in several ways: 8-bit mono at 22050 Hz, 24-bit at 96000
    // Hz, and an MP3 made from 48000 Hz.
    std::vector<Source> sources{{dir.File("a.wav"), 3.0}, {dir.File("b.wav"), 2.5}, {dir.File("c.mp3"), 4.0}};
    ASSERT_EQ(RunTool("sox", {"-n", "-r", "22050", "-c", "1", "-b", "8", sources[0].File, "synth", "3", "sine", "300"})
                  .ExitCode,
              0);
    ASSERT_EQ(
        RunTool("sox", {"-n", "-r", "96000", "-c", "2", "-b", "24", sources[1].File, "synth", "2.5", "sine", "500"})
            .ExitCode,
        0);
    const std::string mp3Source = dir.File("c-source.wav");
    ASSERT_EQ(RunTool("sox", {"-n", "-r", "48000", "-c", "2", mp3Source, "synth", "4", "sine", "700"}).ExitCode, 0);
    ASSERT_EQ(RunTool("lame", {"--quiet", "-b", "192", mp3Source, sources[2].File}).ExitCode, 0);

    std::vector<std::string> files;
    for (const Source& s : sources)
        files.push_back(s.File);
    const std::string out = dir.File("out");
    std::filesystem::create_directory(out);
    TCdAudioConverter converter;
    ASSERT_EQ(converter.Run(files, out, 2), TTaskOutcome::Done);
    EXPECT_EQ(converter.Percent(), 100);
    for (size_t i = 0; i < sources.size(); ++i) {
        // Index 0 belongs to track01.wav, so the order of the files must be kept.
        const std::string wav = out + "/" + TCdAudioConverter::TrackFileName(i);
        EXPECT_EQ(Soxi("-r", wav), "44100") << wav;
        EXPECT_EQ(Soxi("-b", wav), "16") << wav;
        EXPECT_EQ(Soxi("-c", wav), "2") << wav;
        // An MP3 carries its encoder's delay and padding: a frame or two more.
        EXPECT_NEAR(std::stod(Soxi("-D", wav)), sources[i].Seconds, 0.06) << wav;
    }
    EXPECT_EQ(FileNamesIn(out), (std::set<std::string>{"track01.wav", "track02.wav", "track03.wav"}));
}

TEST(CdAudioConverter, AFileThatCannotBeReadFailsTheRunWithItsName)
{
    const TTempDir dir;
    WriteFileBytes(dir.File("notes.wav"), "these are no samples");
    for (const std::string& bad : {dir.File("missing.wav"), dir.File("notes.wav")}) {
        TCdAudioConverter converter;
        const TTaskResult result = converter.Run({bad}, dir.Path().string(), 2);
        ASSERT_EQ(result, TTaskOutcome::Failed);
        EXPECT_NE(result.Reason().find(bad), std::string::npos) << result.Reason();
        EXPECT_FALSE(std::filesystem::exists(dir.File("track01.wav")));
    }
}

}   // namespace
