#pragma once
// The live chain playback runs its blocks through: first the master transposers (hold pitch,
// then pitch), then the entries switched on in the plug-in list, in list order, then the effects
// rack in its row order; begun when playback starts and ended when it stops. An empty chain
// passes the blocks as they are. The rack's effects join and leave it between blocks while
// playback runs on, and its delay follows them; a rack that closes is passed over. A plug-in
// entry switched off meanwhile (its engine gone) is passed over too, until playback restarts on
// the list's change. What a plug-in leaves that is no number reaches the rack as silence, so that
// no effect with memory keeps it. A mono document reaches the plug-ins and the rack's effects as
// one channel.
#include "dsp/StereoSample.h"
#include "filters/catalogue/ArvFilterProcessBlock.h"

#include <QPointer>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class TEffectsForm;
class TPluginListForm;
class TWavTransposerBaseStereo;

class TLivePlayChain {
public:
    TLivePlayChain() = default;
    TLivePlayChain(const TLivePlayChain&) = delete;
    TLivePlayChain& operator=(const TLivePlayChain&) = delete;
    ~TLivePlayChain() = default;

    // Blocks reach the plug-ins and the rack in Stereo or as one channel; set before a run.
    void SetStereo(bool aStereo) { stereo = aStereo; }
    // Begins every plug-in switched on in List; false with Why when one refuses (those begun
    // are ended again).
    bool Begin(const TPluginListForm& aList, std::string& aWhy);
    // A transposer after those added before, reset now; its delay joins the latency. End
    // forgets it.
    void AddTransposer(TWavTransposerBaseStereo& aTransposer);
    // The rack takes part from the next block on, with any effect in it on or not: it takes the
    // device's buffer length in frames and its effects are reset.
    void BeginEffects(TEffectsForm& aRack, int32_t aBufferFrames);
    // Ends the plug-ins begun and lets the transposers and the rack go; nothing when none are.
    void End();
    bool RunsPlugins() const { return !plugins.Empty(); }
    // The rack's echo or reverb is on: their sound outlasts what they are fed.
    bool Rings() const;
    // The frames by which the transposers, the plug-ins and the rack's effects on now together
    // delay the sound.
    int64_t Latency() const;
    // The frames in place through the transposers, each plug-in in turn, then the rack; false
    // with Why at the first plug-in that fails.
    bool Process(std::span<TStereoSample> aFrames, std::string& aWhy);

private:
    // Each frame through the transposers in turn.
    void TransposePlayBlock(std::span<TStereoSample> aFrames);
    // The rack is there, not closing, with an effect on.
    bool RackRuns() const;
    bool ProcessMono(std::span<TStereoSample> aFrames, std::string& aWhy);

    std::vector<TWavTransposerBaseStereo*> transposers;
    int64_t transposerLatency = 0;
    TRealTimeFilterRun plugins;
    QPointer<TEffectsForm> rack;
    bool stereo = true;
    std::vector<float> mono;   // one channel of a block
};
