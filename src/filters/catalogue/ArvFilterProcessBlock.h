#pragma once
// One face for every effect that runs live in the recorder's real-time slots and before the
// effects rack in playback: the effects and the built-in filters that also run live (chosen by
// filter id, whatever its case) and the plug-ins that run live (chosen by their short name).
// The engine is made with no window, from the settings stored for the effect; a window that edits
// the running engine is made apart, only when the user asks to see it. Start, process a block,
// stop; and the run of several such engines in turn. No block enters a window.
#include "dsp/StereoSample.h"
#include "filters/base/LiveEffect.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class QWidget;

// The live engine of the effect or filter Id (whatever its case) in its current settings, from
// the engine catalogue; none when Id has no live engine or no window could edit it. Nothing is
// set on it yet.
std::unique_ptr<TLiveEngine> MakeLiveEngine(const std::string& aId);
// A new window (owned by Owner's window as well) that edits Engine, the running live engine of
// the effect or filter Id: an effect's registered one, else that of the filters of this library
// that run live; none for any other Id or an engine of another kind.
std::unique_ptr<TLiveEditor> MakeLiveEditor(QWidget* aOwner, const std::string& aId, TLiveEngine& aEngine);
// Whether both of those can be made for Id, one of the effects and filters that run live.
bool CanMakeLiveEffect(const std::string& aId);
// The live engine Name for a recorder slot, in its current settings, at Rate and Stereo; none
// when no such effect is part of the program, with Why (when given) saying so.
std::unique_ptr<TLiveEngine> CreateRealTimeFilter(const std::string& aName, int32_t aRate, bool aStereo,
                                                  std::string* aWhy = nullptr);
// The live engine of the plug-in at Path in the settings stored for it, at Rate and Stereo, with
// no window: the program's own plug-in bound to its library, an LV2 effect (Path its URI) an
// instance of its own. None with Why.
std::unique_ptr<TLiveEngine> PluginLiveEngineAt(const std::string& aPath, int32_t aRate, bool aStereo,
                                                std::string* aWhy = nullptr);
// A new window (owned by Owner's window as well) that edits Engine, the running live engine of
// the recorder slot Name at Rate and Stereo; none, with Why, when it cannot be made. It stays
// until its owner frees it, closed or not.
std::unique_ptr<TLiveEditor> CreateRealTimeFilterEditor(QWidget* aOwner, const std::string& aName, TLiveEngine& aEngine,
                                                        int32_t aRate, bool aStereo, std::string* aWhy = nullptr);
// Opens the effect's settings: a plug-in's live set-up, a filter window's own, else the live
// window itself, modal and centred on the screen; false without a window.
bool ShowRealTimeFilterSetup(TLiveEditor* aEditor);
// Start resets the effect (a plug-in begins processing) and gives the frames its output lags;
// stopping ends a plug-in's processing. False for no effect, a plug-in that cannot run live, or
// one that refused to begin.
bool BeginRealTimeFilter(TLiveEngine* aEffect, int32_t& aLatency);
bool EndRealTimeFilter(TLiveEngine* aEffect);
// Processes the frames in place; false (frames unchanged) for no effect or a plug-in that cannot
// run live, and false when a plug-in refused the block.
bool ProcessRealTimeFilterBlock(TLiveEngine* aEffect, std::span<TStereoSample> aFrames);
// Why the effect's start or a block failed, a plug-in's reason after its name; empty when
// nothing failed.
std::string RealTimeFilterFailure(TLiveEngine* aEffect);

// The live engines one run passes its blocks through, in the order they were added: each begun
// as it is added, every block through them all (as one channel for a mono run), all ended
// together. The run does not keep an engine alive: one its owner freed meanwhile (a plug-in
// list's entry switched off) is passed over.
class TRealTimeFilterRun {
public:
    TRealTimeFilterRun() = default;
    TRealTimeFilterRun(const TRealTimeFilterRun&) = delete;
    TRealTimeFilterRun& operator=(const TRealTimeFilterRun&) = delete;
    ~TRealTimeFilterRun() { End(); }

    // Begins Engine and adds it; false with Why (and not added) when it cannot run live or
    // refuses to begin.
    bool Add(const std::shared_ptr<TLiveEngine>& aEngine, std::string& aWhy);
    // Ends the effects added and forgets them.
    void End();
    bool Empty() const { return effects.empty(); }
    // The frames by which the effects together delay the sound.
    int64_t Latency() const { return latency; }
    // The frames in place through each effect in turn; false with Why at the first that fails.
    bool Process(std::span<TStereoSample> aFrames, std::string& aWhy) const;
    // One channel in place through each effect's mono path; false with Why at the first that
    // fails.
    bool ProcessMono(std::span<float> aSamples, std::string& aWhy) const;

private:
    std::vector<std::weak_ptr<TLiveEngine>> effects;
    int64_t latency = 0;
};
