#pragma once
// A loader around another that counts its reads and can act on each, so a test sees how often
// a batch thread reads the file and can stop it at a chosen read.
#include "samplestore/WavLoad.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>

class TCountingWavLoad final : public TWavLoad {
public:
    explicit TCountingWavLoad(std::unique_ptr<TWavLoad> aInner) : inner(std::move(aInner))
    {
        FNumSamples = inner->NumSamples();
        FFrequency = inner->Frequency();
        FStereo = inner->Stereo();
        FFileName = inner->FileName();
    }

    int64_t GetFileSize() override { return inner->GetFileSize(); }
    int64_t GetPosition() override { return inner->GetPosition(); }
    void SetPosition(int64_t aFrame) override { inner->SetPosition(aFrame); }
    bool Open(const std::string& aFileName) override { return inner->Open(aFileName); }
    std::unique_ptr<TWavLoad> Clone() override { return inner->Clone(); }
    void ReadSample(TStereoSample& aFrame) override { ReadSamples(&aFrame, 1); }
    int64_t ReadSamples(TStereoSample* aBuffer, int64_t aCount) override
    {
        const int64_t read = inner->ReadSamples(aBuffer, aCount);
        SetErrorText(inner->ErrorText());
        const int count = ++Reads;
        if (OnRead)
            OnRead(count);
        return read;
    }

    std::atomic<int> Reads{0};
    // Runs on the reading thread, under the reader's loader lock, after each read.
    std::function<void(int aReads)> OnRead;

private:
    std::unique_ptr<TWavLoad> inner;
};
