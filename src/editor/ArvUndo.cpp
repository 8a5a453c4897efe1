/*
 * Records what a change is about to destroy and plays it back. The save calls must run before the
 * edit, since they read the document's frames, length and modified flag as they stand. Undo takes
 * the newest step, cuts, inserts or overwrites by its kind, and leaves an inverse on the redo
 * stack where redo can follow. Redo first records its own undo step here and then runs Undo on the
 * redo stack, a store of the same class that has no redo stack itself.
 */
#include "editor/ArvUndo.h"

#include "samplestore/WavTmpDocument.h"

#include <algorithm>

void TArvUndo::SetDepth(int aDepth)
{
    depth = std::clamp(aDepth, 1, MaxDepth);
    // The step held in reserve goes as well, or a later DropLastStep could bring it back beyond
    // the new depth.
    pushedOut.reset();
    while (Count() > depth)
        steps.pop_front();
    if (redoStack)
        redoStack->SetDepth(depth);
}

void TArvUndo::SetRedoEnabled(bool aEnabled)
{
    if (!aEnabled) {
        redoStack.reset();
        return;
    }
    if (redoStack)
        return;
    redoStack = std::make_unique<TArvUndo>();
    // The depth is copied once here; SetDepth passes on later changes. The flag below only selects
    // the captions shown during range work.
    redoStack->depth = depth;
    redoStack->isRedoStack = true;
}

void TArvUndo::Clear()
{
    steps.clear();
    pushedOut.reset();
    if (redoStack)
        redoStack->Clear();
}

void TArvUndo::DropLastStep()
{
    if (steps.empty())
        return;
    steps.pop_back();
    // With depth 3 and steps A, B, C, pushing D leaves B, C, D with A in reserve; dropping D
    // restores A, B, C. Only the latest push can be reversed this way.
    if (pushedOut)
        steps.push_front(std::move(*pushedOut));
    pushedOut.reset();
}

void TArvUndo::TakeStepSlot()
{
    pushedOut.reset();
    // Makes room for one more step, so the count never passes the depth after the push. SetDepth
    // has already trimmed the stack, so at most one step leaves here and the single reserve is
    // enough.
    while (Count() >= depth) {
        pushedOut = std::move(steps.front());
        steps.pop_front();
    }
}

UndoStep& TArvUndo::PushStep(UndoStep aStep)
{
    // During a redo the redo stack still holds the step about to be played, so it must survive
    // this push.
    if (redoStack && !redoing)
        redoStack->Clear();
    TakeStepSlot();
    steps.push_back(std::move(aStep));
    return steps.back();
}

UndoStep TArvUndo::NewStep(const TWav& aWav, int64_t aStart, int64_t aStop, int64_t aViewStart, int64_t aViewStop) const
{
    UndoStep step;
    step.ModifiedBefore = aWav.Modified;
    step.ViewStart = aViewStart;
    step.ViewStop = aViewStop;
    step.LengthBefore = aWav.NumSamples;
    step.Start = aStart;
    step.Stop = aStop;
    return step;
}

void TArvUndo::BeginStep(const TWav& aWav, int64_t aStart, int64_t aStop, int64_t aViewStart, int64_t aViewStop)
{
    UndoStep step = NewStep(aWav, aStart, aStop, aViewStart, aViewStop);
    step.Insertion = true;
    PushStep(std::move(step));
}

TTaskResult TArvUndo::CopyStepRange(TWav& aWav, int64_t aFrom, int64_t aTo, std::unique_ptr<TWavTmp>& aStore,
                                    TRangeJob& aJob)
{
    // The store stays null here, and UndoInsertion reads a null store as an edge with nothing to
    // write back.
    if (aFrom >= aWav.NumSamples)
        return TTaskResult::Done();
    aStore = std::make_unique<TWavTmp>();
    const TRangeResult copied = CopyCutRange(aWav, aStore.get(), aFrom, aTo, true, false, TRangeCaptions::Undo, aJob);
    if (copied.Frames <= 0)
        return copied.Task;
    // The edit writes once this returns: a block of the copy that failed on its way to storage
    // afterwards would leave a step that cannot give the frames back.
    return aStore->Settle();
}

TTaskResult TArvUndo::SaveRange(TWav& aWav, int64_t aStart, int64_t aStop, int64_t aViewStart, int64_t aViewStop,
                                bool aRemoved, TRangeJob& aJob)
{
    // The step describes what the copy holds: the range as far as the document reaches.
    const int64_t start = std::max<int64_t>(aStart, 0), stop = std::min(aStop, aWav.NumSamples - 1);
    // In a document of 1000 frames, a request for 900..1200 is kept as 900..999, while 1000..1200
    // ends up with stop 999 below start and fails, as does any range in an empty document.
    if (stop < start)
        return TTaskResult::Failed("the range to keep for undo is empty");
    UndoStep step = NewStep(aWav, start, stop, aViewStart, aViewStop);
    step.Removed = aRemoved;
    if (TTaskResult copied = CopyStepRange(aWav, start, stop, step.Store1, aJob); copied != TTaskOutcome::Done)
        return copied;
    // Pushing comes last because it may drop the oldest step and clear the redo stack, which a
    // failed copy must not do.
    PushStep(std::move(step));
    return TTaskResult::Done();
}

TTaskResult TArvUndo::SaveTwoRanges(TWav& aWav, int64_t aFirstRangeStart, int64_t aStart, int64_t aStop,
                                    int64_t aSecondRangeEnd, int64_t aViewStart, int64_t aViewStop, TRangeJob& aJob)
{
    UndoStep step = NewStep(aWav, aStart, aStop, aViewStart, aViewStop);
    step.Insertion = true;
    step.TwoRange = true;
    step.FirstRangeStart = aFirstRangeStart;
    step.SecondRangeEnd = aSecondRangeEnd;
    if (aFirstRangeStart >= 0 && aFirstRangeStart < aStart)
        if (TTaskResult r = CopyStepRange(aWav, aFirstRangeStart, aStart - 1, step.Store2, aJob);
            r != TTaskOutcome::Done)
            return r;
    // Positions are those before the insertion. For an insertion at 100..199 with a first range
    // from 80 and a second range end of 219, Store2 keeps 80..99 and Store3 keeps 100..119, the
    // frames that the insertion moves to 200..219.
    if (aSecondRangeEnd >= 0 && aSecondRangeEnd > aStop)
        if (TTaskResult r = CopyStepRange(aWav, aStart, aStart + (aSecondRangeEnd - aStop) - 1, step.Store3, aJob);
            r != TTaskOutcome::Done)
            return r;
    PushStep(std::move(step));
    return TTaskResult::Done();
}

TTaskResult TArvUndo::UndoInsertion(TWav& aWav, const UndoStep& aStep, TRangeJob& aJob)
{
    // The cut has to come first: it moves the frames behind the insertion back to the positions at
    // which Store2 and Store3 were copied.
    const TRangeResult cut = CopyCutRange(aWav, nullptr, aStep.Start, aStep.Stop, false, true, Captions(), aJob);
    if (cut.Frames <= 0)
        return cut.Task == TTaskOutcome::Done ? TTaskResult::Failed("the inserted frames are no longer in the document")
                                              : cut.Task;
    // The mixed edges get their frames back, as far as the copies reached.
    const int64_t last = aWav.NumSamples - 1;
    if (aStep.Store2)
        if (TRangeResult r = OverwriteRange(aWav, aStep.Store2.get(), aStep.FirstRangeStart,
                                            std::min(aStep.Start - 1, last), Captions(), aJob);
            r.Task != TTaskOutcome::Done)
            return r.Task;
    if (aStep.Store3)
        return OverwriteRange(aWav, aStep.Store3.get(), aStep.Start,
                              std::min(aStep.Start + (aStep.SecondRangeEnd - aStep.Stop) - 1, last), Captions(), aJob)
            .Task;
    return TTaskResult::Done();
}

TTaskResult TArvUndo::Undo(TWav& aWav, TRangeJob& aJob, TUndoSelection& aSelection)
{
    aSelection = {};
    if (steps.empty())
        return TTaskResult::Failed("there is nothing to undo");
    const UndoStep& step = steps.back();
    TTaskResult result = TTaskResult::Done();
    if (step.Insertion) {
        result = UndoInsertion(aWav, step, aJob);
        // The frames behind the insertion have moved back: a redo step would land on others.
        if (result == TTaskOutcome::Done && redoStack)
            redoStack->Clear();
    } else if (step.Removed) {
        // Redoing cuts the range out again.
        UndoStep inverse = NewStep(aWav, step.Start, step.Stop, step.ViewStart, step.ViewStop);
        inverse.Insertion = true;
        result = InsertRange(aWav, step.Store1.get(), 0, step.Start, step.Stop, Captions(), aJob).Task;
        if (result == TTaskOutcome::Done && redoStack)
            redoStack->PushStep(std::move(inverse));
    } else {
        // The current frames are copied before the overwrite destroys them. If the copy fails, the
        // document has not been touched; if the overwrite fails, the new redo step is dropped
        // again.
        if (redoStack)
            result = redoStack->SaveRange(aWav, step.Start, step.Stop, step.ViewStart, step.ViewStop, false, aJob);
        if (result == TTaskOutcome::Done) {
            result = OverwriteRange(aWav, step.Store1.get(), step.Start, step.Stop, Captions(), aJob).Task;
            if (result != TTaskOutcome::Done && redoStack)
                redoStack->DropLastStep();
        }
    }
    if (result != TTaskOutcome::Done)
        return result;

    aWav.Modified = step.ModifiedBefore;
    const int64_t length = aWav.NumSamples;
    aSelection = {step.Start, std::min(step.Stop, length - 1), step.ViewStart, step.ViewStop, !step.Insertion};
    // Undoing an insertion at 100..199 at the end of a 200-frame document leaves 100 frames, so
    // Start moves from 100 to 99, the last frame.
    if (aSelection.Start >= length) {
        aSelection.Reselect = false;
        aSelection.Start = length - 1;
    }
    steps.pop_back();
    pushedOut.reset();
    return TTaskResult::Done();
}

TTaskResult TArvUndo::TakeBack(TWav& aWav, TRangeJob& aJob)
{
    if (steps.empty() || steps.back().Insertion || steps.back().Removed)
        return TTaskResult::Failed("there is no overwritten range to take back");
    const UndoStep& step = steps.back();
    const TTaskResult result = OverwriteRange(aWav, step.Store1.get(), step.Start, step.Stop, Captions(), aJob).Task;
    // The step is dropped only after the write, which reads its store through the reference.
    // Unlike Undo, this leaves the modified flag alone.
    DropLastStep();
    return result;
}

TTaskResult TArvUndo::SaveForRedo(TWav& aWav, TRangeJob& aJob)
{
    if (!redoStack)
        return TTaskResult::Failed("redo is switched off");
    const UndoStep* next = redoStack->LastStep();
    if (!next)
        return TTaskResult::Done();
    // The redo stack holds cuts to make again (insertion steps) and ranges to write again.
    redoing = true;
    const TTaskResult result =
        SaveRange(aWav, next->Start, next->Stop, next->ViewStart, next->ViewStop, next->Insertion, aJob);
    redoing = false;
    return result;
}

TTaskResult TArvUndo::Redo(TWav& aWav, TRangeJob& aJob, TUndoSelection& aSelection)
{
    aSelection = {};
    if (!CanRedo())
        return TTaskResult::Failed(redoStack ? "there is nothing to redo" : "redo is switched off");
    if (TTaskResult saved = SaveForRedo(aWav, aJob); saved != TTaskOutcome::Done)
        return saved;
    // The redo stack's Undo removes the step it played and restores the modified flag noted when
    // the change was undone.
    const TTaskResult result = redoStack->Undo(aWav, aJob, aSelection);
    // The step just recorded describes a change that did not happen.
    if (result != TTaskOutcome::Done)
        DropLastStep();
    return result;
}
