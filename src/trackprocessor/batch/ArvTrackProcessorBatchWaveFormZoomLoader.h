#pragma once
// The zoom view's reader of a batch file's shared loader. The view's sample store reads blocks
// whenever it needs them (computing peaks, painting a short page from the samples), on the
// window thread, while the overview, the scan and the player read the same loader on theirs.
// This reader keeps its own position and takes the file's loader lock for every read,
// repositioning the loader first, so no read of the store ever meets another thread's.
#include "samplestore/WavLoad.h"

class TTrackProcessorBatchWaveFormData;

class TTrackProcessorBatchWaveFormZoomLoader final : public TWavLoad {
public:
    // Takes the format of the data object's loader; reads nothing without one.
    explicit TTrackProcessorBatchWaveFormZoomLoader(TTrackProcessorBatchWaveFormData& aData);

    // The data object and the shared loader this reader was made for.
    const TTrackProcessorBatchWaveFormData& Data() const { return data; }
    TWavLoad* Source() const { return source; }

    std::unique_ptr<TWavLoad> Clone() override;
    int64_t ReadSamples(TStereoSample* aBuffer, int64_t aCount) override;
    void ReadSample(TStereoSample& aFrame) override;
    int64_t GetFileSize() override { return fileSize; }
    int64_t GetPosition() override { return position; }
    void SetPosition(int64_t aFrame) override { position = aFrame; }
    // It reads the data object's file only; opening another is refused.
    bool Open(const std::string& aFileName) override;

private:
    TTrackProcessorBatchWaveFormData& data;
    TWavLoad* source = nullptr;
    int64_t position = 0;
    int64_t fileSize = 0;
};
