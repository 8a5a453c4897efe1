#pragma once
// The graphic equalizer without its window: the settings' gain curve applied either by a
// linear-phase FIR of 2^Bits taps (convolution) or as gains on the magnitudes of a 2^Bits-point
// MDCT (transform). The live window, the rack and the offline filter run this engine.
#include "dsp/FaltungStream.h"
#include "dsp/StereoSample.h"
#include "dsp/mdctpro2.h"
#include "effects/equalizer/EqualizerCurve.h"
#include "platform/TaskProgress.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

class TFilterRun;

class TEqualizerEngine {
public:
    TEqualizerEngine();

    const TEqualizerCfg& Cfg() const noexcept { return cfg; }
    // New settings: the curve computed again and the filters rebuilt (which clears them).
    void SetCfg(const TEqualizerCfg& aCfg);
    // New points, range or volume in the same mode and size: the curve computed again; the
    // convolution filters are rebuilt, the transform goes on with the new curve unbroken.
    void SetPoints(const TEqualizerCfg& aCfg);
    // The gain curve of the settings, 2^Bits values (half as many for convolution).
    std::span<const float> Curve() const noexcept;

    int SampleRate() const noexcept { return sampleRate; }
    void SetSampleRate(int aRate);
    bool Stereo() const noexcept { return stereo; }
    void SetStereo(bool aStereo);
    // The channels processed (0 left, 1 right); the offline filter limits them to a selection.
    void SetChannels(int aFirst, int aLast) noexcept;
    void ResetRealTime() noexcept;
    // The path's real delay in frames: 2^Bits / 2 - 1 by convolution, 2 x 2^Bits - 1 by transform.
    int GetSampleDelay() const noexcept { return latency; }

    // True when an output value went above full scale (the window's level alarm).
    bool ProcessBlock(std::span<TStereoSample> aFrames) noexcept;
    void ProcessMonoBlock(std::span<float> aSamples) noexcept;

private:
    void Rebuild();
    bool ProcessTransformFrame(TStereoSample& aFrame) noexcept;

    TEqualizerCfg cfg;
    int sampleRate = 44100;
    bool stereo = true;
    int firstChannel = 0, lastChannel = 1;
    std::vector<float> curve;
    // Convolution: one filter per channel.
    std::vector<std::unique_ptr<TFaltungStream>> firs;
    std::vector<float> channel;   // one channel of a block
    // Transform: one engine for both channels.
    std::unique_ptr<TMDCTpro2Stereo> mdct;
    int blockPos = 0;
    int latency = 0;
};

// The offline run over the range of Run, in blocks of 1024 frames: it reads the engine's delay
// past the range (silence past the document's end) so that every frame of the range comes out
// processed and in its place. Engine is to be set up (settings, rate, channels) and reset.
TTaskResult RunEqualizerOver(TFilterRun& aRun, TEqualizerEngine& aEngine, int64_t aDocumentLength,
                             std::string_view aText);
