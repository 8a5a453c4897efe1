#pragma once
// A loader whose frames are computed from their index, so a store can show hours of sound
// without a file, and two test documents: a sweep and a music-like stereo signal. It can play a
// file that cannot be read from a chosen frame on.
#include "samplestore/WavLoad.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <numbers>

class TSignalLoader : public TWavLoad {
public:
    using TFrameFunction = std::function<TStereoSample(int64_t aIndex)>;

    TSignalLoader(int64_t aFrames, int32_t aRate, TFrameFunction aFrame) : frame(std::move(aFrame))
    {
        FNumSamples = aFrames;
        FFrequency = aRate;
        FStereo = true;
        FBitsPerSample = 16;
        FFileName = "/music/generated.wav";
    }

    int64_t GetFileSize() override { return FNumSamples * 4; }
    int64_t GetPosition() override { return position; }
    void SetPosition(int64_t aFrame) override { position = aFrame; }
    bool Open(const std::string&) override { return true; }
    std::unique_ptr<TWavLoad> Clone() override
    {
        return std::make_unique<TSignalLoader>(FNumSamples, FFrequency, frame);
    }
    void ReadSample(TStereoSample& aFrame) override { ReadSamples(&aFrame, 1); }
    // Reads that would reach this frame fail (return 0), as on a damaged disk; -1: none fail.
    int64_t FailFrom = -1;

    int64_t ReadSamples(TStereoSample* aBuffer, int64_t aCount) override
    {
        if (FailFrom >= 0 && position + aCount > FailFrom)
            return 0;
        const int64_t n = std::max<int64_t>(std::min(aCount, FNumSamples - position), 0);
        for (int64_t i = 0; i < n; ++i)
            aBuffer[i] = frame(position + i);
        position += n;
        return n;
    }

private:
    TFrameFunction frame;
    int64_t position = 0;
};

// Full-scale sine of the given period in frames, the same in both channels.
inline TSignalLoader::TFrameFunction FullScaleSine(double aPeriodFrames)
{
    return [aPeriodFrames](int64_t i) {
        const float x = float(std::sin(2 * std::numbers::pi * double(i) / aPeriodFrames));
        return TStereoSample{x, x};
    };
}

// Something like a song: a slowly swelling chord, a drum beat every half second and a little
// noise, the two channels a little apart. Any frame can be computed on its own.
inline TSignalLoader::TFrameFunction MusicLike(double aRate)
{
    return [aRate](int64_t i) {
        const double t = double(i) / aRate;
        const double pi2 = 2 * std::numbers::pi;
        const double swell = 0.25 + 0.2 * std::sin(pi2 * 0.05 * t);
        const double chord =
            std::sin(pi2 * 220 * t) + 0.7 * std::sin(pi2 * 277.2 * t) + 0.5 * std::sin(pi2 * 329.6 * t);
        const double beatTime = std::fmod(t, 0.5);
        const double beat =
            std::exp(-beatTime * 9) * std::sin(pi2 * 60 * beatTime) * (std::fmod(t, 2.0) < 0.5 ? 0.9 : 0.55);
        uint32_t h = uint32_t(i) * 2654435761u;
        h ^= h >> 15;
        const double noise = (double(h & 0xFFFF) / 65536.0 - 0.5) * 0.06;
        const float left = float(swell * chord * 0.45 + beat * 0.5 + noise);
        const float right = float(swell * chord * 0.35 + beat * 0.45 - noise);
        return TStereoSample{left, right};
    };
}
