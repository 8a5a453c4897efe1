#pragma once
// Coloured test noise, the same for the same seed on every machine.
#include <cstdint>
#include <vector>

// Pink (1/f power) noise scaled to the given RMS: white noise shaped by a sum of first-order
// low-passes spread over the audio band (close to 1/f above about 10 Hz at 44.1 kHz).
std::vector<float> PinkNoise(int64_t aCount, uint32_t aSeed, double aTargetRms);

// Root mean square of X.
double Rms(const std::vector<float>& aX);
