#pragma once
// The band (500 Hz to 3 kHz) through which the track splitter hears one channel: rumble and hiss
// stay out, and clicks are clipped before they can count as sound.
#include "dsp/ButterworthFilter.h"
#include "trackprocessor/ClickClipper.h"

#include <cstdint>
#include <span>

class TTrackLevelFilter {
public:
    explicit TTrackLevelFilter(int32_t aFrequency = 44100);

    int32_t Frequency() const { return frequency; }
    // A new rate rebuilds the stages; their past is forgotten.
    void SetFrequency(int32_t aValue);
    // Frames by which the output trails the input (the click clipper's delay).
    int32_t SampleDelay() const { return clipper.Delay(); }

    float Process(float x) noexcept { return lowPass.Process(clipper.Process(highPass.Process(x))); }
    // The same over a run of samples, in place.
    void Process(std::span<float> aSamples) noexcept;
    void Reset() noexcept;

private:
    int32_t frequency;
    TButterworthFilter highPass;
    TClickClipper clipper;
    TButterworthFilter lowPass;
};
