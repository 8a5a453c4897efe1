#pragma once
// Reads the sound of AVI files (".avi"), read only: PCM at its own width, other formats decoded
// to 16-bit frames at the stream's rate.
#include "audiofiles/MyAVILoad.h"
#include "samplestore/WavLoad.h"

class TWavLoadAVI : public TWavLoad {
public:
    ~TWavLoadAVI() override { Close(); }

    bool Open(const std::string& aFileName) override;
    void Close() override;
    std::unique_ptr<TWavLoad> Clone() override;

    int64_t GetPosition() override { return framePos; }
    void SetPosition(int64_t aFrame) override;
    // Up to Count frames from the position, never past the end: 0 there.
    int64_t ReadSamples(TStereoSample* aBuffer, int64_t aCount) override;
    void ReadSample(TStereoSample& aFrame) override;

    // The codec decoding the sound and the sound's format; empty for PCM sound, false without a
    // file.
    bool GetDriverDetails(TAudioCodecInfo& aDetails) const;
    bool GetFormatDetails(TAudioCodecFormat& aDetails) const;

private:
    std::unique_ptr<TMyAVILoad> avi;
    int64_t framePos = 0;
};
