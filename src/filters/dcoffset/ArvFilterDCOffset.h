#pragma once
// The DC offset filter window: the corner frequency with profiles; TDCOffsetEngine does the work.
#include "filters/base/ArvFilterForm.h"
#include "filterengines/dcoffset/ArvFilterDCOffsetEngine.h"

class TVclxSpinEdit;

class TDCOffsetFilter final : public TFilterForm {
    Q_OBJECT
public:
    explicit TDCOffsetFilter(QWidget* aOwner = nullptr);

    void LoadSettings(const TCustomIniReader& aIni, const std::string& aSection) override;
    void SaveSettings(TCustomIniFile& aIni, const std::string& aSection) override;
    std::string GetSectionName() const override { return "DCOffsetFilter"; }
    bool Configure() override;
    // Refuses a stereo document with a channel disabled, with the error box.
    bool Execute() override;
    TFilterEngine MakeEngine() const override;

    TDCOffsetSettings SettingsFromControls() const;

    // Components, named as in the layout.
    QWidget* CfgPanel;
    TVclxSpinEdit* sedFrequency;
    TVclxButton* BtnCfgOk;
    TVclxButton* BtnCfgCancel;

private:
    std::string processingText;
};
