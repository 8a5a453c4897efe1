/*
 * Repairs a range of frames in the document's store, one channel and one kind of damage at a time.
 * RunManualClickRepair checks the choice, obtains the undo copy and calls RepairChannel for each
 * pass. RepairChannel fills the detector from the stretch that ManualRepairBuffer works out and
 * writes back the selection alone. Each pass reads what the one before it stored, so the click
 * passes work on audio whose pops are already mended.
 */
#include "editor/ArvEditorManualClickRepairRun.h"

#include "filterengines/click/ClickRepair.h"
#include "samplestore/WavTmp.h"
#include "samplestore/WavTmpDocument.h"

#include <algorithm>

// At 44100 Hz the limit is 132300 frames, that length included.
bool ManualRepairRangeOk(int64_t aLength, int32_t aFrequency) { return aLength <= 3 * int64_t(aFrequency); }

TManualRepairBuffer ManualRepairBuffer(int64_t aStart, int64_t aLength, int32_t aWorkingLength)
{
    if (aLength >= aWorkingLength)
        return {aStart, 0, aLength};
    // Start 10000, length 100 and working length 4096 give begin 8002 and offset 1998. With start
    // 100 the centre lies too near the front, so begin is 0 and offset 100.
    const int64_t begin = std::max<int64_t>(0, aStart + aLength / 2 - aWorkingLength / 2);
    return {begin, aStart - begin, aWorkingLength};
}

bool RepairChannel(TWav& aWav, int64_t aStart, int64_t aStop, int aChannel, bool aPop)
{
    TWavTmp& store = *aWav.Store;
    // aStop is the last selected frame, not the one after it.
    const int64_t length = aStop - aStart + 1;
    TClickRepair repair;
    repair.Pop = aPop;
    repair.SetFrequency(aWav.Frequency);
    const TManualRepairBuffer buffer = ManualRepairBuffer(aStart, length, repair.AnalysisSize());
    repair.SetBufferSize(int32_t(buffer.Size));
    for (int64_t k = 0; k < buffer.Size; ++k) {
        const int64_t frame = buffer.Begin + k;
        // Past the document's end the store may still hold stale frames: the detector hears silence.
        const TStereoSample f = frame < aWav.NumSamples ? store.GetFrame(frame) : TStereoSample{0, 0};
        repair.SetSample(int32_t(k), aChannel == 0 ? f.Left : f.Right);
    }
    const bool changed = repair.DetectAndRepair();
    aWav.Modified = aWav.Modified || changed;
    if (changed) {
        for (int64_t j = 0; j < length; ++j) {
            // The frame is read again so that the other channel of a stereo document keeps its
            // value.
            TStereoSample f = store.GetFrame(aStart + j);
            const float value = repair.GetSample(int32_t(buffer.Offset + j));
            (aChannel == 0 ? f.Left : f.Right) = value;
            if (!aWav.Stereo)
                f.Right = f.Left;
            store.PutFrame(aStart + j, f);
        }
    }
    store.Flush();
    return changed;
}

TManualRepairOutcome RunManualClickRepair(TWav& aWav, int64_t aStart, int64_t aStop, const TManualRepairChoice& aChoice,
                                          const std::function<bool()>& aSaveUndo)
{
    TManualRepairOutcome outcome;
    // In a mono document only the first entry of Channels counts; a choice of the right channel
    // alone makes no pass.
    const int channels = aWav.Stereo ? 2 : 1;
    // No channel to repair, no pass and no undo step that would take nothing back.
    if (std::none_of(aChoice.Channels.begin(), aChoice.Channels.begin() + channels, [](bool aOn) { return aOn; }))
        return outcome;
    // Without its undo copy no pass may run: the user could not take the repair back.
    if (!aSaveUndo()) {
        outcome.Result = TTaskResult::Cancelled();
        return outcome;
    }
    for (const bool pop : {true, false}) {
        if (pop && !aChoice.Pops)
            continue;
        for (int ch = 0; ch < channels; ++ch) {
            if (!aChoice.Channels[size_t(ch)])
                continue;
            // The call stands left of the ||, otherwise a change in an earlier pass would keep the
            // later passes from running.
            outcome.Changed = RepairChannel(aWav, aStart, aStop, ch, pop) || outcome.Changed;
            ++outcome.Passes;
            if (aWav.Store->Aborted()) {
                outcome.Result = TTaskResult::Failed(WavTmpAbortedReason);
                return outcome;
            }
        }
    }
    return outcome;
}
