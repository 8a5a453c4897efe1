/*
 * Loads the equalizer's settings by preset name and writes them back. A name is looked for among
 * the built-ins, then as a user section; an empty one means the current settings, which may name a
 * preset and are then loaded through it. Mode and Bits stay in the main section whatever the
 * preset, while points, range, volume and the editor's place belong to the section read or
 * written. Current settings that follow a preset store its name instead of a copy of its points.
 */
#include "effects/equalizer/EqualizerPresets.h"

#include "filterengines/base/ArvFilterCfgManagerProfiles.h"
#include "foundation/ArvCfg.h"
#include "foundation/Txtrsc.h"
#include "platform/IniFile.h"

#include <algorithm>

namespace {

constexpr int PointKeys = TEqualizerCfg::MaxPoints;

std::string SliderKey(int aNumber) { return "Slider" + std::to_string(aNumber); }

}   // namespace

std::string TrimEqualizerPresetName(std::string_view aText) { return TrimProfileName(aText); }

std::string FramedEqualizerPresetName(const std::string& aName) { return PresetCaption(aName); }

std::vector<std::string> EqualizerUserPresets(const TCustomIniReader& aIni)
{
    return ListProfiles(aIni, EqualizerSection);
}

TEqualizerLoad LoadEqualizerSettings(const TCustomIniReader& aIni, const std::string& aName,
                                     const std::vector<std::string>& aBuiltInNames, int aSampleRate)
{
    const std::string name = TrimEqualizerPresetName(aName);
    TEqualizerLoad load;
    // Built-ins come first, so a user section of the same name is never reached from here.
    if (const int builtIn = TEqualizerPresetBase::NameIndex(aBuiltInNames, name); builtIn >= 0) {
        // Mode and Bits are the equalizer's own whatever the preset.
        load.Settings = ReadEqualizerSection(aIni, EqualizerSection, aSampleRate);
        ApplyEqualizerBuiltInPreset(load.Settings.Cfg, builtIn, aSampleRate);
        // The list's own spelling is kept, not the one asked for, which may differ in letter case.
        load.Settings.Cfg.Preset = aBuiltInNames[size_t(builtIn)];
        // The zoom and scroll just read belong to the current settings, not to the built-in, so
        // the editor starts at its defaults.
        load.Settings.Zoom = 1;
        load.Settings.Scroll = 0;
        load.BuiltIn = builtIn;
        return load;
    }
    if (!name.empty()) {
        load.Settings = ReadEqualizerSection(aIni, std::string(EqualizerSection) + "." + name, aSampleRate);
        load.Settings.Cfg.Preset = name;
        return load;
    }
    load.Settings = ReadEqualizerSection(aIni, EqualizerSection, aSampleRate);
    // The current settings follow a preset: its points are loaded (a preset naming nothing that
    // exists loads the defaults under that name, as an empty section reads).
    if (const std::string preset = TrimEqualizerPresetName(load.Settings.Cfg.Preset); !preset.empty())
        return LoadEqualizerSettings(aIni, preset, aBuiltInNames, aSampleRate);
    return load;
}

void WriteEqualizerSettings(TCustomIniFile& aIni, const std::string& aName, const TEqualizerSection& aSettings)
{
    const TEqualizerCfg& cfg = aSettings.Cfg;
    // Written to the main section even when a named preset is saved, matching where they are read.
    aIni.WriteInteger(EqualizerSection, "Mode", cfg.Mode);
    aIni.WriteInteger(EqualizerSection, "Bits", cfg.Bits);
    const std::string name = TrimEqualizerPresetName(aName);
    const std::string section = name.empty() ? EqualizerSection : std::string(EqualizerSection) + "." + name;
    if (name.empty())
        aIni.WriteString(section, "Preset", cfg.Preset);
    aIni.WriteInteger(section, "Zoom", aSettings.Zoom);
    aIni.WriteInteger(section, "Scroll", aSettings.Scroll);
    // All ten keys go first; otherwise saving 7 points over 10 would leave Slider8 to Slider10
    // behind.
    for (int i = 1; i <= PointKeys; ++i)
        aIni.DeleteKey(section, SliderKey(i));
    // A named preset always holds its points, the current settings only when they follow no
    // preset.
    if (!name.empty() || cfg.Preset.empty()) {
        aIni.WriteInteger(section, "Range", cfg.Range);
        aIni.WriteInteger(section, "Volume", cfg.Volume);
        aIni.WriteInteger(section, "NumSlider", cfg.NumSlider);
        // The clamp keeps the index within the array, and at least one point is written. A point
        // of 1000 Hz and -6 dB becomes "1000 -6".
        for (int i = 1; i <= std::clamp(cfg.NumSlider, 1, PointKeys); ++i) {
            const TEqualizerPoint& p = cfg.Sliders[size_t(i - 1)];
            aIni.WriteString(section, SliderKey(i), std::to_string(p.Frequency) + " " + std::to_string(p.Gain));
        }
    } else {
        // The followed preset supplies these values, so older ones must not linger in the main
        // section.
        for (const char* key : {"Range", "Volume", "NumSlider"})
            aIni.DeleteKey(section, key);
    }
}

TEqualizerPresetBase EqualizerPresets() { return {ConfigFileName(), EqualizerSection, EqualizerBuiltInNames()}; }

std::vector<std::string> EqualizerBuiltInNames()
{
    const TTxtRsc names(GetAppLanguage(), GetProgramFolder() + EqualizerTextsFile);
    std::vector<std::string> list;
    // The order must stay that of the built-in table, because a name's place in this list is the
    // index given to ApplyEqualizerBuiltInPreset.
    for (const TEqualizerPreset& preset : EqualizerBuiltInPresets())
        list.push_back(names.GetText(preset.NameKey));
    return list;
}
