#pragma once
// What playback, recording and the effects rack need of a filter that also runs live: it is reset
// before a run, reports the frames it holds back, and processes each block in place as it comes.
// Filter windows, plug-in windows and the effects' own processor windows all offer this one face.
#include "dsp/StereoSample.h"

#include <cstdint>
#include <functional>
#include <span>

class TLiveEffect {
public:
    using TLiveEvent = std::function<void()>;

    virtual ~TLiveEffect() = default;

    // Forgets everything heard so far; called before each live run.
    virtual void ResetRealTime() = 0;
    // Frames by which the output lags the input.
    virtual int32_t GetSampleDelay() const = 0;
    virtual void ProcessBlock(std::span<TStereoSample> aFrames) = 0;
    virtual void ProcessMonoBlock(std::span<float> aSamples) = 0;
    // Shows the live window at a screen position chosen by its owner.
    virtual void ShowRealTimeAt(int aLeft, int aTop) = 0;

    // Set by the owner: the window asks to be hidden (OK, minimise) or tells that it closed.
    TLiveEvent OnLiveHide;
    TLiveEvent OnLiveClose;
};
