#pragma once
// Writes 32-bit IEEE float RIFF WAVE files, plain or WAVE_FORMAT_EXTENSIBLE; samples are stored
// as they are, without clipping or dither.
#include "audiofiles/WavSaveRiff.h"

class TWavSaveRiffFloat : public TWavSaveRiff {
public:
    static constexpr int64_t FloatBufferSize = 16384;   // values

    TWavSaveRiffFloat();
    ~TWavSaveRiffFloat() override { Close(); }

    bool Open(const std::string& aFileName) override;
    bool WriteSamples(const TStereoSample* aBuffer, int64_t aCount) override;
    bool WriteSample(const TStereoSample& aFrame) override { return WriteSamples(&aFrame, 1); }
    bool FlushBlock() override;

private:
    std::vector<float> floatBuffer;
    int64_t floatCount = 0;
};
