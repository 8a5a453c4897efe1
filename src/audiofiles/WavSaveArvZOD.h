#pragma once
// Writes ".arv" files whose payload is the own lossy ZOD code: frames of 16 steps, coded whenever
// a frame's worth of sample frames has been collected; the last one is completed with silence.
#include "audiofiles/WavSaveArv.h"
#include "audiofiles/zod/ZodFrameEncoder.h"

#include <vector>

class TWavSaveArvZOD : public TWavSaveArv {
public:
    static constexpr int64_t StereoFramesPerZodFrame = ZodMaxStepsPerFrame / 2 * TZodTransform::StepSize;
    static constexpr int64_t MonoFramesPerZodFrame = ZodMaxStepsPerFrame * TZodTransform::StepSize;

    TWavSaveArvZOD();
    ~TWavSaveArvZOD() override { Close(); }

    // The nominal rate: rounded down to a multiple of 16 and limited to 16..512; it also sets the
    // sub-bands (32 above 288 kbps, else kbps / 16 + 14) until Open sets them from LowpassFilter.
    int kBitrate() const { return encoder.kbps(); }
    void SetkBitrate(int aValue);
    // Hz that Open turns into the number of coded sub-bands.
    int LowpassFilter() const { return lowpassFilter; }
    void SetLowpassFilter(int aValue) { lowpassFilter = aValue; }
    bool VBR() const { return encoder.VBR(); }
    void SetVBR(bool aValue) { encoder.SetVBR(aValue); }
    bool FullRate() const { return encoder.FullRate(); }
    void SetFullRate(bool aValue) { encoder.SetFullRate(aValue); }
    int NumSubBands() const { return encoder.NumSubBands(); }
    int64_t ZodFrames() const { return zodFrames; }

    // Refuses a rate that a frame cannot name. A constant rate above what a frame of the
    // document's rate holds is lowered to the highest that fits.
    bool Open(const std::string& aFileName) override;
    // Codes the buffered frames, completed with silence, as one ZOD frame.
    bool FlushBlock() override;
    bool WriteSamples(const TStereoSample* aBuffer, int64_t aCount) override { return BufferFrames(aBuffer, aCount); }
    bool WriteSample(const TStereoSample& aFrame) override { return BufferFrame(aFrame); }

protected:
    int32_t NumFrames() const override { return int32_t(zodFrames); }

private:
    TZodFrameEncoder encoder{true};
    int lowpassFilter = 18000;
    std::vector<uint8_t> out;
    int64_t zodFrames = 0;
};
