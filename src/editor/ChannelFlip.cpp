/*
 * Swaps left and right frame by frame over the run's range, once the channel choice has passed the
 * same check that callers can ask for beforehand.
 */
#include "editor/ChannelFlip.h"

#include "editor/WavEditorEdits.h"

#include <utility>

std::string TChannelFlip::RefusedChoice(const TChannelChoice& aChannels)
{
    // A mono document is refused whatever its Enabled flags say.
    if (!aChannels.Stereo || !(aChannels.Enabled[0] && aChannels.Enabled[1]))
        return "the channels can be flipped only with both channels of a stereo document";
    return {};
}

TTaskResult TChannelFlip::Run(TFilterRun& aRun) const
{
    if (std::string why = RefusedChoice(aRun.Channels()); !why.empty())
        return TTaskResult::Failed(std::move(why));
    aRun.ProcessFrames({}, CheckEveryFrames, [](TStereoSample& aFrame) { std::swap(aFrame.Left, aFrame.Right); });
    return aRun.Result();
}
