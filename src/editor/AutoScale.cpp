#include "editor/AutoScale.h"

#include "editor/WavEditorEdits.h"
#include "effects/loudness/ArvLoudness.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr float QuietestLevel = 1.0f / 32767;   // levels below would scale by more than full range

}   // namespace

bool TAutoScale::Measure(TFilterRun& aRun)
{
    // The measuring pass takes the first half of the progress, the scaling the second.
    aRun.SetProgressShare(0, 50);
    if (loudness.PeakMode() == TArvLoudnessPeakMode::pmAvg || loudness.HumanMode()) {
        loudness.ResetTrack();
        aRun.ScanFrames({}, CheckEveryFrames, [this](TStereoSample aFrame) { loudness.AnalyzeFrame(aFrame); });
    } else {
        // The largest absolute value of each channel, so that negative peaks are counted too. The
        // samples themselves: the view's 16-bit peaks can lie a step below them, and the scaled
        // peak would then pass the target.
        std::array<float, 2> levels{};
        aRun.ScanFrames({}, CheckEveryFrames, [&levels](TStereoSample aFrame) {
            levels[0] = std::max(levels[0], std::abs(aFrame.Left));
            levels[1] = std::max(levels[1], std::abs(aFrame.Right));
        });
        loudness.SetLevels(std::max(levels[0], QuietestLevel), std::max(levels[1], QuietestLevel));
    }
    aRun.SetProgressShare(50, 100);
    if (aRun.Stopped())
        return false;
    loudness.LinkStereoPeaks();
    loudness.ComputeScaleFactors();
    return true;
}

TTaskResult TAutoScale::Run(TFilterRun& aRun)
{
    const TChannelChoice& channels = aRun.Channels();
    loudness.SetChannelEnabled(0, channels.Enabled[0]);
    loudness.SetChannelEnabled(1, channels.Stereo && channels.Enabled[1]);
    if (Measure(aRun))
        aRun.ProcessFrames({}, CheckEveryFrames,
                           [this](TStereoSample& aFrame) { aFrame = loudness.ScaleFrame(aFrame); });
    return aRun.Result();
}
