// The batch wizard's rules apart from its window: the passes and the order of a run's files, the
// checks' findings, where the wizard opens, the add dialog's file types, and what a session file
// from anywhere reads as.
#include "trackprocessor/batch/ArvTrackProcessorBatchElementSettings.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchSession.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchWizardRun.h"

#include "foundation/CacheIniFile.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace {

// Each test hands plain values to free functions and compares what comes back, so no window and no
// audio file is needed. Nothing is shared between the tests; those that need the disk make a
// temporary folder of their own. Searches answer with a zero-based index into the run's files, or
// -1 when none fits. Session text goes in as the bytes of an ini file and comes out as a model
// whose fields are compared one by one, and a save is judged by its answer and by what the folder
// holds afterwards.
TEST(BatchWizardPasses, PassesAndTheOrderOfTheFiles)
{
    struct TCase {
        bool Scan, Process;
        int First, Last;
        bool ScanOnly;
    };
    // Pass 1 scans and pass 2 processes: scanning alone is 1 to 1, both together 1 to 2, and
    // processing alone starts at 2.
    for (const TCase& c :
         {TCase{true, false, 1, 1, true}, TCase{true, true, 1, 2, false}, TCase{false, true, 2, 2, false}}) {
        const TBatchPassPlan plan = BatchPassPlan(c.Scan, c.Process);
        EXPECT_EQ(plan.First, c.First) << c.Scan << c.Process;
        EXPECT_EQ(plan.Last, c.Last) << c.Scan << c.Process;
        EXPECT_EQ(plan.Current, c.First) << c.Scan << c.Process;
        EXPECT_EQ(plan.ScanOnly, c.ScanOnly) << c.Scan << c.Process;
    }
    // The search begins after the given index, so -1 starts at the top: from 1 it passes over the
    // clear row 2 and finds 3.
    const std::vector<bool> ticked{false, true, false, true};
    EXPECT_EQ(NextTickedFile(ticked, -1), 1);
    EXPECT_EQ(NextTickedFile(ticked, 1), 3);
    EXPECT_EQ(NextTickedFile(ticked, 3), -1);
    EXPECT_EQ(NextTickedFile({}, -1), -1);
}

TEST(BatchWizardPasses, ChecksFindTheFirstTickedFileThatFails)
{
    const TTempDir dir;
    TBatchRunFile good;
    good.Check = {"/a.wav", true, {"/out/01.wav"}};
    good.ScanModeAdjusted = good.ScanOk = true;
    good.NumTracks = 1;
    good.TargetPath = dir.Path().string() + "/";
    // Fails the four index checks and stands first, so a check that ignored the tick would answer
    // 0 instead of 2.
    TBatchRunFile unticked = good;
    unticked.Check.Ticked = false;
    unticked.ScanModeAdjusted = false;
    unticked.NumTracks = 0;
    unticked.TargetPath = "/no/such/folder/";
    unticked.MissingTemplate = "gone";
    TBatchRunFile bad = good;
    bad.ScanModeAdjusted = bad.ScanOk = false;
    bad.NumTracks = 0;
    bad.TargetPath = "/no/such/folder/";
    bad.MissingTemplate = "gone";
    const std::vector<TBatchRunFile> files{unticked, good, bad};
    EXPECT_EQ(FirstTickedWithoutScanMode(files), 2);
    EXPECT_EQ(FirstTickedWithoutTracks(files), 2);
    EXPECT_EQ(FirstTickedWithoutTargetFolder(files), 2);
    EXPECT_EQ(FirstTickedWithMissingTemplate(files), 2);
    EXPECT_TRUE(SomeTickedNotScanned(files));
    EXPECT_FALSE(SomeTickedNotScanned({unticked, good}));
    EXPECT_EQ(FirstTickedWithoutTargetFolder({unticked, good}), -1);
    // The folder of the good file is listed once though two entries name it. The unticked file has
    // the same folder as the bad one but comes first; if it counted, that folder would lead the
    // list.
    EXPECT_EQ(TickedTargetFolders({unticked, good, good, bad}),
              (std::vector<std::string>{good.TargetPath, "/no/such/folder/"}));
}

TEST(BatchWizardPlace, OpensRightOfAndBelowTheMiddleWithinTheWorkArea)
{
    // left = 0 + 640 - (600 + 230) / 2 = 225; top = 210 + 400 - (500 + 210) / 2 = 255.
    EXPECT_EQ(DefaultWizardPlace(QRect(0, 0, 1280, 800), QSize(600, 500)), QPoint(225, 255));
    // Too tall: moved up until its bottom is in the area; too wide: at 0.
    EXPECT_EQ(DefaultWizardPlace(QRect(0, 0, 1280, 800), QSize(600, 700)), QPoint(225, 100));
    // Half of 800 less (900 + 230) / 2 is 400 - 565 = -165, which is raised to 0.
    EXPECT_EQ(DefaultWizardPlace(QRect(0, 0, 800, 600), QSize(900, 300)), QPoint(0, 255));
}

TEST(BatchWizardAddDialog, FileTypesHeadedByEveryPattern)
{
    const std::string filter = "Audio (wav,mp3)|*.wav;*.mp3|Microsoft RIFF (wav)|*.wav|MPEG Layer III (mp3)|*.mp3";
    // The heading entry names each pattern once, though *.wav and *.mp3 occur twice in the filter.
    EXPECT_EQ(BatchAddDialogFilters(filter, "All"),
              (QStringList{"All (*.wav *.mp3)", "Audio (wav,mp3) (*.wav *.mp3)", "Microsoft RIFF (wav) (*.wav)",
                           "MPEG Layer III (mp3) (*.mp3)"}));
    EXPECT_TRUE(BatchAddDialogFilters("", "All").isEmpty());
}

TEST(BatchSessionModel, ValuesFromAnywhereStayWithinWhatThePageShows)
{
    const TTempDir dir;
    WriteFileBytes(dir.File("s.ktb"), "[Batch]\nCount=3\n1=12345\n2=23456\n3=34567\n"
                                      "[12345]\nFileName=/rec/a.wav\nNumTracks=12000\nFirstTrack=0\nTrackScanMode=5\n"
                                      "TrackScanFailMode=3\nSpeedCorrection=8\nSpeedFrequency=999999\n"
                                      "ResampleFrequency=44000\nResampleBits=20\nAudioFormat=6\n"
                                      "[23456]\nFileName=/rec/b.wav\nNumTracks=-1\nTrackScanMode=8\nSpeedCorrection=4\n"
                                      "ResampleFrequency=48000\nResampleBits=24\nResampleStereo=0\nAudioFormat=2\n"
                                      "Path=/out/\nFilterTemplate=(user)\n");
    std::mt19937 random(3);
    const TBatchSessionModel model = ReadBatchSessionModel(TCacheIniFile(dir.File("s.ktb")), random, "/save/", 3);
    ASSERT_EQ(model.Elements.size(), 3u);
    const TBatchElementSettings& bad = model.Elements[0];
    // Numbers outside a range move to its nearer end: 12000 tracks to the maximum, first track 0
    // to 1, 999999 to 200000.
    EXPECT_EQ(bad.NumTracks, BatchMaxTracks);
    EXPECT_EQ(bad.FirstTrack, 1);
    EXPECT_EQ(bad.ScanMode, 0);
    EXPECT_EQ(bad.ScanFailMode, 1);
    EXPECT_EQ(bad.SpeedCorrection, 0);
    EXPECT_EQ(bad.SpeedFrequency, 200000);
    // A choice that is not on offer falls back instead of being rounded: 44000 becomes 0, while
    // 48000 in the second file is kept.
    EXPECT_EQ(bad.ResampleFrequency, 0);
    EXPECT_EQ(bad.ResampleBits, 16);
    EXPECT_EQ(bad.AudioFormat, 0);
    // The section has no Path, so the folder passed to the reader stands in.
    EXPECT_EQ(bad.Path, "/save/");
    EXPECT_EQ(bad.FilterTemplate, "(default)");
    const TBatchElementSettings& good = model.Elements[1];
    EXPECT_EQ(good.NumTracks, 0);
    // 8 is kept although 5 was refused above, so the valid modes are not one unbroken range.
    EXPECT_EQ(good.ScanMode, 8);
    EXPECT_EQ(good.SpeedCorrection, 4);
    EXPECT_EQ(good.ResampleFrequency, 48000);
    EXPECT_EQ(good.ResampleBits, 24);
    EXPECT_FALSE(good.ResampleStereo);
    EXPECT_EQ(good.AudioFormat, 2);
    EXPECT_EQ(good.Path, "/out/");
    EXPECT_EQ(good.FilterTemplate, "(user)");
    // A listed file without a section: every default.
    EXPECT_EQ(model.Elements[2].NumTracks, 1);
    // The entry keeps its place in the list. Its absent track count reads as 1, whereas the
    // written -1 above became 0.
    EXPECT_EQ(model.Elements[2].FileName, "");
}

TEST(BatchSessionSave, WritesBesideAndReplacesOrSaysWhy)
{
    const TTempDir dir;
    const std::string file = dir.File("s.ktb");
    WriteFileBytes(file, "old");
    // An empty answer means saved; any other text is the reason for the failure.
    EXPECT_EQ(SaveBatchSessionText(file, "[Batch]\nCount=0\n"), "");
    EXPECT_EQ(ReadFileBytes(file), "[Batch]\nCount=0\n");
    // No second file may be left behind next to the session.
    EXPECT_EQ(FileNamesIn(dir.Path()), (std::set<std::string>{"s.ktb"}));
    // A folder that cannot exist: a file stands where it would be.
    EXPECT_NE(SaveBatchSessionText(dir.File("s.ktb/inner.ktb"), "x"), "");
    EXPECT_EQ(ReadFileBytes(file), "[Batch]\nCount=0\n");
}

}   // namespace
