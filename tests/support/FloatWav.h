#pragma once
// Stereo frames as a 32-bit float WAVE file, for outside programs (ffmpeg, sox) to read.
#include "dsp/StereoSample.h"

#include <span>
#include <string>

// False when the file cannot be written.
bool WriteStereoFloatWav(const std::string& aFile, int aRate, std::span<const TStereoSample> aFrames);
