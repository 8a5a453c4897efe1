#pragma once
// The disco display's sound side without a window: ten frequency bands of a 2048-point analysis
// of everything fed, each with a level that rises at once and falls with the feed rate, a peak
// that decays each second, and the brightness of its letter.
#include "dsp/StereoSample.h"
#include "dsp/fft.h"

#include <array>
#include <cstdint>

class TDiscoEngine {
public:
    static constexpr int Bands = 10;

    TDiscoEngine();

    // The band edges as bins of the analysis for Rate; a rate of 0 or less keeps them.
    void SetupBands(int aRate);
    const std::array<int, Bands + 1>& Edges() const { return edges; }
    // Pushes the mean of each frame into the analysis and updates the levels and peaks.
    void Feed(const TStereoSample* aFrames, int64_t aCount);
    // Once a second: the feed rate follows the feeds and the peaks decay.
    void Tick();
    double Level(int aBand) const { return level[size_t(aBand)]; }
    // 35 for a band at rest, up to 255 at its peak.
    int Brightness(int aBand) const;

private:
    TFFT fft;
    std::array<int, Bands + 1> edges{};
    std::array<double, Bands> level{};
    std::array<double, Bands> peak{};
    int count = 0;
    int rate = 100;
};
