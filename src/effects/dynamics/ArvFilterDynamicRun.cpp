/*
 * Turns a stored dynamics profile into work that runs a compressor over a document's range.
 * DynamicFilterWork reads the profile up front and returns a function that builds a new engine for
 * each run; RunDynamicFilter takes the look-ahead from that engine and hands both to
 * RunDelayedEffect. There one block buffer is shared by two callbacks: the first fills and
 * processes it in place, the second gives out its frames by index.
 */
#include "effects/dynamics/ArvFilterDynamicRun.h"

#include "filterengines/base/ArvFilterCfgManagerProfiles.h"
#include "foundation/ArvCfg.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int64_t DynamicBlockFrames = 1024;

}   // namespace

TTaskResult RunDelayedEffect(TFilterRun& aRun, int aDelay, int64_t aBlockFrames, const TEffectBlockProcess& aProcess,
                             int64_t aDocumentLength, std::string_view aText)
{
    // The look-ahead reads past the range; what lies beyond the document is silence.
    const int64_t documentEnd = std::max(aDocumentLength, aRun.Range().End + 1);
    std::vector<TStereoSample> block(static_cast<size_t>(aBlockFrames));
    aRun.ProcessDelayedBlocks(
        aText, aDelay, aBlockFrames,
        [&](int64_t aFirst, int64_t aCount) {
            const std::span<TStereoSample> frames = std::span(block).first(size_t(aCount));
            aRun.ReadFrames(aFirst, frames, documentEnd);
            aProcess(frames);
            return true;
        },
        [&block](int64_t aIndex) { return block[size_t(aIndex)]; });
    return aRun.Result();
}

TTaskResult RunDynamicFilter(TFilterRun& aRun, TDynamicCompressor& aEngine, int64_t aDocumentLength,
                             std::string_view aText)
{
    return RunDelayedEffect(
        aRun, aEngine.GetSampleDelay(), DynamicBlockFrames,
        [&aEngine](std::span<TStereoSample> aFrames) { aEngine.ProcessBlock(aFrames); }, aDocumentLength, aText);
}

TDynamicSettings ReadDynamicProfile(const std::string& aName)
{
    TDynamicSettings settings;
    TFilterCfgProfiles profiles;
    profiles.FileName = ConfigFileName();
    profiles.Section = DynamicSection;
    // The defaults go in as the current settings, so user points the profile does not name come
    // from built-in curve 4.
    profiles.OnLoad = [&settings](const TCustomIniReader& aIni, const std::string& aSection) {
        settings = ReadDynamicSettings(aIni, aSection, settings);
    };
    profiles.LoadProfile(aName);
    return settings;
}

TDocumentWork DynamicFilterWork(const std::string& aProfile, int32_t aRate, bool aStereo, std::string aText)
{
    // The settings are captured by value when the work is made, so a profile changed later does
    // not alter it.
    return [settings = ReadDynamicProfile(aProfile), aStereo, aRate, text = std::move(aText)](TFilterRun& aRun,
                                                                                              int64_t aDocumentLength) {
        TDynamicCompressor engine;
        engine.Stereo = aStereo;
        engine.SetSampleRate(aRate);
        // The attack time sizes the delay lines, so this must precede RunDynamicFilter, which asks
        // for the delay: 10 ms at 44100 gives 441 entries and a delay of 440 frames.
        engine.SetSettings(settings);
        engine.SetChannels(aRun.Channels().FirstChannel(), aRun.Channels().LastChannel());
        engine.ResetRealTime();
        return RunDynamicFilter(aRun, engine, aDocumentLength, text);
    };
}
