#pragma once
// Mending one click or pop by hand: the repairer looks at a short stretch around the selection
// and rebuilds the damage on the chosen channels, pops first, then clicks. Only the selection is
// written back; the frames around it serve the detection only.
#include "platform/TaskProgress.h"

#include <array>
#include <cstdint>
#include <functional>

struct TWav;

// A selection of at most three seconds can be repaired by hand.
bool ManualRepairRangeOk(int64_t aLength, int32_t aFrequency);

// Where the repairer's buffer lies for a selection of Length frames from Start: a buffer of the
// repairer's working length centred on a shorter selection (never before frame 0), else the
// selection itself.
struct TManualRepairBuffer {
    int64_t Begin = 0;    // first frame of the document in the buffer
    int64_t Offset = 0;   // where the selection begins inside the buffer
    int64_t Size = 0;
};
TManualRepairBuffer ManualRepairBuffer(int64_t aStart, int64_t aLength, int32_t aWorkingLength);

struct TManualRepairChoice {
    std::array<bool, 2> Channels{true, true};   // left, right; a mono document repairs the left only
    bool Pops = false;                          // pops before the clicks
};

struct TManualRepairOutcome {
    TTaskResult Result = TTaskResult::Done();
    int Passes = 0;         // channel passes made (a pop pass and a click pass count apart)
    bool Changed = false;   // some pass rebuilt frames
};

// One pass over Start..Stop on Channel; true when it changed the document. A mono document's
// right channel follows its left.
bool RepairChannel(TWav& aWav, int64_t aStart, int64_t aStop, int aChannel, bool aPop);

// Every pass of one repair over Start..Stop. SaveUndo is asked once, before anything changes,
// and not at all when no channel of the document is chosen; its refusal ends the whole run as
// cancelled. A store that fails under the repair ends it failed.
TManualRepairOutcome RunManualClickRepair(TWav& aWav, int64_t aStart, int64_t aStop, const TManualRepairChoice& aChoice,
                                          const std::function<bool()>& aSaveUndo);
