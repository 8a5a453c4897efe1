#pragma once
// Frame arithmetic of the wave view: the frame under a pixel column, the snap grid, and the
// quietest frame near a click between the nearest sign changes of the channels.
#include <cstdint>

class TWavTmp;

// round(X / Width * (ViewStop - ViewStart + 1)) + ViewStart; ViewStart for a width below 1.
int64_t FrameAtX(int aX, int aWidth, int64_t aViewStart, int64_t aViewStop);
// The grid point at or before Frame, GridPerSecond points a second; Frame itself without a grid.
int64_t SnapToGrid(int64_t aFrame, double aSampleRate, int aGridPerSecond);

struct TQuietFrameSearch {
    int64_t NumSamples = 0;
    double SampleRate = 44100;
    bool Stereo = true;
};
// The frame of the smallest summed absolute channel value between the nearest sign changes
// around Frame. At most SampleRate / 10 frames are searched for sign changes, shared by both
// directions and both channels; a direction that finds none keeps the bound that far away.
int64_t SnapToQuietFrame(TWavTmp& aStore, int64_t aFrame, const TQuietFrameSearch& aSearch);
