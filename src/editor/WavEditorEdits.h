#pragma once
// The sample arithmetic of the editor's commands, free of windows: fade gains, silence with or
// without a faint noise floor, the fade volumes as the user sees them, and the blending of a
// filtered range into the unfiltered frames at its edges.
#include "dsp/StereoSample.h"

#include <array>
#include <cstdint>
#include <vector>

class TWavTmp;

// Long runs over frames look at their progress and at a cancel on block boundaries only.
inline constexpr int64_t CheckEveryFrames = 65536;

// The gain 0..1 of a fade over Start..Stop at Pos: 0 before Start, 1 after Stop, rising or
// falling linearly in between or, with Log, along (10^r - 1) / 9. A range of one frame is the
// end of its fade (1 rising, 0 falling).
double FadeGain(int64_t aPos, int64_t aStart, int64_t aStop, bool aLog, bool aRising);
// A uniform random value in 0..0.0001 (-80 dB) with Noise, else 0.
float NoiseSample(bool aNoise);
// Silence: both values 0, or noise samples, independent per channel when Stereo.
TStereoSample SilenceFrame(bool aNoise, bool aStereo);

// Fade volumes are amplitudes 0..32767 (full level); the fields show them in percent (0 ..
// 100) or in dB (VolumeDbFloor .. 0, where the floor stands for 0).
inline constexpr int FullVolume = 32767;
inline constexpr double VolumeDbFloor = -96.0;
double VolumeToShown(int aVolume, int aVolumeMode);
int ShownToVolume(double aShown, int aVolumeMode);

// The frames at both edges of a range as they were before a filter ran over it. Blend frames
// are limited to half the range; an edge of one frame or less, or one at the document's own
// start or end, keeps nothing and is not blended.
struct TFilterEdges {
    int64_t Start = 0;
    int64_t Stop = -1;
    std::vector<TStereoSample> Head;   // from Start on
    std::vector<TStereoSample> Tail;   // ending at Stop
};
TFilterEdges SaveFilterEdges(TWavTmp& aStore, int64_t aStart, int64_t aStop, int64_t aLength, int64_t aBlendFrames);
// Fades the filtered frames in over the head and out over the tail, raised-cosine, in the
// selected channels only.
void BlendFilterEdges(TWavTmp& aStore, const TFilterEdges& aEdges, std::array<bool, 2> aChannels);
