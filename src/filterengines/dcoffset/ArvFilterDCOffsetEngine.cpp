/*
 * Removes a slowly varying offset by subtracting a running mean from the frames of a run.
 * WindowLength turns the corner frequency into the weight of the old mean, and Run seeds the means
 * from the first frame before ProcessFrames changes the range. The means are locals of Run, so
 * nothing carries over between runs.
 */
#include "filterengines/dcoffset/ArvFilterDCOffsetEngine.h"

#include "platform/IniFile.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int64_t DCOffsetProgressInterval = 4096;
constexpr int MinFrequency = 5, MaxFrequency = 100;

}   // namespace

TDCOffsetSettings ReadDCOffsetSettings(const TCustomIniReader& aIni, const std::string& aSection)
{
    TDCOffsetSettings s;
    s.Frequency = std::clamp(aIni.ReadInteger(aSection, "Frequency", s.Frequency), MinFrequency, MaxFrequency);
    return s;
}

void WriteDCOffsetSettings(TCustomIniFile& aIni, const std::string& aSection, const TDCOffsetSettings& aSettings)
{
    aIni.WriteInteger(aSection, "Frequency", aSettings.Frequency);
}

int64_t TDCOffsetEngine::WindowLength() const
{
    // Clamped again because SetSettings takes values that need not come from the reader. At 44100
    // Hz and a corner of 10 Hz the window is 44100 / 30 = 1470 frames.
    const int frequency = std::clamp(settings.Frequency, MinFrequency, MaxFrequency);
    // A window of no frames would make the mean the sample itself and the output silence.
    return std::max<int64_t>(std::llrint(double(sampleRate) / (3.0 * frequency)), 1);
}

std::string TDCOffsetEngine::RefusedChoice(const TChannelChoice& aChannels)
{
    if (aChannels.Stereo && !(aChannels.Enabled[0] && aChannels.Enabled[1]))
        return "the DC offset filter works on both channels of a stereo document";
    return {};
}

TTaskResult TDCOffsetEngine::Run(TFilterRun& aRun)
{
    if (std::string why = RefusedChoice(aRun.Channels()); !why.empty())
        return TTaskResult::Failed(std::move(why));
    const TFrameRange range = aRun.Range();
    if (range.Length() == 0)
        return aRun.Result();
    const bool stereo = aRun.Channels().Stereo;
    const float n = float(WindowLength());
    const float k = 1 / (n + 1);
    const TStereoSample first = aRun.ReadFrame(range.Start);
    // Starting at the first sample instead of zero makes the first output 0, so a constant offset
    // causes no jump at the start of the range.
    float meanLeft = first.Left, meanRight = first.Right;
    aRun.ProcessFrames(processingText, DCOffsetProgressInterval, [&](TStereoSample& aFrame) {
        // With n = 1470 the old mean weighs 1470/1471 and the new sample 1/1471.
        meanLeft = k * (n * meanLeft + aFrame.Left);
        aFrame.Left -= meanLeft;
        if (stereo) {
            meanRight = k * (n * meanRight + aFrame.Right);
            aFrame.Right -= meanRight;
        }
    });
    return aRun.Result();
}

TFilterEngine DCOffsetFilterEngine(const TDCOffsetSettings& aSettings, int32_t aRate, std::string aProcessingText)
{
    TDCOffsetEngine prototype;
    prototype.SetSampleRate(aRate);
    prototype.SetSettings(aSettings);
    prototype.SetProcessingText(std::move(aProcessingText));
    return CopyingFilterEngine(std::move(prototype));
}
