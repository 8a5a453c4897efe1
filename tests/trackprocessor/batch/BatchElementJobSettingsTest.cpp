// A batch element's job made from its settings alone, with no page: what the job carries of the
// file, the output and the tracks, and why it cannot be made.
#include "trackprocessor/batch/BatchElementJobSettings.h"

#include "samplestore/WavLoad.h"
#include "samplestore/WavTmp.h"
#include "support/TestEnv.h"
#include "support/Tools.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchCfg.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchTrackData.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// The resample triple (48000 Hz, 24 bits, stereo) differs from the source's 22050 Hz, 16 bits,
// mono in each value and is filled in even when aResample is false, so a job that took the wrong
// set shows it.
TBatchElementJobSettings JobSettingsOf(const std::string& aFile, bool aResample)
{
    TBatchElementJobSettings s;
    s.FileName = aFile;
    // One second at the rate below, matching the tone the tests make; the loader's own count is
    // checked against the same 22050.
    s.Frames = 22050;
    s.Rate = 22050;
    s.Bits = 16;
    s.Stereo = false;
    s.SpeedCorrectionRate = 29768;
    s.Resample = aResample;
    s.ResampleRate = 48000;
    s.ResampleBits = 24;
    s.ResampleStereo = true;
    s.OutputFormat = 2;
    s.TargetPath = "/target/";
    s.Template.AddFilter("fiClickPop", "soft");
    for (const char* name : {"01 One", "02 Two"}) {
        auto track = std::make_unique<TTrackProcessorTrackData>(nullptr);
        track->OutputName = name;
        track->Stop = 99;
        s.Tracks.push_back(std::move(track));
    }
    s.Store = {1, 64, false, ""};
    return s;
}

TEST(BatchElementJobSettings, MakeTheJobOfTheFileWithItsOwnLoader)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const TTempDir dir;
    const std::string file = dir.File("mono.wav");
    ASSERT_EQ(SoxTone(file, 22050, 1, 1.0).ExitCode, 0);
    // What the job must carry for each state of the flag: with resampling off the file's own
    // format, with it on the resample triple.
    struct TCase {
        bool Resample;
        int32_t TargetRate, Bits;
        bool Stereo;
    };
    for (const TCase& c : {TCase{false, 22050, 16, false}, TCase{true, 48000, 24, true}}) {
        // The settings own their tracks through unique_ptr, so they can only be moved in; a fresh
        // set is built for each case.
        TBatchElementJob made = MakeBatchElementJob(JobSettingsOf(file, c.Resample));
        ASSERT_TRUE(made.Job) << made.FailureKey;
        const TTrackProcessorBatchCfgProcessParams& job = *made.Job;
        ASSERT_TRUE(job.Samples && job.Samples->Opened() && job.Samples->Loader());
        EXPECT_EQ(job.Samples->Loader()->NumSamples(), 22050);
        EXPECT_EQ(job.FileName, file);
        EXPECT_EQ(job.NumFrames, 22050);
        EXPECT_EQ(job.SourceRate, 22050);
        EXPECT_EQ(job.SpeedCorrectionRate, 29768);
        EXPECT_EQ(job.TargetRate, c.TargetRate) << c.Resample;
        EXPECT_EQ(job.Bits, c.Bits) << c.Resample;
        EXPECT_EQ(job.Stereo, c.Stereo) << c.Resample;
        EXPECT_EQ(job.OutputFormat, 2);
        EXPECT_EQ(job.TargetPath, "/target/");
        EXPECT_EQ(job.Template.FilterNames(), std::vector<std::string>{"fiClickPop"});
        EXPECT_EQ(job.Template.UserProfiles(), std::vector<std::string>{"soft"});
        ASSERT_EQ(job.Tracks.size(), 2u);
        EXPECT_EQ(job.Tracks[1]->OutputName, "02 Two");
        // The first two values of Store come out here: 1 as TempFiles, 64 as TempFileLimit.
        EXPECT_EQ(job.TempFiles, 1);
        EXPECT_EQ(job.TempFileLimit, 64);
    }
}

// Each settings object has one fault, so the failure key tells which step refused: the first names
// a file that was never made, the second a readable file with a store that can't be set up.
TEST(BatchElementJobSettings, AFileThatDoesNotOpenOrNoStoreMakesNoJob)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const TTempDir dir;
    const std::string file = dir.File("mono.wav"), notAFolder = dir.File("plain-file");
    ASSERT_EQ(SoxTone(file, 22050, 1, 1.0).ExitCode, 0);
    std::ofstream(notAFolder) << "x";
    TBatchElementJobSettings gone = JobSettingsOf(dir.File("gone.wav"), false);
    TBatchElementJobSettings noStore = JobSettingsOf(file, false);
    // Temp files are wanted, but their folder is a plain file, so nothing can be created inside
    // it.
    noStore.Store = {1, 0, false, notAFolder};
    // Pointers, because the settings can't be copied into the list; each is moved from once.
    for (auto [settings, key] : {std::pair{&gone, "LogTxtErrLoadFile"}, std::pair{&noStore, "LogTxtErrCreateWavTmp"}}) {
        const TBatchElementJob made = MakeBatchElementJob(std::move(*settings));
        EXPECT_FALSE(made.Job) << key;
        ASSERT_NE(made.FailureKey, nullptr);
        EXPECT_STREQ(made.FailureKey, key);
    }
}

}   // namespace
