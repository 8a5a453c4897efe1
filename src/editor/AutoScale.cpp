#include "editor/AutoScale.h"

#include "editor/WavEditorEdits.h"
#include "effects/loudness/ArvLoudness.h"
#include "samplestore/WavTmp.h"

#include <algorithm>
#include <array>

namespace {

constexpr float QuietestLevel = 1.0f / 32767;   // levels below would scale by more than full range

}   // namespace

bool TAutoScale::Measure(TFilterRun& aRun)
{
    if (loudness.PeakMode() == TArvLoudnessPeakMode::pmAvg || loudness.HumanMode()) {
        loudness.ResetTrack();
        // The measuring pass takes the first half of the progress, the scaling the second.
        aRun.SetProgressShare(0, 50);
        aRun.ScanFrames({}, CheckEveryFrames, [this](TStereoSample aFrame) { loudness.AnalyzeFrame(aFrame); });
        aRun.SetProgressShare(50, 100);
    } else {
        // The largest absolute value of each channel, so that negative peaks are counted too.
        std::array<float, 2> levels{};
        if (!aRun.Store().GetMaxLevel(aRun.Range().Start, aRun.Range().End, levels))
            aRun.Fail("the levels of the selection could not be read");
        else
            loudness.SetLevels(std::max(levels[0], QuietestLevel), std::max(levels[1], QuietestLevel));
    }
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
        aRun.ProcessFrames({}, CheckEveryFrames, [this](TStereoSample& aFrame) { aFrame = loudness.ScaleFrame(aFrame); });
    return aRun.Result();
}
