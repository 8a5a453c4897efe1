#pragma once
// The limiter window: limit and saturation with profiles, run offline over a range, or as a small
// window beside playback and recording that edits the settings of the limiter running live.
// TLimiterEngine does the work.
#include "filters/base/ArvFilterLiveForm.h"
#include "filterengines/base/SettingsLiveEngine.h"
#include "filterengines/limiter/ArvFilterLimiterEngine.h"

class TVclxSpinEdit;

class TLimiterFilterForm final : public TFilterLiveForm, public TLiveSettingsEditor<TLimiterSettings> {
    Q_OBJECT
public:
    explicit TLimiterFilterForm(QWidget* aOwner = nullptr);

    void LoadSettings(const TCustomIniReader& aIni, const std::string& aSection) override;
    void SaveSettings(TCustomIniFile& aIni, const std::string& aSection) override;
    std::string GetSectionName() const override { return "LimiterFilter"; }
    // Cancel keeps the edited values, unsaved, for the next run.
    bool Configure() override;
    bool Execute() override;
    TFilterEngine MakeEngine() const override;

    void ShowRealTimeAt(int aLeft, int aTop) override;

    const TLimiterEngine& Engine() const { return engine; }
    TLimiterSettings SettingsFromControls() const;
    bool Live() const { return live; }

    // Components, named as in the layout.
    QWidget* CfgPanel;
    TVclxSpinEdit* sedLimit;
    TVclxSpinEdit* sedSaturation;
    TVclxButton* BtnCfgOk;
    TVclxButton* BtnCfgCancel;
    TVclxButton* BtnMinimize;

protected:
    void showEvent(QShowEvent* aEvent) override;
    void closeEvent(QCloseEvent* aEvent) override;

protected:
    void ShowLiveSettings(const TLimiterSettings& aSettings) override;

private:
    void sedLimitChange();
    void sedSaturationChange();
    void UpdateCurve();
    void BtnCfgOkClick();
    void BtnCfgCancelClick();
    bool LiveWindow() const { return live && !configuring; }

    TLimiterEngine engine;
    bool configuring = false;
    bool live = false;
};
