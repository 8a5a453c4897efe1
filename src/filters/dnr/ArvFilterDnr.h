/*
 * Declares a window that pairs four number fields with an engine of its own, which it lends out
 * read-only, and that can also hand out a separate engine through MakeEngine.
 */
#pragma once
// The dynamic noise reduction window: its settings panel with profiles; TDNRFilterEngine does
// the work.
#include "filters/base/ArvFilterForm.h"
#include "filterengines/dnr/ArvFilterDnrEngine.h"

class TVclxSpinEdit;
class TVclxSpinEditDouble;

class TDNRFilter final : public TFilterForm {
    Q_OBJECT
public:
    explicit TDNRFilter(QWidget* aOwner = nullptr);

    void LoadSettings(const TCustomIniReader& aIni, const std::string& aSection) override;
    void SaveSettings(TCustomIniFile& aIni, const std::string& aSection) override;
    std::string GetSectionName() const override { return "DNRFilter"; }
    bool Configure() override;
    bool Execute() override;
    TFilterEngine MakeEngine() const override;

    const TDNRFilterEngine& Engine() const { return engine; }
    TDNRSettings SettingsFromControls() const;

    // Components, named as in the layout.
    QWidget* CfgPanel;
    TVclxSpinEdit* sedFiltergrad;
    TVclxSpinEditDouble* sedTriggerLevel;
    TVclxSpinEdit* sedAttackTime;
    TVclxSpinEdit* sedDecayTime;
    TVclxButton* CfgBtnOk;
    TVclxButton* CfgBtnCancel;

private:
    // Held by value, so it is built and destroyed with the window; a reference taken through
    // Engine must not outlive the window.
    TDNRFilterEngine engine;
};
