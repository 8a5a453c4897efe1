/*
 * Changes stereo width by mixing the sum and the difference of the two channels in a ratio set by
 * a slider position. SetPosition turns the position into a ratio and a gain, and ExpandFrame
 * applies them to one frame. ProcessBlock and Run both go through ExpandFrame, so they treat a
 * frame alike, and no frame depends on another.
 */
#include "effects/expander/StereoExpander.h"

#include "platform/IniFile.h"

#include <algorithm>
#include <utility>

namespace {

constexpr char ValueKey[] = "Value";
constexpr int64_t ProgressInterval = 4096;

}   // namespace

int ReadStereoExpanderValue(const TCustomIniReader& aIni, const std::string& aSection)
{
    return std::clamp(aIni.ReadInteger(aSection, ValueKey, StereoExpanderDefault), 0, StereoExpanderMaximum);
}

void WriteStereoExpanderValue(TCustomIniFile& aIni, const std::string& aSection, int aValue)
{
    aIni.WriteInteger(aSection, ValueKey, aValue);
}

std::string StereoExpanderRefusal(const TChannelChoice& aChannels)
{
    if (!aChannels.Stereo)
        return "the stereo expander needs a stereo document";
    if (!aChannels.Enabled[0] || !aChannels.Enabled[1])
        return "the stereo expander works on both channels";
    return {};
}

void TStereoExpander::SetPosition(int aPosition, int aMaximum)
{
    // A maximum of at least 1 avoids a division by zero. Position 25 of 100 gives an expansion of
    // 0.25 and a gain of 0.75.
    const int maximum = std::max(aMaximum, 1);
    expansion = float(std::clamp(aPosition, 0, maximum)) / float(maximum);
    // Below the middle the image narrows towards the sum, which would be twice as loud.
    gain = expansion >= 0.5f ? 1.0f : expansion + 0.5f;
}

TStereoSample TStereoExpander::ExpandFrame(TStereoSample aFrame) const noexcept
{
    // At 0.5 the terms add up to the unchanged input; at 0 both sides become half the sum, at 1
    // opposite copies of the difference. Left 0.8 and right 0.2 at 0.75 have mid 1.0 and side 0.6,
    // giving 0.7 and -0.2.
    const float mid = aFrame.Left + aFrame.Right;
    const float side = aFrame.Left - aFrame.Right;
    const float x = expansion;
    return {((1 - x) * mid + x * side) * gain, ((1 - x) * mid - x * side) * gain};
}

void TStereoExpander::ProcessBlock(std::span<TStereoSample> aFrames) const noexcept
{
    for (TStereoSample& f : aFrames)
        f = ExpandFrame(f);
}

TTaskResult TStereoExpander::Run(TFilterRun& aRun, std::string_view aProcessingText) const
{
    // Checked here too, so a run started without the window still refuses unsuitable channels.
    if (std::string why = StereoExpanderRefusal(aRun.Channels()); !why.empty())
        return TTaskResult::Failed(std::move(why));
    aRun.ProcessFrames(aProcessingText, ProgressInterval,
                       [this](TStereoSample& aFrame) { aFrame = ExpandFrame(aFrame); });
    return aRun.Result();
}

TFilterEngine StereoExpanderEngine(TStereoExpander aExpander, std::string aProcessingText)
{
    return [aExpander, text = std::move(aProcessingText)](TFilterRun& aRun) { return aExpander.Run(aRun, text); };
}
