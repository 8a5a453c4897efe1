#pragma once
// Where the graphic equalizer keeps its settings: Mode and Bits in [Equalizer] for every preset,
// the current points in [Equalizer] (or only the name of the preset they follow), a user preset
// in [Equalizer.<name>]. Built-in presets are known by their names in the current language.
#include "effects/equalizer/EqualizerCurve.h"
#include "effects/equalizer/EqualizerPresetBase.h"

#include <string>
#include <string_view>
#include <vector>

class TCustomIniFile;
class TCustomIniReader;

constexpr char EqualizerSection[] = "Equalizer";
constexpr char EqualizerTextsFile[] = "arvequalizer.txr";
// The built-in presets' names in the current language, in index order.
std::vector<std::string> EqualizerBuiltInNames();
// The graphic equalizer's presets in the settings file.
TEqualizerPresetBase EqualizerPresets();

// Blanks trimmed, every leading and trailing "#" removed, blanks trimmed again.
std::string TrimEqualizerPresetName(std::string_view aText);
// "# name #", the way the preset list shows a built-in.
std::string FramedEqualizerPresetName(const std::string& aName);
// The user presets: every section "Equalizer.<name>", in file order.
std::vector<std::string> EqualizerUserPresets(const TCustomIniReader& aIni);

// The settings a load arrives at, and the built-in they came from (-1: none).
struct TEqualizerLoad {
    TEqualizerSection Settings;
    int BuiltIn = -1;
};
// Name empty: the current settings, or the preset [Equalizer] "Preset" names. Otherwise the
// built-in of that name or the user preset [Equalizer.<name>]. Mode and Bits always come from
// [Equalizer]; Preset names what was loaded.
TEqualizerLoad LoadEqualizerSettings(const TCustomIniReader& aIni, const std::string& aName,
                                     const std::vector<std::string>& aBuiltInNames, int aSampleRate);

// Saves Settings: Mode and Bits into [Equalizer]; with a Name, the points into
// [Equalizer.<name>]; without one, into [Equalizer] with "Preset" = Settings.Cfg.Preset, where a
// named preset leaves only its name (its points are the preset's). Zoom and Scroll go with them.
void WriteEqualizerSettings(TCustomIniFile& aIni, const std::string& aName, const TEqualizerSection& aSettings);
