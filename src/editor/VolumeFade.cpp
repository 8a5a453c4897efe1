/*
 * Multiplies the frames of the run's range by a fade curve raised to the chosen quiet level.
 */
#include "editor/VolumeFade.h"

#include "editor/WavEditorEdits.h"

#include <algorithm>

TTaskResult TVolumeFade::Run(TFilterRun& aRun) const
{
    const TFrameRange range = aRun.Range();
    const double v = double(std::clamp(settings.Volume, 0, FullVolume)) / FullVolume;
    aRun.ProcessFrames({}, CheckEveryFrames, [&](TStereoSample& aFrame, int64_t aIndex) {
        // A v of 1 makes the gain 1 throughout; 0 leaves the curve unchanged.
        const auto gain =
            float((1 - v) * FadeGain(aIndex, range.Start, range.End, settings.Logarithmic, settings.FadeIn) + v);
        aFrame.Left *= gain;
        aFrame.Right *= gain;
    });
    return aRun.Result();
}
