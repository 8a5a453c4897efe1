#pragma once
// The processing core of the noise-profile filter: a frequency mask from the low-pass, rumble and
// notch options, and the pass that runs a frame range through an MDCT, subtracts the noise
// profiler's subtraction profile from every bin's magnitude, applies the mask, resynthesises with
// the analysis signs and writes the result (or, in extraction mode, the removed part) back.
#include "dsp/mdctpro2.h"
#include "filterengines/base/ArvFilterFormRun.h"

#include <span>
#include <string>
#include <vector>

class TFFTNoiseProfiler;

struct TFFTNoiseMaskOptions {
    bool LowPass = false;
    double LowPassKHz = 0;
    bool Rumble = false;
    double RumbleHz = 0;
    bool Notch = false;
    double NotchLoHz = 0, NotchHiHz = 0;
    bool Extract = false;   // extraction keeps the low-pass only
};

struct TFFTNoisePassOptions {
    bool Extract = false;   // write the removed part instead of the result
    bool DynamicFloor = false;
    double DynamicFloorDB = 0;
    std::string Text;   // progress text
};

class TFFTNoiseReductionPass {
public:
    static constexpr int MaxBins = 8192;

    TFFTNoiseReductionPass();

    // One factor per MDCT bin of an engine of N coefficients.
    void BuildFrequencyMask(const TFFTNoiseMaskOptions& aOptions, int aSampleRate, int aN);
    std::span<const double> FrequencyMask() const { return mask; }

    // Runs the run's range through Mdct (sized by the caller) with the profiler's results.
    // Frames already written stay written when the run stops.
    TTaskResult Run(TFilterRun& aRun, TMDCTpro2Stereo& aMdct, const TFFTNoiseProfiler& aProfiler,
                    const TFFTNoisePassOptions& aOptions);

private:
    std::vector<double> mask;
};
