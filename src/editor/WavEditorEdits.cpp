/*
 * Computes sample values for the editor's commands: the gain of a fade at a frame, near-silent
 * frames, and fade volumes converted between amplitude and percent or dB. The filter blend is a
 * pair of calls around a filter run: SaveFilterEdges first copies the untouched frames at both
 * ends, and BlendFilterEdges then mixes them back over the filtered ones. The noise generator is
 * the one state kept between calls.
 */
#include "editor/WavEditorEdits.h"

#include "samplestore/WavTmp.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

double FadeGain(int64_t aPos, int64_t aStart, int64_t aStop, bool aLog, bool aRising)
{
    if (aPos < aStart)
        return 0;
    if (aPos > aStop)
        return 1;
    // A one-frame range would divide by zero below, so r keeps this end value.
    double r = aRising ? 1 : 0;
    if (aStop > aStart)
        r = aRising ? double(aPos - aStart) / double(aStop - aStart) : double(aStop - aPos) / double(aStop - aStart);
    // Both curves meet at 0 and 1; halfway, at r = 0.5, the logarithmic one gives (3.162 - 1) / 9,
    // about 0.24.
    return aLog ? (std::pow(10.0, r) - 1) / 9 : r;
}

float NoiseSample(bool aNoise)
{
    if (!aNoise)
        return 0;
    // Seeded once: silence need not differ between runs, only between frames.
    static std::mt19937 engine{0x5EED};
    static std::uniform_real_distribution<float> unit{0.0f, 1.0f};
    return unit(engine) * 0.0001f;
}

TStereoSample SilenceFrame(bool aNoise, bool aStereo)
{
    const float left = NoiseSample(aNoise);
    return {left, aStereo ? NoiseSample(aNoise) : left};
}

double VolumeToShown(int aVolume, int aVolumeMode)
{
    const double level = double(std::clamp(aVolume, 0, FullVolume)) / FullVolume;
    if (aVolumeMode == 0)
        return level * 100;
    return level <= 0 ? VolumeDbFloor : std::max(VolumeDbFloor, 20 * std::log10(level));
}

int ShownToVolume(double aShown, int aVolumeMode)
{
    if (aVolumeMode == 0)
        return int(std::lrint(std::clamp(aShown, 0.0, 100.0) / 100 * FullVolume));
    if (aShown <= VolumeDbFloor)
        return 0;
    return int(std::lrint(std::pow(10.0, std::min(aShown, 0.0) / 20) * FullVolume));
}

TFilterEdges SaveFilterEdges(TWavTmp& aStore, int64_t aStart, int64_t aStop, int64_t aLength, int64_t aBlendFrames)
{
    TFilterEdges edges{aStart, aStop, {}, {}};
    // Half the range at most, so head and tail share no frame: frames 100..199 with a blend of 80
    // give 50, a head of 100..149 and a tail of 150..199.
    const int64_t m = std::min(aBlendFrames, (aStop - aStart + 1) / 2);
    if (m <= 1)
        return edges;
    if (aStart > 0)
        for (int64_t i = 0; i < m; ++i)
            edges.Head.push_back(aStore.GetFrame(aStart + i));
    if (aStop < aLength - 1)
        for (int64_t i = 0; i < m; ++i)
            edges.Tail.push_back(aStore.GetFrame(aStop - m + 1 + i));
    return edges;
}

namespace {

// Weight of Old over New in one frame, per selected channel.
void Mix(TStereoSample& aNew, TStereoSample aOld, double aOldWeight, std::array<bool, 2> aChannels)
{
    if (aChannels[0])
        aNew.Left = float(aOldWeight * aOld.Left + (1 - aOldWeight) * aNew.Left);
    if (aChannels[1])
        aNew.Right = float(aOldWeight * aOld.Right + (1 - aOldWeight) * aNew.Right);
}

double RaisedCosine(int64_t i, int64_t aLength)
{
    // Rises from 0 at the first frame to 1 at the last. A length of 1 would divide by zero;
    // SaveFilterEdges keeps no edge that short.
    return (1 - std::cos(std::numbers::pi * double(i) / double(aLength - 1))) / 2;
}

}   // namespace

void BlendFilterEdges(TWavTmp& aStore, const TFilterEdges& aEdges, std::array<bool, 2> aChannels)
{
    const auto length = int64_t(aEdges.Head.size());
    for (int64_t i = 0; i < length; ++i) {
        TStereoSample frame = aStore.GetFrame(aEdges.Start + i);
        Mix(frame, aEdges.Head[size_t(i)], 1 - RaisedCosine(i, length), aChannels);
        aStore.PutFrame(aEdges.Start + i, frame);
    }
    const auto tail = int64_t(aEdges.Tail.size());
    for (int64_t i = 0; i < tail; ++i) {
        const int64_t at = aEdges.Stop - tail + 1 + i;
        TStereoSample frame = aStore.GetFrame(at);
        Mix(frame, aEdges.Tail[size_t(i)], RaisedCosine(i, tail), aChannels);
        aStore.PutFrame(at, frame);
    }
}
