#pragma once
// What playback, recording and the effects rack run of an effect that is on: it takes the
// document's rate and channels, is reset before a run, reports the frames it holds back, and
// processes each block in place as it comes. The chain that runs it owns it; a window only
// edits its settings, so the effect goes on when its window closes or hides.
#include "dsp/StereoSample.h"

#include <cstdint>
#include <span>
#include <string>

class TLiveEngine {
public:
    virtual ~TLiveEngine() = default;

    virtual void SetSampleRate(int32_t aValue) = 0;
    virtual void SetStereo(bool aValue) = 0;
    // Frames in one buffer of the open output device; only effects that size their work by it
    // keep it.
    virtual void SetBufferLength(int32_t aFrames) {}
    // Forgets everything heard so far; called before each live run.
    virtual void ResetRealTime() = 0;
    // The run is over.
    virtual void EndRealTime() {}
    // False for an effect that has the live face but cannot run live (a plug-in made for ranges
    // only): it refuses every run.
    virtual bool RunsLive() const { return true; }
    // Why the run failed since ResetRealTime; empty while it goes well.
    virtual std::string LiveFailure() const { return {}; }
    // The name its failures are reported under; empty for the program's own effects.
    virtual std::string LiveName() const { return {}; }
    // Frames by which the output lags the input, for the settings in force now.
    virtual int32_t GetSampleDelay() const = 0;
    virtual void ProcessBlock(std::span<TStereoSample> aFrames) = 0;
    virtual void ProcessMonoBlock(std::span<float> aSamples) = 0;
};
