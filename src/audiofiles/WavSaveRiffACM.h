#pragma once
// Writes RIFF WAVE files of compressed data: 16-bit PCM, resampled to the codec format's rate
// when the source rate differs, goes through the codec one block at a time. The header carries
// the codec's format record and a "fact" chunk with the number of frames.
#include "audiofiles/WavSaveRiff.h"
#include "platform/AudioCodecs.h"
#include "dsp/WavResample.h"

#include <memory>
#include <optional>

class TWavSaveRiffACM : public TWavSaveRiff {
public:
    TWavSaveRiffACM();
    ~TWavSaveRiffACM() override { Close(); }

    // The source's rate and the codec format to write (none: no format chosen yet). The format
    // also sets the rate and the channels of the file. Ignored while a file is open.
    void SetFormat(int32_t aSourceRate, const TWaveFormat* aFormat);

    bool Open(const std::string& aFileName) override;
    void Close() override;
    bool WriteSamples(const TStereoSample* aBuffer, int64_t aCount) override;
    bool WriteSample(const TStereoSample& aFrame) override { return WriteSamples(&aFrame, 1); }
    // Encodes what the input buffer holds, completing a partial block of a block codec with
    // silence.
    bool FlushBlock() override;

    std::vector<uint8_t> FormatRecord() const override;

protected:
    bool HasFact() const override { return true; }

private:
    bool PutFrame(const TStereoSample& aFrame);
    void PutSample(float aX, int aChannel);

    int32_t sourceRate = 44100;
    std::optional<TWaveFormat> target;
    std::unique_ptr<TAudioEncoder> encoder;
    std::optional<TWavResample> resampler;
    std::vector<int16_t> input;   // one codec block of interleaved samples
    size_t inputFill = 0;
    std::vector<uint8_t> output;
    std::vector<TStereoSample> resampled;
};
