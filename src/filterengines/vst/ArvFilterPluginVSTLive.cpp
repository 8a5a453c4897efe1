/*
 * Plays sound through one effect instance while its settings are handed over from outside. Open
 * applies the settings posted at construction; after that ResetRealTime and the block methods
 * fetch fresh ones before they touch the sound, so a change takes hold at the start of a block and
 * not inside it. StoredVstLiveEngine reads the stored files into a temporary instance first and
 * passes on only the values it then holds.
 */
#include "filterengines/vst/ArvFilterPluginVSTLive.h"

#include "filterengines/vst/ArvFilterPluginVSTState.h"
#include "platform/Lv2Host.h"

TVstLiveEngine::TVstLiveEngine(TVstLiveSettings aSettings) : TSettingsLiveEngine(std::move(aSettings)) {}

bool TVstLiveEngine::Open(const std::string& aUri, int32_t aRate, std::string& aWhy)
{
    if (!engine.Open(ProgramLv2Host(), aUri, aRate, aWhy))
        return false;
    name = engine.Name();
    return Apply(HandOver()->Posted(), aWhy);
}

void TVstLiveEngine::SetSampleRate(int32_t aValue)
{
    std::string why;
    engine.SetSampleRate(aValue, why);
}

bool TVstLiveEngine::Apply(const TVstLiveSettings& aSettings, std::string& aWhy)
{
    TLv2Effect& effect = *engine.Effect();
    bool taken = true;
    // States are compared by pointer, not by content: a moved control brings the same pointer
    // again, so only the ports are set and the chunk is not restored a second time.
    if (aSettings.State && aSettings.State != stateInForce) {
        // Kept even when refused: the same state handed over again would be refused again.
        stateInForce = aSettings.State;
        taken = effect.SetChunk(*stateInForce, aWhy);
    }
    // Set after the chunk, so that the controls handed over have the last word.
    effect.SetParamValues(aSettings.Controls);
    return taken;
}

void TVstLiveEngine::TakeSettings()
{
    if (const TVstLiveSettings* fresh = FreshSettings())
        Apply(*fresh, refusal);
}

void TVstLiveEngine::ResetRealTime()
{
    // Cleared before TakeSettings, which may put a new refusal here that has to stay.
    refusal.clear();
    TakeSettings();
    engine.BeginProcess();
}

void TVstLiveEngine::ProcessBlock(std::span<TStereoSample> aFrames)
{
    TakeSettings();
    engine.ProcessBlock(aFrames, stereo);
}

void TVstLiveEngine::ProcessMonoBlock(std::span<float> aSamples)
{
    TakeSettings();
    engine.ProcessMonoBlock(aSamples);
}

std::unique_ptr<TVstLiveEngine> StoredVstLiveEngine(const std::string& aUri, int32_t aRate, bool aStereo,
                                                    std::string& aWhy)
{
    TVstPluginEngine stored;
    if (!stored.Open(ProgramLv2Host(), aUri, aRate, aWhy))
        return nullptr;
    // A refused state would run the effect on settings the user never chose.
    const TLv2Effect& effect = *stored.Effect();
    if (!TVstStateFiles::ForUser(aUri).Load(*stored.Effect(), true, false, aWhy))
        return nullptr;
    TVstLiveSettings settings{effect.ParamValues(), nullptr};
    // Without chunks State stays null, and Apply then sets the ports alone.
    if (effect.HasChunks())
        settings.State = std::make_shared<const std::string>(effect.GetChunk());
    auto live = std::make_unique<TVstLiveEngine>(std::move(settings));
    if (!live->Open(aUri, aRate, aWhy))
        return nullptr;
    live->SetStereo(aStereo);
    return live;
}
