#pragma once
// A loader that presents another one (a CD's) to a sample store under a format type of its
// choosing: opened as a compressed source (85), the store keeps every block it has read, so the
// disc is read once.
#include "samplestore/WavLoad.h"

#include <memory>

class TTrackProcessorWavLoadWrapper : public TWavLoad {
public:
    // Borrows Wrapped (none: an empty format); the format is copied from it.
    explicit TTrackProcessorWavLoadWrapper(TWavLoad* aWrapped);
    // Owns Wrapped.
    explicit TTrackProcessorWavLoadWrapper(std::unique_ptr<TWavLoad> aWrapped);
    ~TTrackProcessorWavLoadWrapper() override;

    TWavLoad* Wrapped() const { return wrapped; }
    // The format type reported from now on, whatever the wrapped loader's is.
    void SetFormatType(int32_t aCode) { FFormatType = aCode; }

    int64_t GetFileSize() override;
    int64_t GetPosition() override;
    void SetPosition(int64_t aFrame) override;
    // Opens the wrapped loader under Name and takes its format again; false without one.
    bool Open(const std::string& aFileName) override;
    void Close() override;
    // A second reader of a disc is not offered.
    std::unique_ptr<TWavLoad> Clone() override { return nullptr; }
    int64_t ReadSamples(TStereoSample* aBuffer, int64_t aCount) override;
    void ReadSample(TStereoSample& aFrame) override;

private:
    void CopyFormat();

    std::unique_ptr<TWavLoad> owned;
    TWavLoad* wrapped = nullptr;
};
