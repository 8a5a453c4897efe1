#pragma once
// One face for every filter that runs live in the recorder's real-time slots: the built-in
// filters that also run live (chosen by filter id, whatever its case) and the plug-ins that run
// live (chosen by their short name). Create, set up, start, process a block, stop.
#include "dsp/StereoSample.h"
#include "filters/base/ArvFilterForm.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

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
