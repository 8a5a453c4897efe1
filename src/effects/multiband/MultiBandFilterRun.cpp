#include "effects/multiband/MultiBandFilterRun.h"

#include "effects/dynamics/ArvFilterDynamicRun.h"
#include "effects/effectfilter/EffectSettingsSnapshot.h"
#include "filterengines/base/ArvFilterCfgManagerProfiles.h"
#include "foundation/ArvCfg.h"
#include "foundation/Txtrsc.h"

namespace {

// The progress is looked at every this many frames.
constexpr int64_t MultiBandRunBlock = 4096;

}   // namespace

TMultiBandPresetNames MultiBandPresetNames()
{
    const TTxtRsc texts(GetAppLanguage(), GetProgramFolder() + "arvmultibanddynamicdialog.txr");
    TMultiBandPresetNames names;
    for (int n = 0; n < MultiBandPresetCount; ++n) {
        const std::string text = texts.GetText("Preset" + std::to_string(n));
        if (!text.empty() && text[0] != '?')
            names[size_t(n)] = text;
    }
    return names;
}

TDocumentWork MultiBandFilterWork(const std::string& aProfile, int32_t aRate, bool aStereo, std::string aText)
{
    // The run knows the dialog's presets, so a preset chosen as the profile applies as it does there.
    TMultiBandPresetNames presets = MultiBandPresetNames();
    TFilterCfgProfiles profiles;
    profiles.FileName = ConfigFileName();
    profiles.Section = MultiBandSection;
    for (const std::string& name : presets)
        if (!name.empty())
            profiles.AddPreset(name);
    const std::string profile = TrimProfileName(aProfile).empty() ? profiles.StoredPreset() : aProfile;
    const TEffectSettingsSnapshot settings(profiles, profile);
    return [presets = std::move(presets), settings, aStereo, aRate, text = std::move(aText)](TFilterRun& aRun,
                                                                                             int64_t aDocumentLength) {
        TMultiBandDynamicCompressor engine;
        engine.SetStereo(aStereo);
        engine.SetSampleRate(aRate);
        engine.ResetRealTime();
        settings.Read([&](const TCustomIniReader& aIni, const std::string& aSection) {
            ReadMultiBandProfile(engine, aIni, aSection, presets, false);
        });
        return RunDelayedEffect(
            aRun, engine.GetSampleDelay(), MultiBandRunBlock,
            [&engine](std::span<TStereoSample> aFrames) { engine.ProcessBlock(aFrames); }, aDocumentLength, text);
    };
}
