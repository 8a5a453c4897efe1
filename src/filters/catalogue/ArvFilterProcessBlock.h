#pragma once
// One face for every effect that runs live in the recorder's real-time slots and before the
// effects rack in playback: the effects and the built-in filters that also run live (chosen by
// filter id, whatever its case) and the plug-ins that run live (chosen by their short name).
// Create the engine and its window, set it up through the window, start, process a block, stop;
// and the run of several such engines in turn. No block enters a window.
#include "dsp/StereoSample.h"
#include "filters/base/LiveEffect.h"

#include <QPointer>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class QWidget;
class TFilterForm;

// The live engine of the effect or filter Id (whatever its case) and its window: the ones an
// effect registered, else those of the filters of this library that run live; none otherwise.
// Nothing is set on it yet.
TLiveEffectParts MakeLiveEffect(QWidget* aOwner, const std::string& aId);
// Whether MakeLiveEffect can make anything for Id, one of the effects and filters that run live:
// an effect registered its live window, or the filter's window is one of the program's own.
bool CanMakeLiveEffect(const std::string& aId);
// The live effect Name for a recorder slot, its current settings loaded, at Rate and Stereo; none
// when no such effect is part of the program, with Why (when given) saying so. Closing its window
// only hides it: the slot keeps it.
TLiveEffectParts CreateRealTimeFilter(QWidget* aOwner, const std::string& aName, int32_t aRate, bool aStereo,
                                      std::string* aWhy = nullptr);
// The engine that runs the plug-in of the window Form, loaded from Path, live: the registry's
// for the program's own plug-ins; for a registered effect (Path its URI) one made in the settings
// the window shows, which the window hands every later change and which runs on without it.
// None with Why.
std::unique_ptr<TLiveEngine> PluginLiveEngineFor(TFilterForm& aForm, const std::string& aPath,
                                                 std::string* aWhy = nullptr);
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
// together. An engine added with a window its owner frees it with (a plug-in list's entry) is
// passed over once that window went.
class TRealTimeFilterRun {
public:
    TRealTimeFilterRun() = default;
    TRealTimeFilterRun(const TRealTimeFilterRun&) = delete;
    TRealTimeFilterRun& operator=(const TRealTimeFilterRun&) = delete;
    ~TRealTimeFilterRun() { End(); }

    // Begins Engine and adds it, with the window its owner frees it with (none when the run's
    // owner keeps it); false with Why (and not added) when it cannot run live or refuses to begin.
    bool Add(TLiveEngine* aEngine, QWidget* aHome, std::string& aWhy);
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
    struct TEntry {
        TLiveEngine* Engine;
        QPointer<QWidget> Home;   // the window it goes with, when it does: gone means passed over
        bool Housed;
        TLiveEngine* Alive() const { return !Housed || Home ? Engine : nullptr; }
    };
    std::vector<TEntry> effects;
    int64_t latency = 0;
};
