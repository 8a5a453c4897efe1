#pragma once
// The ten-band equalizer as a filter of the catalogue: its settings are the equalizer's presets
// (the profile names the preset, and the built-in ones head the list), its configuration is the
// equalizer's window shown modally, and its run is the equalizer's engine over the range, reading
// past its end until the delayed output has caught up.
#include "filters/base/ArvFilterForm.h"
#include "filterengines/base/FilterDocumentWork.h"

class TEqualizerFilter10 final : public TFilterForm {
    Q_OBJECT
public:
    explicit TEqualizerFilter10(QWidget* aOwner = nullptr);

    std::string GetSectionName() const override;
    // The preset to run is the tail of Section after the equalizer's section and its dot.
    void LoadSettings(const TCustomIniReader& aIni, const std::string& aSection) override;
    // The equalizer's window writes its own settings.
    void SaveSettings(TCustomIniFile&, const std::string&) override {}
    int32_t GetSampleDelay() const override;
    std::vector<std::string> GetProfileNames(bool aWithPresets) const override;
    // OK makes the preset chosen in the window the profile; Cancel keeps the profile.
    bool Configure() override;
    bool Execute() override;
    TFilterEngine MakeEngine() const override;

    const std::string& PresetName() const { return presetName; }

private:
    // The run as the preset stands now; a preset that is gone fails it.
    TDocumentWork Work() const;

    std::string presetName;
    std::string processingText;
};
