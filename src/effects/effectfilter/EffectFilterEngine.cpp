/*
 * Turns an effect engine into a filter. The settings are read once, while the filter is built, and
 * kept in memory; a run then makes its own engine and fills it from that copy. Frames go through
 * one block buffer, which the engine changes in place and from which the results are taken one by
 * one.
 */
#include "effects/effectfilter/EffectFilterEngine.h"

#include "effects/effectfilter/EffectEngine.h"
#include "effects/effectfilter/EffectSettingsSnapshot.h"
#include "filterengines/base/ArvFilterCfgManagerProfiles.h"
#include "foundation/ArvCfg.h"

#include <vector>

namespace {

constexpr int64_t EffectBlockFrames = 1024;

}   // namespace

TFilterEngine EffectFilterEngine(TEffectEngineMaker aMake, const std::string& aSection, const std::string& aProfile,
                                 int32_t aRate, bool aStereo, std::string aText)
{
    TFilterCfgProfiles profiles;
    profiles.FileName = ConfigFileName();
    profiles.Section = aSection;
    const TEffectSettingsSnapshot settings(profiles, aProfile);
    return [aMake, settings, aStereo, aRate, text = std::move(aText)](TFilterRun& aRun) {
        const TChannelChoice& channels = aRun.Channels();
        // A mono run passes whatever its channel flags say; a stereo run goes on only with both
        // switched on.
        if (channels.Stereo && !(channels.Enabled[0] && channels.Enabled[1]))
            return TTaskResult::Failed(EffectNeedsBothChannels);
        const std::unique_ptr<TEffectEngine> engine = aMake();
        engine->SetStereo(aStereo);
        engine->SetSampleRate(aRate);
        engine->Reset();
        settings.Read(
            [&](const TCustomIniReader& aIni, const std::string& aName) { engine->ReadSettings(aIni, aName); });
        // Shared by both callbacks below: the first fills and processes it, the second reads the
        // results out, so aIndex counts within the block and must stay below 1,024.
        std::vector<TStereoSample> block(static_cast<size_t>(EffectBlockFrames));
        aRun.ProcessDelayedBlocks(
            text, 0, EffectBlockFrames,
            [&](int64_t aFirst, int64_t aCount) {
                const std::span<TStereoSample> frames(block.data(), size_t(aCount));
                aRun.ReadFrames(aFirst, frames);
                engine->ProcessBlock(frames);
                return true;
            },
            [&](int64_t aIndex) { return block[size_t(aIndex)]; });
        return aRun.Result();
    };
}
