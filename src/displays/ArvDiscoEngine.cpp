/*
 * Folds fed audio into ten smoothed band levels that drive the letters' brightness. SetupBands
 * fixes the bin range of each band, Feed raises or lowers levels and peaks from the spectrum, and
 * Tick adapts the fall speed to the number of Feed calls since the last Tick. Brightness then
 * scales a level against its band's peak.
 */
#include "displays/ArvDiscoEngine.h"

#include "displays/ArvFFTdisplayEngine.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int DiscoPoints = 2048;
constexpr int DiscoBins = DiscoPoints / 2;
constexpr std::array<double, TDiscoEngine::Bands> UpperEdges{200, 300, 500, 700, 1000, 2000, 3000, 5000, 7000, 10000};

}   // namespace

TDiscoEngine::TDiscoEngine()
{
    fft.SetFilter(true);
    fft.SetFifo(true);
    fft.SetSize(DiscoPoints);
    SetupBands(44100);
}

void TDiscoEngine::SetupBands(int aRate)
{
    if (aRate <= 0)
        return;
    const double half = aRate / 2.0;
    double s = 1;
    // For 16000 Hz, 10000 Hz would fall on bin 1280 of 1024, so s becomes 0.5 and all edges halve.
    while (std::nearbyint(10000 / half * s * DiscoBins) >= DiscoBins)
        s /= 2;
    edges[0] = 0;
    for (int i = 0; i < Bands; ++i)
        edges[size_t(i) + 1] =
            std::min(int(std::nearbyint(s * UpperEdges[size_t(i)] / half * DiscoBins)), DiscoBins - 1);
}

void TDiscoEngine::Feed(const TStereoSample* aFrames, int64_t aCount)
{
    if (!aFrames || aCount <= 0)
        return;
    ++count;
    for (int64_t i = 0; i < aCount; ++i)
        fft.PushSample((FiniteSample(aFrames[i].Left) + FiniteSample(aFrames[i].Right)) * 0.5f);
    fft.Forward(true);
    const double w = rate / 10.0;
    for (int i = 0; i < Bands; ++i) {
        // The bin just below the next edge belongs to no band, but every band keeps at least one.
        const int first = edges[size_t(i)];
        const int last = std::max(first, edges[size_t(i) + 1] - 2);
        double sum = 0;
        for (int k = first; k <= last; ++k)
            sum += fft.GetMagnitude(k);
        const double avg = sum / (last - first + 1);
        double& l = level[size_t(i)];
        // With rate 100, w is 10, so a falling level closes 1/11 of its gap per feed.
        l = avg > l ? avg : (avg + w * l) / (w + 1);
        peak[size_t(i)] = std::max(peak[size_t(i)], l);
    }
}

void TDiscoEngine::Tick()
{
    if (count == 0)
        return;
    rate = (count + 3 * rate) / 4;
    count = 0;
    for (double& p : peak)
        p *= 0.9;
}

int TDiscoEngine::Brightness(int aBand) const
{
    const double p = peak[size_t(aBand)];
    if (!(p > 0))
        return 35;
    // Tick can shrink a peak below its level, hence the clamp.
    return 35 + int(std::nearbyint(std::clamp(level[size_t(aBand)] * 220 / p, 0.0, 220.0)));
}
