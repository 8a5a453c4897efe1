/*
 * Turns a profile name into compressor settings, either to hand back or to run over a document.
 * The preset names are read first, because both choosing the profile and reading it depend on
 * them. The work that is returned carries the names and the chosen settings with it and builds a
 * new compressor each time it is called.
 */
#include "effects/multiband/MultiBandFilterRun.h"

#include "effects/dynamics/ArvFilterDynamicRun.h"
#include "effects/effectfilter/EffectSettingsSnapshot.h"
#include "filterengines/base/ArvFilterCfgManagerProfiles.h"
#include "foundation/ArvCfg.h"
#include "foundation/Txtrsc.h"

namespace {

// The progress is looked at every this many frames.
constexpr int64_t MultiBandRunBlock = 4096;

// What Profile (empty: the preset stored as in use, else the settings in use) holds. It knows
// the dialog's Presets, so a preset chosen as the profile applies as it does there.
TEffectSettingsSnapshot MultiBandSnapshot(const std::string& aProfile, const TMultiBandPresetNames& aPresets)
{
    TFilterCfgProfiles profiles;
    profiles.FileName = ConfigFileName();
    profiles.Section = MultiBandSection;
    for (const std::string& name : aPresets)
        if (!name.empty())
            profiles.AddPreset(name);
    // A name that trims to nothing falls back to the stored preset; any other goes on exactly as
    // given, untrimmed.
    const std::string profile = TrimProfileName(aProfile).empty() ? profiles.StoredPreset() : aProfile;
    return TEffectSettingsSnapshot(profiles, profile);
}

}   // namespace

TMultiBandPresetNames MultiBandPresetNames()
{
    const TTxtRsc texts(GetAppLanguage(), GetProgramFolder() + "arvmultibanddynamicdialog.txr");
    TMultiBandPresetNames names;
    for (int n = 0; n < MultiBandPresetCount; ++n) {
        const std::string text = texts.GetText("Preset" + std::to_string(n));
        // A missing text leaves its slot empty instead of closing the gap, so numbers stay fixed:
        // without "Preset3", "Preset4" still lands in names[4].
        if (!text.empty() && text[0] != '?')
            names[size_t(n)] = text;
    }
    return names;
}

TDocumentWork MultiBandFilterWork(const std::string& aProfile, int32_t aRate, bool aStereo, std::string aText)
{
    TMultiBandPresetNames presets = MultiBandPresetNames();
    const TEffectSettingsSnapshot settings = MultiBandSnapshot(aProfile, presets);
    // Everything is captured by value, as the work may be called after this function has returned.
    // The names are moved only once the settings above have been built from them.
    return [presets = std::move(presets), settings, aStereo, aRate, text = std::move(aText)](TFilterRun& aRun,
                                                                                             int64_t aDocumentLength) {
        TMultiBandDynamicCompressor engine;
        engine.SetStereo(aStereo);
        engine.SetSampleRate(aRate);
        engine.ResetRealTime();
        settings.Read([&](const TCustomIniReader& aIni, const std::string& aSection) {
            ReadMultiBandProfile(engine, aIni, aSection, presets, false);
        });
        // The delay is asked for last, since the settings just read can change it.
        return RunDelayedEffect(
            aRun, engine.GetSampleDelay(), MultiBandRunBlock,
            [&engine](std::span<TStereoSample> aFrames) { engine.ProcessBlock(aFrames); }, aDocumentLength, text);
    };
}

TMultiBandSettings ReadMultiBandSettings(const std::string& aProfile)
{
    const TMultiBandPresetNames presets = MultiBandPresetNames();
    TMultiBandDynamicCompressor compressor;
    MultiBandSnapshot(aProfile, presets).Read([&](const TCustomIniReader& aIni, const std::string& aSection) {
        ReadMultiBandProfile(compressor, aIni, aSection, presets, false);
    });
    return compressor.Settings();
}
