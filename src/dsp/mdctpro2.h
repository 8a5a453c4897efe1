#pragma once
// MDCT engines for spectral filters: coefficients split into magnitudes and signs so that a filter
// changes magnitudes only, one engine per channel over interleaved stereo blocks.
#include <span>
#include <vector>

#include "dsp/MDCT.h"
#include "dsp/MDCTStereo.h"

// A filter fills Input, calls Analyze, changes Magnitudes, calls Synthesize and takes Output,
// which is the input of Size frames earlier.
class TMDCTpro2 : public TMDCT {
public:
    int Size() const noexcept { return size; }
    int DelaySize() const noexcept { return size; }
    int StepSize() const noexcept { return size; }
    void SetSize(int aN);
    void Reset() noexcept;

    void Analyze() noexcept;
    void Synthesize() noexcept;

    std::span<float> Coefficients() noexcept { return coefficients; }
    std::span<float> Input() noexcept { return input; }
    std::span<float> Output() noexcept { return output; }
    std::span<float> Magnitudes() noexcept { return magnitudes; }
    std::span<float> Signs() noexcept { return signs; }

private:
    int size = 0;
    std::vector<float> coefficients;
    std::vector<float> input;
    std::vector<float> output;
    std::vector<float> magnitudes;
    std::vector<float> signs;   // +1 or -1
};

using TMDCTpro2Stereo = TMDCTStereo<TMDCTpro2>;
