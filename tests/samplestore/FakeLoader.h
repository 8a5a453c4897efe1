#pragma once
// A loader over frames computed from their index, counting how often the store reads it.
#include "samplestore/WavLoad.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

// The frame every test source holds at Index: distinct per frame and channel, within full scale.
inline TStereoSample SourceFrame(int64_t aIndex)
{
    return {float(aIndex % 1000) / 1000.0f, -float(aIndex % 777) / 1000.0f};
}

class TFakeLoader : public TWavLoad {
public:
    explicit TFakeLoader(int64_t aFrames, int32_t aFormatType = 1)
    {
        FNumSamples = aFrames;
        FFormatType = aFormatType;
        FStereo = true;
        FBitsPerSample = 16;
        FFileName = "/music/source.wav";
    }

    int Reads = 0;              // calls of ReadSamples
    int FailReads = 0;          // the next calls that fail with 0 frames
    bool ThrowOnRead = false;   // the next call throws instead
    int64_t MaxPerRead = 0;     // above 0: hand out at most this many frames per call

    int64_t GetFileSize() override { return FNumSamples * 4; }
    int64_t GetPosition() override { return position; }
    void SetPosition(int64_t aFrame) override { position = aFrame; }
    bool Open(const std::string&) override { return true; }
    std::unique_ptr<TWavLoad> Clone() override { return std::make_unique<TFakeLoader>(FNumSamples, FFormatType); }
    void ReadSample(TStereoSample& aFrame) override { ReadSamples(&aFrame, 1); }

    int64_t ReadSamples(TStereoSample* aBuffer, int64_t aCount) override
    {
        ++Reads;
        if (ThrowOnRead) {
            ThrowOnRead = false;
            throw std::runtime_error("decoder failure");
        }
        if (FailReads > 0) {
            --FailReads;
            return 0;
        }
        int64_t n = std::min(aCount, FNumSamples - position);
        if (MaxPerRead > 0)
            n = std::min(n, MaxPerRead);
        for (int64_t i = 0; i < n; ++i)
            aBuffer[i] = SourceFrame(position + i);
        position += std::max<int64_t>(n, 0);
        return n;
    }

private:
    int64_t position = 0;
};
