#pragma once
// Stereo frames of the room effects' tests, made from their two channels.
#include "dsp/StereoSample.h"

#include <vector>

inline std::vector<TStereoSample> RoomEffectFrames(const std::vector<float>& aLeft, const std::vector<float>& aRight)
{
    std::vector<TStereoSample> frames;
    frames.reserve(aLeft.size());
    for (size_t i = 0; i < aLeft.size(); ++i)
        frames.push_back({aLeft[i], aRight[i]});
    return frames;
}
