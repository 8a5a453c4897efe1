#pragma once
// Test signals for the displays, made by sox as raw 32-bit floats, and the settings the display
// windows read when they open.
#include "dsp/StereoSample.h"

#include <string>
#include <vector>

// sox -n -r Rate -c Channels ... synth Effects: Frames stereo frames (a mono signal on both
// sides); empty when sox is missing or fails.
std::vector<TStereoSample> SoxSynth(int aRate, int aChannels, int aFrames, const std::vector<std::string>& aEffects);
// Where display windows go from now on: 0 docked, 1 floating, 2 document windows.
void SetToolWindowsMode(int aMode);
