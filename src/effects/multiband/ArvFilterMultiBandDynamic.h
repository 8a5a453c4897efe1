#pragma once
// The multiband compressor as a filter over a range: the settings are the multiband dialog's own
// (its section, profiles and presets), which this filter shows as its settings dialog. A run
// drives a fresh engine frame by frame over the range and its latency beyond, and writes each
// frame back where it came from.
#include "filters/base/ArvFilterForm.h"
#include "filterengines/base/FilterDocumentWork.h"

class TArvMultiBandDynamicFilterForm final : public TFilterForm {
    Q_OBJECT
public:
    explicit TArvMultiBandDynamicFilterForm(QWidget* aOwner = nullptr);

    // Only remembers which of the dialog's profiles or presets the section names.
    void LoadSettings(const TCustomIniReader& aIni, const std::string& aSection) override;
    void SaveSettings(TCustomIniFile& aIni, const std::string& aSection) override {}
    std::string GetSectionName() const override;
    // The dialog, modally; true when closed with OK.
    bool Configure() override;
    bool Execute() override;
    TFilterEngine MakeEngine() const override;

    // The profile a run loads; empty for the current settings.
    const std::string& EffectProfile() const { return effectProfile; }

private:
    // The run as the settings stand now.
    TDocumentWork Work() const;

    std::string processingText;
    std::string effectProfile;
};
