#pragma once
// The recorder's three real-time filter slots ([Recorder] Filter01 .. Filter03): each holds an
// effect or built-in filter that runs live, named by its display name, or a live plug-in, named
// by its short name; "-", "--", "---" and an empty name leave a slot empty. Recorded blocks run through
// the filters in slot order, and exactly the frames of their delay are dropped from the start, so
// the recording keeps its time. A slot holds the filter's engine alone; the window that edits it is
// made when the user opens the slot's set-up and freed when that is over.
#include "dsp/StereoSample.h"
#include "filters/catalogue/ArvFilterProcessBlock.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

class QWidget;

class TRecordFilters {
public:
    static constexpr int SlotCount = 3;

    TRecordFilters();
    TRecordFilters(const TRecordFilters&) = delete;
    TRecordFilters& operator=(const TRecordFilters&) = delete;
    ~TRecordFilters();   // stops and frees the filters

    // Frees the filters there are, then makes and starts those Names give, at Rate and Stereo.
    // False with Why (one line per slot) when a named filter cannot be made or started: its slot
    // stays empty and the others run.
    bool Create(const std::array<std::string, SlotCount>& aNames, int32_t aRate, bool aStereo, std::string& aWhy);
    void Free();
    bool Any() const;
    // The engine of Slot's filter (0 .. SlotCount - 1); none when the slot is empty.
    TLiveEngine* Filter(int aSlot) const { return filters.at(size_t(aSlot)).get(); }
    // Opens the set-up of Slot's filter, modal, in a window (owned by Owner's window as well)
    // made now to edit the running filter and freed once it closes; false when the slot is empty
    // or no window could be made.
    bool ShowSetup(int aSlot, QWidget* aOwner);
    // Frames of the filters' output still to be dropped.
    int64_t FramesToSkip() const { return framesToSkip; }
    // Runs Block in place through the filters; the part of it that is kept, which is shorter
    // while the delay is being dropped. False with Why when a filter fails on the block.
    bool Process(std::span<TStereoSample> aBlock, std::span<TStereoSample>& aKept, std::string& aWhy);

private:
    std::array<std::shared_ptr<TLiveEngine>, SlotCount> filters;
    std::array<std::string, SlotCount> names;   // what the filter of each slot was made from
    TRealTimeFilterRun run;                     // the engines there are, begun, in slot order
    int32_t rate = 0;
    bool stereo = true;
    int64_t framesToSkip = 0;
};
