#include "editor/ArvUndo.h"

#include "editor/EditorDocs.h"
#include "support/ScriptedErrors.h"
#include "support/TxrCoverage.h"

#include <gtest/gtest.h>

namespace {

const bool undoKeys = RegisterTxrKeys(
    "arvgeneral.txr", {"RedoingData", "SavingUndoData", "CopyToClipBoard", "RestoringUndoData", "CutOutSelReg",
                       "InsertSpace", "PasteData", "QueryAbortCopyCutUndo", "Warning", "FatalUndoBreak", "Error"});

// Steps recorded one after another, then perhaps a lower depth: the newest steps stay, in order.
struct TDepthCase {
    const char* Name;
    int Depth;
    int Steps;
    int NewDepth;   // 0: unchanged
    int Kept;       // the steps left, the newest of those recorded
};

class UndoDepth : public testing::TestWithParam<TDepthCase> {};

TEST_P(UndoDepth, KeepsTheNewestSteps)
{
    const TDepthCase& c = GetParam();
    TEditorDocs docs;
    TWav wav;
    docs.Make(wav, TEditorDocs::Pattern(100));
    TArvUndo undo;
    undo.SetDepth(c.Depth);
    undo.SetRedoEnabled(true);
    for (int i = 0; i < c.Steps; ++i)
        undo.BeginStep(wav, i, i, 0, 99);
    if (c.NewDepth)
        undo.SetDepth(c.NewDepth);
    ASSERT_EQ(undo.Count(), c.Kept);
    // Undoing each insertion cuts its frame: the steps come back newest first.
    TRangeJob job = docs.Job();
    for (int i = c.Steps - 1; i >= c.Steps - c.Kept; --i) {
        TUndoSelection selection;
        ASSERT_EQ(undo.Undo(wav, job, selection), TTaskOutcome::Done);
        EXPECT_EQ(selection.Start, i);
    }
    EXPECT_FALSE(undo.CanUndo());
}

INSTANTIATE_TEST_SUITE_P(ArvUndo, UndoDepth,
                         testing::Values(TDepthCase{"DefaultDepthKeepsOne", 1, 3, 0, 1},
                                         TDepthCase{"FullStoreDropsTheOldest", 10, 11, 0, 10},
                                         TDepthCase{"LowerDepthDropsAtOnce", 10, 6, 2, 2},
                                         TDepthCase{"DepthZeroMeansOne", 5, 4, -3, 1},
                                         TDepthCase{"DepthAboveFiftyMeansFifty", 60, 55, 0, 50}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ArvUndo, DepthIsLimited)
{
    TArvUndo undo;
    EXPECT_EQ(undo.Depth(), 1);
    for (const auto& [set, expected] : {std::pair{0, 1}, {-4, 1}, {50, 50}, {51, 50}, {7, 7}}) {
        undo.SetDepth(set);
        EXPECT_EQ(undo.Depth(), expected) << set;
    }
    undo.SetRedoEnabled(true);
    EXPECT_EQ(undo.RedoStack()->Depth(), 7);
}

// Undo of a delete puts the frames back and selects them; redo cuts them again and can itself
// be undone; a new change after an undo ends the redo.
TEST(ArvUndo, DeleteUndoRedo)
{
    TEditorDocs docs;
    TWav wav;
    const auto frames = TEditorDocs::Pattern(150000);
    docs.Make(wav, frames);
    TArvUndo undo;
    undo.SetDepth(10);
    undo.SetRedoEnabled(true);
    TRangeJob job = docs.Job();
    ASSERT_EQ(undo.SaveRange(wav, 70000, 79999, 1000, 90000, true, job), TTaskOutcome::Done);
    ASSERT_EQ(CopyCutRange(wav, nullptr, 70000, 79999, false, true, TRangeCaptions::Plain, job).Frames, 10000);
    auto cut = frames;
    cut.erase(cut.begin() + 70000, cut.begin() + 80000);

    TUndoSelection selection;
    ASSERT_EQ(undo.Undo(wav, job, selection), TTaskOutcome::Done);
    EXPECT_TRUE(HoldsFrames(wav, frames));
    EXPECT_FALSE(wav.Modified);
    EXPECT_TRUE(selection.Reselect);
    EXPECT_EQ(std::tuple(selection.Start, selection.Stop, selection.ViewStart, selection.ViewStop),
              std::tuple(70000, 79999, 1000, 90000));
    ASSERT_TRUE(undo.CanRedo());

    ASSERT_EQ(undo.Redo(wav, job, selection), TTaskOutcome::Done);
    EXPECT_TRUE(HoldsFrames(wav, cut));
    EXPECT_TRUE(wav.Modified);
    ASSERT_TRUE(undo.CanUndo());
    EXPECT_TRUE(undo.LastStep()->Removed);
    ASSERT_EQ(undo.Undo(wav, job, selection), TTaskOutcome::Done);
    EXPECT_TRUE(HoldsFrames(wav, frames));

    ASSERT_TRUE(undo.CanRedo());
    undo.BeginStep(wav, 0, 9, 0, 0);
    EXPECT_FALSE(undo.CanRedo());
}

// Undo of a paste cuts the frames out and selects nothing. The redo stack is emptied: what it
// held was recorded before the paste and would now land on other frames.
TEST(ArvUndo, PasteUndoEndsTheRedo)
{
    TEditorDocs docs;
    TWav wav, clip;
    const auto frames = TEditorDocs::Pattern(100000);
    docs.Make(wav, frames);
    docs.Make(clip, TEditorDocs::Pattern(5000, 4));
    TArvUndo undo;
    undo.SetDepth(5);
    undo.SetRedoEnabled(true);
    TRangeJob job = docs.Job();
    TUndoSelection selection;
    undo.BeginStep(wav, 0, 4999, 0, 0);
    ASSERT_EQ(InsertRange(wav, clip.Store.get(), 0, 0, 4999, TRangeCaptions::Plain, job).Frames, 5000);

    ASSERT_EQ(undo.SaveRange(wav, 60000, 60009, 0, 0, false, job), TTaskOutcome::Done);
    ASSERT_EQ(undo.Undo(wav, job, selection), TTaskOutcome::Done);
    ASSERT_TRUE(undo.CanRedo());
    ASSERT_EQ(undo.Undo(wav, job, selection), TTaskOutcome::Done);   // the paste
    EXPECT_FALSE(selection.Reselect);
    EXPECT_TRUE(HoldsFrames(wav, frames));
    EXPECT_FALSE(undo.CanRedo());
}

// A cross-faded insert: the frames under both fades come back with the undo, also where the
// second fade reached past the old end.
struct TTwoRangeCase {
    const char* Name;
    int64_t Position;   // where the insert begins
};

class UndoTwoRanges : public testing::TestWithParam<TTwoRangeCase> {};

TEST_P(UndoTwoRanges, RestoresBothFades)
{
    const int64_t p = GetParam().Position, n = 30000, fadeIn = 5000, fadeOut = 7000;
    TEditorDocs docs;
    TWav wav, insert;
    const auto frames = TEditorDocs::Pattern(200000);
    docs.Make(wav, frames);
    docs.Make(insert, TEditorDocs::Pattern(n, 6));
    TArvUndo undo;
    TRangeJob job = docs.Job();
    const int64_t start = p + fadeIn, stop = p + n - fadeOut, secondEnd = p + n;
    ASSERT_EQ(undo.SaveTwoRanges(wav, p, start, stop, secondEnd, 0, 0, job), TTaskOutcome::Done);
    ASSERT_EQ(InsertRange(wav, insert.Store.get(), 0, start, stop, TRangeCaptions::Plain, job).Frames,
              stop - start + 1);
    // The mixing of the fades changes the document's frames around the inserted ones.
    for (int64_t i = p; i <= std::min(secondEnd, wav.NumSamples - 1); ++i)
        if (i < start || i > stop)
            wav.Store->PutFrame(i, {0.75f, -0.75f});

    TUndoSelection selection;
    ASSERT_EQ(undo.Undo(wav, job, selection), TTaskOutcome::Done);
    EXPECT_TRUE(HoldsFrames(wav, frames));
    EXPECT_FALSE(selection.Reselect);
}

INSTANTIATE_TEST_SUITE_P(ArvUndo, UndoTwoRanges,
                         testing::Values(TTwoRangeCase{"InTheMiddle", 60000}, TTwoRangeCase{"NearTheEnd", 190000}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A copy for a step that is stopped records nothing: the stack and the pending redo stay.
TEST(ArvUndo, StoppedSaveRecordsNothing)
{
    TEditorDocs docs;
    TWav wav;
    docs.Make(wav, TEditorDocs::Pattern(200000));
    TArvUndo undo;
    undo.SetDepth(2);
    undo.SetRedoEnabled(true);
    TRangeJob job = docs.Job();
    TUndoSelection selection;
    ASSERT_EQ(undo.SaveRange(wav, 0, 9, 0, 0, false, job), TTaskOutcome::Done);
    ASSERT_EQ(undo.SaveRange(wav, 20, 29, 0, 0, false, job), TTaskOutcome::Done);
    ASSERT_EQ(undo.Undo(wav, job, selection), TTaskOutcome::Done);
    docs.Host.StopAtReport = docs.Host.Reports;
    EXPECT_EQ(undo.SaveRange(wav, 0, 199999, 0, 0, true, job), TTaskOutcome::Cancelled);
    EXPECT_EQ(undo.Count(), 1);
    EXPECT_EQ(undo.LastStep()->Start, 0);
    EXPECT_TRUE(undo.CanRedo());
}

// An undo whose cut is stopped keeps the document and its step, so it can be tried again.
TEST(ArvUndo, StoppedUndoKeepsDocumentAndStep)
{
    TEditorDocs docs;
    TWav wav, clip;
    const auto frames = TEditorDocs::Pattern(300000);
    docs.Make(wav, frames);
    docs.Make(clip, TEditorDocs::Pattern(1000, 2));
    TArvUndo undo;
    TRangeJob job = docs.Job();
    undo.BeginStep(wav, 0, 999, 0, 0);
    ASSERT_EQ(InsertRange(wav, clip.Store.get(), 0, 0, 999, TRangeCaptions::Plain, job).Frames, 1000);
    auto pasted = TEditorDocs::Pattern(1000, 2);
    pasted.insert(pasted.end(), frames.begin(), frames.end());

    docs.Host.Reports = 0;
    docs.Host.StopCaption = "RestoringUndoData";
    docs.Host.StopAtReport = 2;
    TUndoSelection selection;
    EXPECT_EQ(undo.Undo(wav, job, selection), TTaskOutcome::Cancelled);
    EXPECT_EQ(docs.Host.Asked, 1);
    EXPECT_TRUE(HoldsFrames(wav, pasted));
    EXPECT_TRUE(wav.Modified);
    EXPECT_EQ(undo.Count(), 1);

    docs.Host.StopAtReport = -1;
    ASSERT_EQ(undo.Undo(wav, job, selection), TTaskOutcome::Done);
    EXPECT_TRUE(HoldsFrames(wav, frames));
    EXPECT_FALSE(wav.Modified);
}

// An edit that failed part-way is taken back: its range as it was, the step gone with nothing to
// redo, and the older step that a full store had pushed out back in its place.
TEST(ArvUndo, TakeBackRestoresTheRangeAndLeavesNoRedo)
{
    TEditorDocs docs;
    TWav wav;
    const auto frames = TEditorDocs::Pattern(200000);
    docs.Make(wav, frames);
    TArvUndo undo;
    undo.SetRedoEnabled(true);
    TRangeJob job = docs.Job();
    undo.BeginStep(wav, 0, 0, 0, 0);   // the older step, pushed out by the next at depth 1
    ASSERT_EQ(undo.SaveRange(wav, 1000, 150999, 0, 0, false, job), TTaskOutcome::Done);
    for (int64_t i = 1000; i < 90000; ++i)
        wav.Store->PutFrame(i, {0, 0});
    EXPECT_EQ(undo.TakeBack(wav, job).Outcome(), TTaskOutcome::Done);
    EXPECT_TRUE(HoldsFrames(wav, frames));
    EXPECT_FALSE(undo.CanRedo());
    ASSERT_EQ(undo.Count(), 1);
    EXPECT_TRUE(undo.LastStep()->Insertion);
    // An insertion keeps no frames to write back.
    EXPECT_EQ(undo.TakeBack(wav, job).Outcome(), TTaskOutcome::Failed);
}

// A storage error under an undo comes out as failed with its reason; the length is not set back
// as if the undo had worked.
TEST(ArvUndo, StorageFailureFailsTheUndo)
{
    TEditorDocs docs;
    const int64_t frames = 6 * 65536;
    TWav wav;
    docs.MakeFailing(wav, frames);
    TArvUndo undo;
    TRangeJob job = docs.Job();
    ASSERT_EQ(undo.SaveRange(wav, 1000, 1999, 0, 0, true, job), TTaskOutcome::Done);
    wav.NumSamples -= 1000;   // as if the range had been cut
    TScriptedErrors errors({TFatalErrorAnswer::Abort});
    TUndoSelection selection;
    const TTaskResult r = undo.Undo(wav, job, selection);
    EXPECT_EQ(r.Outcome(), TTaskOutcome::Failed);
    EXPECT_EQ(r.Reason(), WavTmpAbortedReason);
    EXPECT_EQ(wav.NumSamples, frames - 1000);
    EXPECT_EQ(undo.Count(), 1);
}

}   // namespace
