#pragma once
// The ten-band equalizer's settings in the settings file: the current settings in [Equalizer10]
// with the name of the preset they follow ("Preset"), user presets in [Equalizer10.<name>], and
// the eight built-in presets, which can be neither saved over nor deleted. The window, the live
// slots and the offline filter all read their settings here.
#include "effects/equalizer/EqualizerPresetBase.h"
#include "effects/equalizer10/Equalizer10Engine.h"

#include <optional>
#include <string>
#include <vector>

class TTxtRscAbstract;

class TEqualizer10Presets : public TEqualizerPresetBase {
public:
    static constexpr char Section[] = "Equalizer10";

    // BuiltInNames: the shown names of the built-in presets in their order (the language's texts).
    TEqualizer10Presets(std::string aFileName, std::vector<std::string> aBuiltInNames);

    // The settings of a built-in or user preset; none when Name is neither.
    std::optional<TEqualizer10Settings> Settings(const std::string& aName) const;

    struct TCurrent {
        TEqualizer10Settings Settings;
        std::string Preset;   // the preset they follow; empty for the user's own
        bool operator==(const TCurrent&) const = default;
    };
    // [Equalizer10]: a named preset that still exists gives its settings; a preset that is gone
    // leaves the section's own sliders, which are always written with it, and no preset.
    TCurrent ReadCurrent() const;
    // False when the file could not be written.
    bool WriteCurrent(const TCurrent& aCurrent) const;

    enum class TSaveResult { Saved, BuiltInName, UnusableName, NotWritten };
    // A user preset; names of built-ins and names that cannot be the tail of a section name are
    // refused.
    TSaveResult Save(const std::string& aName, const TEqualizer10Settings& aSettings) const;
};

// The names of the built-in presets read from Texts' keys, in table order.
std::vector<std::string> Equalizer10BuiltInNames(const TTxtRscAbstract& aTexts);
