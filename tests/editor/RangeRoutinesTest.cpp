#include "editor/RangeRoutines.h"

#include "editor/EditorDocs.h"
#include "support/ScriptedErrors.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

namespace {

std::vector<TStereoSample> Without(std::vector<TStereoSample> aFrames, int64_t aStart, int64_t aStop)
{
    aFrames.erase(aFrames.begin() + aStart, aFrames.begin() + aStop + 1);
    return aFrames;
}

// The range's limits: a range reaching past either end is cut up to the end, an empty one does
// nothing and reports nothing.
struct TLimitCase {
    const char* Name;
    int64_t Start, Stop;
    int64_t Frames;                // the result
    int64_t KeptStart, KeptStop;   // the range that goes, -1: none
};

class RangeLimits : public testing::TestWithParam<TLimitCase> {};

TEST_P(RangeLimits, CutTakesTheRangeWithinTheDocument)
{
    const TLimitCase& c = GetParam();
    TEditorDocs docs;
    TWav wav;
    const auto frames = TEditorDocs::Pattern(70000);
    docs.Make(wav, frames);
    TRangeJob job = docs.Job();
    TWavTmp dest;
    const TRangeResult r = CopyCutRange(wav, &dest, c.Start, c.Stop, true, true, TRangeCaptions::Plain, job);
    EXPECT_EQ(r.Frames, c.Frames);
    EXPECT_EQ(r.Task.Outcome(), TTaskOutcome::Done);
    if (c.KeptStart < 0) {
        EXPECT_TRUE(HoldsFrames(wav, frames));
        EXPECT_FALSE(wav.Modified);
        EXPECT_EQ(docs.Host.Reports, 0);
        return;
    }
    EXPECT_TRUE(HoldsFrames(wav, Without(frames, c.KeptStart, c.KeptStop)));
    EXPECT_TRUE(wav.Modified);
    const std::vector<TStereoSample> cut(frames.begin() + c.KeptStart, frames.begin() + c.KeptStop + 1);
    EXPECT_EQ(StoreFrames(dest, c.Frames).size(), cut.size());
    for (size_t i = 0; i < cut.size(); ++i)
        ASSERT_TRUE(SameFrame(dest.GetFrame(int64_t(i)), cut[i])) << i;
}

INSTANTIATE_TEST_SUITE_P(CopyCutRange, RangeLimits,
                         testing::Values(TLimitCase{"StopPastTheEnd", 69000, 80000, 1000, 69000, 69999},
                                         TLimitCase{"NegativeStart", -5, 9, 10, 0, 9},
                                         TLimitCase{"WholeDocument", 0, 69999, 70000, 0, 69999},
                                         TLimitCase{"StartAfterStop", 500, 499, 0, -1, -1},
                                         TLimitCase{"StartPastTheEnd", 70000, 70010, 0, -1, -1}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A stop during the cut: the question is asked, and a confirmed stop gives the document back as it
// was, whether the frames after the range had been moved a little or past the range's length.
struct TStopCase {
    const char* Name;
    int64_t Start, Stop;
    bool Copy;   // copy and cut, as the clipboard's cut; else cut only
    int64_t StopAtReport;
    std::deque<bool> Answers;   // to "stop?"; none left: stop
    bool Stopped;
};

class CutStop : public testing::TestWithParam<std::tuple<TStoreMode, TStopCase>> {};

TEST_P(CutStop, ConfirmedStopLeavesTheDocumentAsItWas)
{
    const auto& [mode, c] = GetParam();
    TEditorDocs docs(mode);
    TWav wav;
    const auto frames = TEditorDocs::Pattern(400000);
    docs.Make(wav, frames);
    docs.Host.StopAtReport = c.StopAtReport;
    docs.Host.AbortAnswers = c.Answers;
    TRangeJob job = docs.Job();
    TWavTmp dest;
    const TRangeResult r =
        CopyCutRange(wav, c.Copy ? &dest : nullptr, c.Start, c.Stop, c.Copy, true, TRangeCaptions::Plain, job);
    EXPECT_EQ(docs.Host.Asked, 1);
    if (c.Stopped) {
        EXPECT_EQ(r.Frames, RangeCutStopped);
        EXPECT_EQ(r.Task.Outcome(), TTaskOutcome::Cancelled);
        EXPECT_TRUE(HoldsFrames(wav, frames));
        EXPECT_FALSE(wav.Modified);
    } else {
        EXPECT_EQ(r.Frames, c.Stop - c.Start + 1);
        EXPECT_EQ(r.Task.Outcome(), TTaskOutcome::Done);
        EXPECT_TRUE(HoldsFrames(wav, Without(frames, c.Start, c.Stop)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    CopyCutRange, CutStop,
    testing::Combine(testing::Values(TStoreMode::Memory, TStoreMode::TempFiles),
                     testing::Values(
                         // The frames after a short range have been moved well past its length.
                         TStopCase{"ShortRangeMovedFar", 1000, 1999, false, 3, {}, true},
                         TStopCase{"ShortRangeMovedFarAfterCopy", 1000, 1999, true, 4, {}, true},
                         // The move has not yet got past the range's first frames.
                         TStopCase{"LongRangeMovedLittle", 10000, 209999, false, 5, {}, true},
                         TStopCase{"LongRangeMovedLittleAfterCopy", 70000, 269999, true, 4, {}, true},
                         // While the range's frames are being kept, before anything moved.
                         TStopCase{"WhileKeepingTheRange", 10000, 209999, false, 0, {}, true},
                         TStopCase{"GoingOnFinishesTheCut", 1000, 1999, false, 3, {false}, false})),
    [](const auto& info) { return ModeName(std::get<0>(info.param)) + std::get<1>(info.param).Name; });

// A stop during the copy of a copy-and-cut ends at once, without a question, and cuts nothing.
TEST(CopyCutRange, StopDuringTheCopyAsksNothingAndCutsNothing)
{
    TEditorDocs docs;
    TWav wav;
    const auto frames = TEditorDocs::Pattern(300000);
    docs.Make(wav, frames);
    docs.Host.StopAtReport = 1;
    TRangeJob job = docs.Job();
    TWavTmp dest;
    const TRangeResult r = CopyCutRange(wav, &dest, 0, 250000, true, true, TRangeCaptions::Undo, job);
    EXPECT_EQ(r.Frames, RangeCopyFailed);
    EXPECT_EQ(r.Task.Outcome(), TTaskOutcome::Cancelled);
    EXPECT_EQ(docs.Host.Asked, 0);
    EXPECT_TRUE(HoldsFrames(wav, frames));
    EXPECT_EQ(docs.Host.Captions, std::vector<std::string>{"SavingUndoData"});
}

TEST(InsertRange, MonoDocumentTakesTheChannelAverage)
{
    TEditorDocs docs;
    TWav wav, source;
    docs.Make(wav, std::vector<TStereoSample>(10, {0.25f, 0.25f}), false);
    docs.Make(source, {{0.5f, -0.25f}, {1.0f, 0.0f}});
    TRangeJob job = docs.Job();
    const TRangeResult r = InsertRange(wav, source.Store.get(), 0, 4, 5, TRangeCaptions::Plain, job);
    EXPECT_EQ(r.Frames, 2);
    std::vector<TStereoSample> expected(12, {0.25f, 0.25f});
    expected[4] = {0.125f, 0.125f};
    expected[5] = {0.5f, 0.5f};
    EXPECT_TRUE(HoldsFrames(wav, expected));
    EXPECT_TRUE(wav.Modified);
}

// Appending at the end, and past it: the gap reads as silence even where the store's last block
// still holds frames of an earlier, longer document.
TEST(InsertRange, PastTheEndTheGapIsSilence)
{
    TEditorDocs docs;
    TWav wav, source;
    const auto frames = TEditorDocs::Pattern(1000);
    docs.Make(wav, TEditorDocs::Pattern(5000));
    wav.NumSamples = 1000;   // frames 1000.. are stale
    docs.Make(source, TEditorDocs::Pattern(200, 9));
    TRangeJob job = docs.Job();

    EXPECT_EQ(InsertRange(wav, source.Store.get(), 0, 1000, 1099, TRangeCaptions::Plain, job).Frames, 100);
    EXPECT_EQ(InsertRange(wav, source.Store.get(), 100, 3000, 3099, TRangeCaptions::Plain, job).Frames, 2000);
    auto expected = frames;
    for (int64_t i = 0; i < 100; ++i)
        expected.push_back(TestFrame(i, 9));
    expected.resize(3000, {0, 0});
    for (int64_t i = 100; i < 200; ++i)
        expected.push_back(TestFrame(i, 9));
    EXPECT_TRUE(HoldsFrames(wav, expected));
}

// A document that would outgrow the store: refused before anything moves, with the limit in hours
// at the document's rate.
TEST(InsertRange, PastTheStoresLimitIsRefusedWithTheLimitInHours)
{
    TEditorDocs docs;
    TWav wav, source;
    docs.Make(wav, TEditorDocs::Pattern(10));
    wav.NumSamples = WavTmpMaxFrames - 10;   // the frames after the first ten read as silence
    docs.Make(source, TEditorDocs::Pattern(20, 9));
    TRangeJob job = docs.Job();

    constexpr int64_t End = WavTmpMaxFrames - 10;
    const TRangeResult refused = InsertRange(wav, source.Store.get(), 0, End, End + 10, TRangeCaptions::Plain, job);
    EXPECT_EQ(refused.Task, TTaskOutcome::Failed);
    EXPECT_NE(refused.Task.Reason().find("2147483648 frames, 13.5 hours at 44100 Hz"), std::string::npos)
        << refused.Task.Reason();
    EXPECT_EQ(wav.NumSamples, WavTmpMaxFrames - 10);
    EXPECT_FALSE(wav.Modified);
    EXPECT_TRUE(SameFrame(wav.Store->GetFrame(5), TestFrame(5)));

    EXPECT_EQ(InsertRange(wav, source.Store.get(), 0, End, End + 9, TRangeCaptions::Plain, job).Frames, 10);
    EXPECT_EQ(wav.NumSamples, WavTmpMaxFrames);
    EXPECT_TRUE(SameFrame(wav.Store->GetFrame(WavTmpMaxFrames - 1), TestFrame(9, 9)));
}

// A store that fails below the routine (a write refused and answered Abort, or no store to be
// had for the copy) ends the call as failed with the reason, never as done.
struct TFailureCase {
    const char* Name;
    std::function<TRangeResult(TWav& aWav, TWavTmp& aOther, TRangeJob& aJob)> Run;
    const char* Reason;   // empty: the store's own
    bool DocumentLost;    // the document's store was given up
};

class StorageFailure : public testing::TestWithParam<TFailureCase> {};

TEST_P(StorageFailure, ComesOutAsFailed)
{
    const TFailureCase& c = GetParam();
    TEditorDocs docs;
    const int64_t frames = 6 * 65536;
    TWav wav;
    docs.MakeFailing(wav, frames);
    TWav other;
    docs.Make(other, TEditorDocs::Pattern(4 * 65536, 3));
    TScriptedErrors errors({TFatalErrorAnswer::Abort});
    if (std::string(c.Name) == "CopyStoreCannotBeOpened") {
        docs.Buffers.TempFiles = 1;
        docs.Buffers.TempFolder = docs.Dir.File("not-a-folder");
        WriteFileBytes(docs.Buffers.TempFolder, "x");
    }
    TRangeJob job = docs.Job();
    const TRangeResult r = c.Run(wav, *other.Store, job);
    EXPECT_EQ(r.Task.Outcome(), TTaskOutcome::Failed);
    EXPECT_EQ(r.Task.Reason(), *c.Reason ? std::string(c.Reason) : std::string(WavTmpAbortedReason));
    EXPECT_EQ(wav.Store->Aborted(), c.DocumentLost);
    EXPECT_EQ(errors.Asked.size(), c.DocumentLost ? 1u : 0u);
    if (!c.DocumentLost) {
        EXPECT_TRUE(HoldsFrames(wav, TEditorDocs::Pattern(frames)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    RangeRoutines, StorageFailure,
    testing::Values(TFailureCase{"Cut",
                                 [](TWav& w, TWavTmp&, TRangeJob& j) {
                                     return CopyCutRange(w, nullptr, 100, 199, false, true, TRangeCaptions::Plain, j);
                                 },
                                 "", true},
                    TFailureCase{"Insert",
                                 [](TWav& w, TWavTmp& o, TRangeJob& j) {
                                     return InsertRange(w, &o, 0, 10, 4 * 65536 + 9, TRangeCaptions::Plain, j);
                                 },
                                 "", true},
                    TFailureCase{"Overwrite",
                                 [](TWav& w, TWavTmp& o, TRangeJob& j) {
                                     return OverwriteRange(w, &o, 0, 4 * 65536 - 1, TRangeCaptions::Undo, j);
                                 },
                                 "", true},
                    TFailureCase{"CopyStoreCannotBeOpened",
                                 [](TWav& w, TWavTmp& o, TRangeJob& j) {
                                     return CopyCutRange(w, &o, 100, 199, true, true, TRangeCaptions::Plain, j);
                                 },
                                 "no sample store could be opened for the copy", false}),
    [](const auto& info) { return std::string(info.param.Name); });

}   // namespace
