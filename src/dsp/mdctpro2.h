#pragma once
// MDCT engines for spectral filters: coefficients split into magnitudes and signs so that a filter
// changes magnitudes only, one engine per channel over interleaved stereo blocks.
#include <memory>
#include <span>
#include <vector>

#include "dsp/MDCT.h"
#include "dsp/StereoSample.h"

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

class TMDCTpro2Stereo {
public:
    TMDCTpro2Stereo() = default;

    int Size() const noexcept { return size; }
    int DelaySize() const noexcept { return size; }
    int StepSize() const noexcept { return size; }
    bool Stereo() const noexcept { return stereo; }
    void SetSize(int aN);
    void SetStereo(bool aValue);
    void Reset() noexcept;

    void Analyze() noexcept;
    void Synthesize() noexcept;   // a mono engine writes its result into both channels

    std::span<TStereoSample> InputBlock() noexcept { return inputBlock; }
    std::span<TStereoSample> OutputBlock() noexcept { return outputBlock; }
    TMDCTpro2& Left() noexcept { return left; }
    TMDCTpro2* Right() noexcept { return right.get(); }   // none while mono

private:
    int size = 0;
    bool stereo = false;
    std::vector<TStereoSample> inputBlock;
    std::vector<TStereoSample> outputBlock;
    TMDCTpro2 left;
    std::unique_ptr<TMDCTpro2> right;
};
