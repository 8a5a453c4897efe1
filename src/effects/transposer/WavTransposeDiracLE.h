#pragma once
// The time-stretch kit's transposer: the kit runs on blocks, so the wrapper buffers its input
// and output and answers one sample per sample behind a fixed delay of 65,536 samples (zeros
// until then). Rate, ratio and quality take effect at the next Reset, which makes a new
// stretcher; one that cannot be made leaves a plain delay and the reason in Failure.
#include "effects/transposer/WavTransposeBase.h"

#include <memory>
#include <vector>

class TTimeStretch;

class TWavTransposerDiracLE final : public TWavTransposerBase {
public:
    static constexpr int Delay = 65536;

    TWavTransposerDiracLE();
    ~TWavTransposerDiracLE() override;

    // Stored for the next Reset; not finite or <= 0 is refused (the ratio stays).
    void SetRatio(double aRatio) override;
    // Stored for the next Reset; below 1 counts as 1.
    void SetFrequency(int aRate) override;
    int GetSampleDelay() const override { return Delay; }
    void Reset() override;
    float ProcessSample(float x) override;
    float DelaySample(float x) override;
    std::string Failure() const override { return failure; }

private:
    // Hands the stretcher what has been written since the last call and collects its output.
    void Pump();

    std::unique_ptr<TTimeStretch> stretch;
    std::string failure;
    std::vector<float> ring;   // the input of the last Delay samples, for DelaySample
    int ringIndex = 0;
    std::vector<float> input;    // written since the last Pump
    std::vector<float> output;   // the stretcher's output not yet returned
    size_t outputPos = 0;
    long long written = 0;   // samples written since Reset
};

class TWavTransposerDiracLEStereo final : public TWavTransposerBaseStereo {
public:
    TWavTransposerDiracLEStereo();

protected:
    std::unique_ptr<TWavTransposerBase> NewTransposer() const override;
};
