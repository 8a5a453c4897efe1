#pragma once
// The FFT dynamic noise reduction window: offline it runs a range of a document through the
// engine with two level meters (noise floor and noise level per channel); live, in the effects
// rack and the recorder's real-time slots, it is a small window that edits the settings of the
// engine running live and shows the levels that engine measures.
#include "filters/base/ArvFilterFormPanels.h"
#include "filters/base/ArvFilterLiveForm.h"
#include "filterengines/base/SettingsLiveEngine.h"
#include "filterengines/fftdnr/ArvFilterFFTDNREngine.h"
#include "filterengines/fftdnr/FFTDNRLiveEngine.h"

#include <array>
#include <memory>

class QCheckBox;
class QTimer;
class TTxtRscAdapter;
class TVclxSpinEdit;
class TVclxSpinEditDouble;

class TFFTDNRFilterForm final : public TFilterLiveForm, public TLiveSettingsEditor<TFFTDNRLiveSettings> {
    Q_OBJECT
public:
    explicit TFFTDNRFilterForm(QWidget* aOwner);

    void LoadSettings(const TCustomIniReader& aIni, const std::string& aSection) override;
    void SaveSettings(TCustomIniFile& aIni, const std::string& aSection) override;
    std::string GetSectionName() const override { return "FFTDNRFilter"; }
    void SetStereo(bool aValue) override;
    void SetSampleRate(int32_t aValue) override;
    int32_t GetSampleDelay() const override { return engine.GetDelaySize(); }
    bool Configure() override;
    bool Execute() override;
    TFilterEngine MakeEngine() const override;

    void ShowRealTimeAt(int aLeft, int aTop) override;
    // From now on the meters show the levels Meter holds, which the live engine writes.
    void ShowMeterOf(std::shared_ptr<const TFFTDNRMeter> aMeter);

    const TFFTDNRFilter& Engine() const { return engine; }
    bool LiveMode() const { return liveMode; }
    // dB shown: noise floor left, right, noise level left, right.
    const std::array<int, 4>& MeterValues() const { return meterValue; }

    // Components, named as in the layout.
    TVclxButton* BtnMinimize;
    QWidget* BottomPanel;
    QWidget* CfgPanel;
    TVclxSpinEditDouble* sedAttackTime;
    TVclxSpinEdit* sedHoldTime;
    TVclxSpinEdit* sedDecayTime;
    QCheckBox* cbLowpass;
    TVclxSpinEditDouble* sedLowpass;
    TVclxSpinEdit* sedMinNoise;
    QCheckBox* cbExtractNoise;
    QCheckBox* cbBypass;
    TCfgPanelFoot Foot;   // UserProfilePanel, BtnCfgDefault, CfgBtnOk, CfgBtnCancel

protected:
    void InfoPaintBoxPaint() override;
    void ShowLiveSettings(const TFFTDNRLiveSettings& aSettings) override;
    void showEvent(QShowEvent* aEvent) override;
    void closeEvent(QCloseEvent* aEvent) override;

private:
    void BuildCfgPanel();
    void CfgBtnOkClick();
    void CfgBtnCancelClick();
    void sedAttackTimeChange();
    void sedHoldTimeChange();
    void sedDecayTimeChange();
    void sedLowpassChange();
    void cbLowpassClick();
    void cbExtractNoiseClick();
    void sedMinNoiseChange();
    // The settings in force go to the engine running live.
    void PostSettings();
    void BlankMeters();
    void ShowLevels(int aChannel, float aFloorDB, float aLevelDB);
    void UpdateMeter(int aChannel);
    // A timer calls it every 20 ms while the window shows a live engine's levels.
    void UpdateMetersLive();

    TFFTDNRFilter engine;
    bool configuring = false;
    bool liveMode = false;
    std::array<int, 4> meterValue{-121, -121, -121, -121};
    std::shared_ptr<const TFFTDNRMeter> liveMeter;
    QTimer* meterTimer = nullptr;
    TTxtRscAdapter* Texts;
    QString ProcessingText, NoiseFloorText, NoiseLevelText;
};
