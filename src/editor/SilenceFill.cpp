#include "editor/SilenceFill.h"

#include "editor/WavEditorEdits.h"

TTaskResult TSilenceFill::Run(TFilterRun& aRun) const
{
    const TChannelChoice channels = aRun.Channels();
    const bool both = !channels.Stereo || (channels.Enabled[0] && channels.Enabled[1]);
    const bool left = channels.Enabled[0];
    const bool noise = settings.Noise;
    aRun.ProcessFrames({}, CheckEveryFrames, [&](TStereoSample& aFrame) {
        // One channel draws one noise value per frame, so its noise is the same as when it is
        // filled alone in a mono document.
        if (both)
            aFrame = SilenceFrame(noise, channels.Stereo);
        else
            (left ? aFrame.Left : aFrame.Right) = NoiseSample(noise);
    });
    return aRun.Result();
}
