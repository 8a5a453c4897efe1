#pragma once
// The graphic equalizer as a filter over a range: it runs one of the equalizer's presets (the
// profile name, a built-in or the user's own) and has no settings of its own; Configure opens
// the equalizer's window to choose and edit the preset.
#include "filters/base/ArvFilterForm.h"
#include "filterengines/base/FilterDocumentWork.h"

class TEqualizerFilter final : public TFilterForm {
    Q_OBJECT
public:
    explicit TEqualizerFilter(QWidget* aOwner = nullptr);

    // The section "Equalizer.<name>" names the preset; "Equalizer" alone the current settings.
    void LoadSettings(const TCustomIniReader& aIni, const std::string& aSection) override;
    // The equalizer's window keeps its settings itself.
    void SaveSettings(TCustomIniFile&, const std::string&) override {}
    std::string GetSectionName() const override;
    // The built-in presets, framed, at the top of the user's.
    std::vector<std::string> GetProfileNames(bool aWithPresets) const override;
    int32_t GetSampleDelay() const override;
    // Cancel keeps the profile name.
    bool Configure() override;
    bool Execute() override;
    TFilterEngine MakeEngine() const override;

    const std::string& PresetName() const { return presetName; }

private:
    // The run as the preset stands now.
    TDocumentWork Work() const;

    std::string presetName;
    std::string processingText;
};
