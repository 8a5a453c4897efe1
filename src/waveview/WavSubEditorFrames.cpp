/*
 * Turns pixel columns into frame numbers and moves a frame to a better place nearby, either a
 * point of a regular grid or a quiet spot in the sound. Nothing is kept between calls. The quiet
 * search reads the store frame by frame; the rest is plain arithmetic.
 */
#include "waveview/WavSubEditorFrames.h"

#include "samplestore/WavTmp.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

float ChannelValue(const TStereoSample& aFrame, int aChannel) { return aChannel == 0 ? aFrame.Left : aFrame.Right; }

// Whether Value lies on the other side of zero than Origin; an Origin of exactly 0 has no other side.
bool OtherSign(float aOrigin, float aValue) { return (aOrigin > 0 && aValue <= 0) || (aOrigin < 0 && aValue >= 0); }

}   // namespace

int64_t FrameAtX(int aX, int aWidth, int64_t aViewStart, int64_t aViewStop)
{
    if (aWidth < 1)
        return aViewStart;
    // The view includes both ends, hence the + 1: X 50 of Width 100 on frames 0 to 999 gives 500.
    // X equal to Width gives 1000, one past the view, so a caller that needs a visible frame must
    // clamp.
    return int64_t(std::nearbyint(double(aX) / double(aWidth) * double(aViewStop - aViewStart + 1))) + aViewStart;
}

int64_t SnapToGrid(int64_t aFrame, double aSampleRate, int aGridPerSecond)
{
    if (aGridPerSecond <= 0)
        return aFrame;
    const double step = aSampleRate / aGridPerSecond;
    // The step may be fractional, so rounding comes last: at 44100 Hz and 1000 points a second it
    // is 44.1, and frame 100 goes to point 2, at 88.2, and so to 88.
    return int64_t(std::nearbyint(step * std::trunc(double(aFrame) / step)));
}

int64_t SnapToQuietFrame(TWavTmp& aStore, int64_t aFrame, const TQuietFrameSearch& aSearch)
{
    const int64_t last = aSearch.NumSamples - 1;
    if (last < 0 || aFrame < 0 || aFrame > last)
        return aFrame;
    int64_t budget = int64_t(aSearch.SampleRate / 10);
    const int64_t defaultLeft = std::max<int64_t>(aFrame - budget, 0);
    const int64_t defaultRight = std::min(aFrame + budget, last);
    const int channels = aSearch.Stereo ? 2 : 1;
    std::array<int64_t, 2> left = {defaultLeft, defaultLeft}, right = {defaultRight, defaultRight};
    for (int c = 0; c < channels; ++c) {
        const float origin = ChannelValue(aStore.GetFrame(aFrame), c);
        for (int64_t i = aFrame - 1; i >= 0 && budget > 0; --i, --budget)
            if (OtherSign(origin, ChannelValue(aStore.GetFrame(i), c))) {
                left[size_t(c)] = i;
                break;
            }
        for (int64_t i = aFrame + 1; i <= last && budget > 0; ++i, --budget)
            if (OtherSign(origin, ChannelValue(aStore.GetFrame(i), c))) {
                right[size_t(c)] = i;
                break;
            }
    }
    // Takes in just the channels searched; in mono the second entry still holds the default and
    // would widen the range.
    const int64_t from = *std::min_element(left.begin(), left.begin() + channels);
    const int64_t to = *std::max_element(right.begin(), right.begin() + channels);
    float best = 3.0f;
    int64_t quietest = from;
    for (int64_t i = from; i <= to; ++i) {
        const TStereoSample f = aStore.GetFrame(i);
        const float sum = channels == 2 ? std::fabs(f.Left) + std::fabs(f.Right) : std::fabs(f.Left);
        // Strictly less keeps the earliest of equally quiet frames.
        if (sum < best) {
            best = sum;
            quietest = i;
        }
    }
    return quietest;
}
