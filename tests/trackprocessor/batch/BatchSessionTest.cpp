// The batch session's list of files as Python reads it back, what a damaged or hostile list
// reads as, and the output-path checks before a run.
#include "trackprocessor/batch/ArvTrackProcessorBatchSession.h"

#include "foundation/CacheIniFile.h"
#include "support/Python.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace {

std::vector<int> SessionIDsOf(const TBatchSessionIndex& aIndex)
{
    std::vector<int> ids;
    for (const TBatchSessionItem& item : aIndex.Items)
        ids.push_back(item.SessionID);
    return ids;
}

TEST(BatchSessionIndex, WritesEveryItemAndOnlyTheTickedSelectKeys)
{
    const TTempDir dir;
    const std::string file = dir.File("s.ktb");
    {
        TCacheIniFile ini(file);
        WriteBatchSessionIndex(ini, {{11111, true}, {22222, false}, {33333, true}});
        // The list has to be on disk before Python, a separate reader, opens the file below.
        ASSERT_TRUE(ini.UpdateFile());
    }
    EXPECT_EQ(
        PythonIniValues(file, {"Batch/Count", "Batch/1", "Batch/2", "Batch/3", "Select/1", "Select/2", "Select/3"}),
        (std::vector<std::string>{"3", "11111", "22222", "33333", "1", "<none>", "1"}));
    // A fixed seed keeps any replacement IDs the same from run to run; the three valid IDs here
    // come back unchanged.
    std::mt19937 random(1);
    const TBatchSessionIndex read = ReadBatchSessionIndex(TCacheIniFile(file), random);
    EXPECT_EQ(SessionIDsOf(read), (std::vector<int>{11111, 22222, 33333}));
    EXPECT_TRUE(read.Items[0].Selected);
    EXPECT_FALSE(read.Items[1].Selected);
}

TEST(BatchSessionIndex, SkipsEmptyEntriesAndRenumbersBadOnes)
{
    const TTempDir dir;
    // Entry 2 is 0 and is dropped, so five entries give four items. Entry 4 (500) and entry 5 (a
    // repeat of 12345) stay but get new IDs, and their original ID reads as 0.
    WriteFileBytes(dir.File("s.ktb"), "[Batch]\nCount=5\n1=12345\n2=0\n3=23456\n4=500\n5=12345\n[Select]\n3=1\n");
    std::mt19937 random(7);
    const TBatchSessionIndex read = ReadBatchSessionIndex(TCacheIniFile(dir.File("s.ktb")), random);
    // Stops the test here on a wrong count, because the items are indexed below.
    ASSERT_EQ(read.Items.size(), 4u);
    EXPECT_EQ(read.OriginalIDs, (std::vector<int>{12345, 23456, 0, 0}));
    EXPECT_FALSE(read.Items[0].Selected);
    EXPECT_TRUE(read.Items[1].Selected);   // entry 3's tick
    std::vector<int> ids = SessionIDsOf(read);
    for (int id : ids)
        EXPECT_TRUE(id >= BatchSessionFirstID && id <= BatchSessionLastID) << id;
    // adjacent_find sees only equal neighbours, so the IDs must be sorted before it can prove them
    // unique.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());

    // The count alone gets the list refused, although entry 1 is valid.
    WriteFileBytes(dir.File("big.ktb"), "[Batch]\nCount=10001\n1=12345\n");
    const TBatchSessionIndex big = ReadBatchSessionIndex(TCacheIniFile(dir.File("big.ktb")), random);
    EXPECT_TRUE(big.Refused);
    EXPECT_TRUE(big.Items.empty());

    // Without a Count key the file is no session, even with an entry under Batch.
    WriteFileBytes(dir.File("none.ktb"), "[Select]\n1=1\n[Batch]\n1=12345\n");
    const TBatchSessionIndex none = ReadBatchSessionIndex(TCacheIniFile(dir.File("none.ktb")), random);
    EXPECT_TRUE(none.NotASession);
    EXPECT_TRUE(none.Items.empty());
}

TEST(BatchRunChecks, DoubleOutputNames)
{
    // Tracks 0 and 2 differ only in case, which counts as the same name.
    const TBatchCheckFile caseOnly{"/a.wav", true, {"/out/01 Song.wav", "/out/02 x.wav", "/out/01 SONG.wav"}};
    TBatchDoubleName found = FindDoubleFileName({caseOnly});
    EXPECT_TRUE(found.Found);
    EXPECT_EQ(found.TrackA, 0);
    EXPECT_EQ(found.TrackB, 2);

    // The second path reduces to /out/02.wav, the unticked file's only track.
    const TBatchCheckFile ticked{"/a.wav", true, {"/out/01.wav", "/out/sub/../02.wav"}};
    const TBatchCheckFile unticked{"/b.wav", false, {"/out/02.wav"}};
    // The ticked file is reported as A although it stands second in the list; an unticked file can
    // still be the other side of a clash.
    found = FindDoubleFileName({unticked, ticked});
    EXPECT_TRUE(found.Found);
    EXPECT_EQ(found.FileA, 1);
    EXPECT_EQ(found.TrackA, 1);
    EXPECT_EQ(found.FileB, 0);

    // Equal names within an unticked file alone are no clash.
    EXPECT_FALSE(FindDoubleFileName({TBatchCheckFile{"/b.wav", false, {"/x.wav", "/x.wav"}}, ticked}).Found);
    EXPECT_EQ(BatchOutputPath("/out/", "01 Song", "WAV"), "/out/01 Song.wav");
}

TEST(BatchRunChecks, ExistingFilesListTwentyAndAnEllipsis)
{
    const TTempDir dir;
    TBatchCheckFile file{"/a.wav", true, {}};
    for (int i = 0; i < 25; ++i) {
        file.TrackPaths.push_back(dir.File("t" + std::to_string(i) + ".wav"));
        WriteFileBytes(file.TrackPaths.back(), "x");
    }
    // With a missing file in front, t0.wav heading the result shows that paths not on disk are
    // skipped.
    file.TrackPaths.insert(file.TrackPaths.begin(), dir.File("missing.wav"));
    const std::vector<std::string> listed = ExistingOutputFiles({file});
    // Twenty of the 25 existing files plus the closing "..." make 21 entries.
    ASSERT_EQ(listed.size(), 21u);
    EXPECT_EQ(listed.front(), dir.File("t0.wav"));
    EXPECT_EQ(listed.back(), "...");
    // The files are still on disk, but an unticked file's outputs are not checked.
    file.Ticked = false;
    EXPECT_TRUE(ExistingOutputFiles({file}).empty());
}

}   // namespace
