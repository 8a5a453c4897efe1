#pragma once
// Writes integer PCM RIFF WAVE files of 8 to 32 bits, plain or (above 16 bits, when Extensible
// is set) WAVE_FORMAT_EXTENSIBLE. Widths between whole bytes (12 bits in 16, 20 in 24) always
// take an extensible record, whose valid bits keep the width.
#include "audiofiles/WavSaveRiff.h"

class TWavSaveRiffPcm : public TWavSaveRiff {
public:
    static constexpr int64_t OutBufferSize = 49152;

    TWavSaveRiffPcm();
    ~TWavSaveRiffPcm() override { Close(); }

    bool Open(const std::string& aFileName) override;
    bool WriteSamples(const TStereoSample* aBuffer, int64_t aCount) override;
    bool WriteSample(const TStereoSample& aFrame) override { return WriteSamples(&aFrame, 1); }
    bool FlushBlock() override;
    bool TakesPcm16() const override
    {
        return IsOpen() && containerBytes == 2 && FBitsPerSample == 16 && FStereo && !Dither();
    }
    bool WritePcm16(std::span<const int16_t> aSamples) override;

private:
    template <int Bytes>
    void Encode(const TStereoSample* aFrames, int64_t aCount, uint8_t* aOut);

    int containerBytes = 2;
    std::vector<uint8_t> outBuffer;
    int64_t outLength = 0;
};
