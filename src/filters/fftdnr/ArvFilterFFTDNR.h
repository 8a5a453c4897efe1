#pragma once
// The FFT dynamic noise reduction window: offline it runs a range of a document through the
// engine with two level meters (noise floor and noise level per channel); live, in the effects
// rack and the recorder's real-time slots, it is a small window with its settings and meters
// that processes each block as it is played or recorded.
#include "filters/base/ArvFilterFormPanels.h"
#include "filters/base/ArvFilterLiveForm.h"
#include "filterengines/fftdnr/ArvFilterFFTDNREngine.h"

#include <array>

class QCheckBox;
class TTxtRscAdapter;
class TVclxSpinEdit;
class TVclxSpinEditDouble;

class TFFTDNRFilterForm final : public TFilterLiveEngineForm {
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

    void ResetRealTime() override;
    void ProcessBlock(std::span<TStereoSample> aFrames) override;
    void ProcessMonoBlock(std::span<float> aSamples) override;
    void ShowRealTimeAt(int aLeft, int aTop) override;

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
    void BlankMeters();
    void UpdateMeter(int aChannel);
    // At most every 20 ms while the window is shown.
    void UpdateMetersLive(bool aStereo);

    TFFTDNRFilter engine;
    bool configuring = false;
    bool liveMode = false;
    std::array<int, 4> meterValue{-121, -121, -121, -121};
    uint32_t lastMeterTick = 0;
    TTxtRscAdapter* Texts;
    QString ProcessingText, NoiseFloorText, NoiseLevelText;
};
