#pragma once
// One face for every filter that runs live in the recorder's real-time slots and before the
// effects rack in playback: the built-in filters that also run live (chosen by filter id,
// whatever its case) and the plug-ins that run live (chosen by their short name). Create, set up,
// start, process a block, stop; and the run of several such filters in turn.
#include "dsp/StereoSample.h"
#include "filters/base/ArvFilterForm.h"

#include <QPointer>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class QWidget;

// The live filter Name at Rate and Stereo; none when no such filter is part of the program, with
// Why (when given) saying so.
std::unique_ptr<TFilterForm> CreateRealTimeFilter(QWidget* aOwner, const std::string& aName, int32_t aRate,
                                                  bool aStereo, std::string* aWhy = nullptr);
// Opens the filter's set-up: a plug-in's live one, else the filter's own; false without a form.
bool ShowRealTimeFilterSetup(TFilterForm* aForm);
// Start resets the filter (a plug-in begins processing) and gives the frames its output lags;
// stopping ends a plug-in's processing. False for no form, one that cannot run live, or a
// plug-in that refused to begin.
bool StartRealTimeFilter(TFilterForm* aForm, bool aStart, int32_t& aLatency);
bool BeginRealTimeFilter(TFilterForm* aForm, int32_t& aLatency);
bool EndRealTimeFilter(TFilterForm* aForm);
// Processes the frames in place; false (frames unchanged) for no form or one that cannot run
// live, and false when a plug-in refused the block.
bool ProcessRealTimeFilterBlock(TFilterForm* aForm, std::span<TStereoSample> aFrames);
// Why the filter's start or a block failed, a plug-in's reason after its name; empty when
// nothing failed.
std::string RealTimeFilterFailure(TFilterForm* aForm);

// The live filters one run passes its blocks through, in the order they were added: each begun
// as it is added, every block through them all, all ended together. A filter whose window went
// meanwhile is passed over.
class TRealTimeFilterRun {
public:
    TRealTimeFilterRun() = default;
    TRealTimeFilterRun(const TRealTimeFilterRun&) = delete;
    TRealTimeFilterRun& operator=(const TRealTimeFilterRun&) = delete;
    ~TRealTimeFilterRun() { End(); }

    // Begins Form and adds it; false with Why (and not added) when it cannot run live or
    // refuses to begin.
    bool Add(TFilterForm* aForm, std::string& aWhy);
    // Ends the filters added and forgets them.
    void End();
    bool Empty() const { return forms.empty(); }
    // The frames by which the filters together delay the sound.
    int64_t Latency() const { return latency; }
    // The frames in place through each filter in turn; false with Why at the first that fails.
    bool Process(std::span<TStereoSample> aFrames, std::string& aWhy) const;

private:
    std::vector<QPointer<TFilterForm>> forms;
    int64_t latency = 0;
};
