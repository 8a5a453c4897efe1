#pragma once
// What the integer PCM and the float RIFF loaders share: frames of BlockAlign bytes read through
// four read blocks, a frame position, and the conversion the descendant chooses for its format.
#include "audiofiles/WavLoadRiff.h"
#include "audiofiles/WavLoadRiffReadBlocks.h"

class TWavLoadRiffUncompressed : public TWavLoadRiff {
public:
    bool Open(const std::string& aFileName) override;
    void Close() override;

    int64_t GetPosition() override { return framePos; }
    void SetPosition(int64_t aFrame) override;
    int64_t ReadSamples(TStereoSample* aBuffer, int64_t aCount) override;
    void ReadSample(TStereoSample& aFrame) override;

protected:
    // Checks the parsed format and returns the conversion of its frames; null (with the reason
    // through Fail) when the format is not the descendant's.
    virtual TWavLoadRiffReadBlocks::TConverter Accept() = 0;

private:
    TWavLoadRiffReadBlocks blocks;
    TWavLoadRiffReadBlocks::TConverter convert = nullptr;
    int64_t framePos = 0;
    int64_t bytePos = 0;
};
