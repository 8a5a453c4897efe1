#pragma once
// The undo store of one editor: a stack of steps, each describing one change of the document and
// keeping the frames it destroyed in sample stores of its own, with a second store of the same
// kind as the redo stack. All frames move through the range routines.
#include "editor/RangeRoutines.h"
#include "samplestore/WavTmp.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

struct TWav;

struct UndoStep {
    std::unique_ptr<TWavTmp> Store1;   // the range removed or overwritten (single-range steps)
    std::unique_ptr<TWavTmp> Store2;   // two-range step: FirstRangeStart .. Start - 1
    std::unique_ptr<TWavTmp> Store3;   // two-range step: Start .., SecondRangeEnd - Stop frames
    bool ModifiedBefore = false;
    bool Removed = false;     // undo inserts Store1 at Start (else writes it over the range)
    bool Insertion = false;   // undo cuts Start..Stop out
    bool TwoRange = false;    // an insertion whose edges were mixed into the document
    int64_t ViewStart = 0;
    int64_t ViewStop = 0;
    int64_t LengthBefore = 0;
    int64_t Start = 0;
    int64_t Stop = 0;
    int64_t FirstRangeStart = -1;
    int64_t SecondRangeEnd = -1;
};

// What an undo or redo hands back to the editor: the range to show and whether to select it.
struct TUndoSelection {
    int64_t Start = -1;
    int64_t Stop = -1;
    int64_t ViewStart = -1;
    int64_t ViewStop = -1;
    bool Reselect = false;
};

class TArvUndo {
public:
    static constexpr int MaxDepth = 50;

    TArvUndo() = default;
    TArvUndo(const TArvUndo&) = delete;
    TArvUndo& operator=(const TArvUndo&) = delete;

    int Depth() const { return depth; }
    int Count() const { return int(steps.size()); }
    // Limited to 1..50; the oldest steps beyond the new depth are dropped at once, here and on
    // the redo stack.
    void SetDepth(int aDepth);
    void SetRedoEnabled(bool aEnabled);
    bool CanUndo() const { return !steps.empty(); }
    bool CanRedo() const { return redoStack && redoStack->CanUndo(); }
    const TArvUndo* RedoStack() const { return redoStack.get(); }
    const UndoStep* LastStep() const { return steps.empty() ? nullptr : &steps.back(); }

    void Clear();   // the redo stack too
    // Takes back the newest step, as when the change it was taken for did not happen; the oldest
    // step that this one pushed out of a full store comes back.
    void DropLastStep();

    // An insertion of Start..Stop that the change is about to make; undo cuts it out again.
    void BeginStep(const TWav& aWav, int64_t aStart, int64_t aStop, int64_t aViewStart, int64_t aViewStop);
    // Start..Stop (limited to the document) with a copy of its frames, for a change that removes
    // the range (Removed) or writes over it. The step is recorded only when the copy is whole; a
    // failed or stopped copy leaves the stores as they were.
    TTaskResult SaveRange(TWav& aWav, int64_t aStart, int64_t aStop, int64_t aViewStart, int64_t aViewStop,
                          bool aRemoved, TRangeJob& aJob);
    // An insertion of Start..Stop whose edges are mixed into the document: the frames from
    // FirstRangeStart up to Start and those from Start on that end up under the second fade,
    // SecondRangeEnd - Stop of them, are copied. Recorded only when both copies are whole.
    TTaskResult SaveTwoRanges(TWav& aWav, int64_t aFirstRangeStart, int64_t aStart, int64_t aStop,
                              int64_t aSecondRangeEnd, int64_t aViewStart, int64_t aViewStop, TRangeJob& aJob);

    // Takes back the newest step, one that keeps an overwritten range, after its change failed
    // part-way: the range's frames are written back and the step is dropped, with nothing for
    // redo. The step is dropped even when the document's store can no longer be written.
    TTaskResult TakeBack(TWav& aWav, TRangeJob& aJob);
    // Undoes the newest step and records its inverse on the redo stack. A failed or stopped undo
    // keeps the step, the redo stack and, as far as its stores allow, the document as they were;
    // the editor tells the user ("FatalUndoBreak") with the reason.
    TTaskResult Undo(TWav& aWav, TRangeJob& aJob, TUndoSelection& aSelection);
    // Redoes the newest undone step, recording on this store what the redo changes.
    TTaskResult Redo(TWav& aWav, TRangeJob& aJob, TUndoSelection& aSelection);
    // Records on this store what the next redo will change.
    TTaskResult SaveForRedo(TWav& aWav, TRangeJob& aJob);

private:
    void TakeStepSlot();
    UndoStep NewStep(const TWav& aWav, int64_t aStart, int64_t aStop, int64_t aViewStart, int64_t aViewStop) const;
    // Records a step; a fresh change (not the inverse of a redo) ends every redo.
    UndoStep& PushStep(UndoStep aStep);
    TRangeCaptions Captions() const { return isRedoStack ? TRangeCaptions::Redo : TRangeCaptions::Undo; }
    // Copies From..To (limited to the document) into a new store; Done without a store when
    // From lies past the end.
    static TTaskResult CopyStepRange(TWav& aWav, int64_t aFrom, int64_t aTo, std::unique_ptr<TWavTmp>& aStore,
                                     TRangeJob& aJob);
    TTaskResult UndoInsertion(TWav& aWav, const UndoStep& aStep, TRangeJob& aJob);

    int depth = 1;
    std::deque<UndoStep> steps;          // the newest last
    std::optional<UndoStep> pushedOut;   // the oldest step, dropped for the newest one
    std::unique_ptr<TArvUndo> redoStack;
    bool redoing = false;   // recording the inverse of a redo: the redo stack stays
    bool isRedoStack = false;
};
