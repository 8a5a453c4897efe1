#pragma once
// ZOD frames coded by hand for the tests, with every sub-band at resolution 6 (no bit allocation).
#include "audiofiles/zod/ZodTransform.h"

#include <array>
#include <cstdint>
#include <vector>

// One frame of Steps steps from the samples (interleaved when stereo) through the caller's
// transforms, which carry the overlap from frame to frame. Samples must hold the frame's length.
std::vector<uint8_t> FullRateFrame(const std::vector<float>& aSamples, bool aStereo, int aSteps,
                                   std::array<TZodTransform, 2>& aTransforms);
