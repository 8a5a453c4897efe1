#pragma once
// The dynamics processor as a filter over a range: the settings are the dynamics window's own
// (its section and profiles), which this filter shows as its settings dialog. A run drives a
// compressor over the range and the look-ahead beyond it, and writes each frame back where it
// came from, on the channels the filter is given.
#include "filters/base/ArvFilterForm.h"
#include "filterengines/base/FilterDocumentWork.h"

class TArvDynamicFilterForm final : public TFilterForm {
    Q_OBJECT
public:
    explicit TArvDynamicFilterForm(QWidget* aOwner = nullptr);

    // Only remembers which of the dynamics window's profiles the section names.
    void LoadSettings(const TCustomIniReader& aIni, const std::string& aSection) override;
    void SaveSettings(TCustomIniFile& aIni, const std::string& aSection) override {}
    std::string GetSectionName() const override;
    bool Configure() override;
    bool Execute() override;
    TFilterEngine MakeEngine() const override;

    // The profile a run loads; empty for the current settings.
    const std::string& EffectProfile() const { return effectProfile; }

private:
    // The run as the settings stand now, over a document of DocumentLength frames.
    TDocumentWork Work() const;

    std::string processingText;
    std::string effectProfile;
};
