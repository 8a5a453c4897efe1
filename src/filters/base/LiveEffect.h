#pragma once
// What playback, recording and the effects rack need of an effect that runs live: it takes the
// document's rate and channels, is reset before a run, reports the frames it holds back, and
// processes each block in place as it comes. Filter windows, plug-in windows and the effects' own
// processor windows all offer this one face; a plug-in may also refuse a run, which it says.
#include "dsp/StereoSample.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

class TLiveEffect {
public:
    using TLiveEvent = std::function<void()>;

    virtual ~TLiveEffect() = default;

    virtual void SetSampleRate(int32_t aValue) = 0;
    virtual void SetStereo(bool aValue) = 0;
    // Frames in one buffer of the open output device; only effects that size their work by it
    // keep it.
    virtual void SetBufferLength(int32_t aFrames) {}
    // Forgets everything heard so far; called before each live run.
    virtual void ResetRealTime() = 0;
    // The run is over.
    virtual void EndRealTime() {}
    // Why the run failed since ResetRealTime; empty while it goes well.
    virtual std::string LiveFailure() const { return {}; }
    // Frames by which the output lags the input, for the settings in force now.
    virtual int32_t GetSampleDelay() const = 0;
    virtual void ProcessBlock(std::span<TStereoSample> aFrames) = 0;
    virtual void ProcessMonoBlock(std::span<float> aSamples) = 0;
    // Shows the live window at a screen position chosen by its owner.
    virtual void ShowRealTimeAt(int aLeft, int aTop) = 0;
    // Loads the settings profile Name; an empty name loads the current settings.
    virtual void LoadProfile(const std::string& aName) = 0;

    // Set by the owner: the window asks to be hidden (OK, minimise) or tells that it closed.
    TLiveEvent OnLiveHide;
    TLiveEvent OnLiveClose;
    // Set by the owner: the user changed what the effect holds back (its latency).
    TLiveEvent OnLiveChange;
};
