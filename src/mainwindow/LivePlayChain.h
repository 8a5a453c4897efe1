#pragma once
// The live chain playback runs its blocks through: first the master transposers (hold pitch,
// then pitch), then the entries switched on in the plug-in list, in list order, begun when
// playback starts and ended when it stops. An entry switched off meanwhile (its window gone) is
// passed over; playback restarts on a change anyway.
#include "dsp/StereoSample.h"

#include <QPointer>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class TFilterForm;
class TPluginListForm;
class TWavTransposerBaseStereo;

class TLivePlayChain {
public:
    TLivePlayChain() = default;
    TLivePlayChain(const TLivePlayChain&) = delete;
    TLivePlayChain& operator=(const TLivePlayChain&) = delete;
    ~TLivePlayChain() { End(); }

    // Begins every plug-in switched on in List; false with Why when one refuses (those begun
    // are ended again).
    bool Begin(const TPluginListForm& aList, std::string& aWhy);
    // A transposer after those added before, reset now; its delay joins the latency. End
    // forgets it.
    void AddTransposer(TWavTransposerBaseStereo& aTransposer);
    // Ends the plug-ins begun; nothing when none are.
    void End();
    bool Empty() const { return forms.empty() && transposers.empty(); }
    // The frames by which the plug-ins together delay the sound.
    int64_t Latency() const { return latency; }
    // The frames in place through each plug-in in turn; false with Why at the first that fails.
    bool Process(std::span<TStereoSample> aFrames, std::string& aWhy);

private:
    // Each frame through the transposers in turn.
    void TransposePlayBlock(std::span<TStereoSample> aFrames);

    std::vector<TWavTransposerBaseStereo*> transposers;
    std::vector<QPointer<TFilterForm>> forms;
    int64_t latency = 0;
};
