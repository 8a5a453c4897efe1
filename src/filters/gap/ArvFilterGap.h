#pragma once
// The gap filter window: its settings panel with profiles; TGapFilterEngine does the work.
#include "filters/base/ArvFilterForm.h"
#include "filterengines/gap/ArvFilterGapEngine.h"

class TVclxSpinEdit;

class TGapFilterForm final : public TFilterForm {
    Q_OBJECT
public:
    explicit TGapFilterForm(QWidget* aOwner = nullptr);

    void LoadSettings(const TCustomIniReader& aIni, const std::string& aSection) override;
    void SaveSettings(TCustomIniFile& aIni, const std::string& aSection) override;
    std::string GetSectionName() const override { return "GapFilter"; }
    bool Configure() override;
    bool Execute() override;
    TFilterEngine MakeEngine() const override;

    const TGapFilterEngine& Engine() const { return engine; }
    TGapFilterSettings SettingsFromControls() const;

    // Components, named as in the layout.
    QWidget* CfgPanel;
    TVclxSpinEdit* sedGapLimit;
    TVclxSpinEdit* sedGapWidth;
    TVclxButton* CfgBtnOk;
    TVclxButton* CfgBtnCancel;

private:
    TGapFilterEngine engine;
};
