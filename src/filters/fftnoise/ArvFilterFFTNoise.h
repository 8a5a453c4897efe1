#pragma once
// The noise-profile filter window: its settings panel with presets and profiles, the drawing of
// the learned noise profile, and the optional wait for "apply to the range" or "apply to
// everything" between learning the noise and removing it. TFFTNoiseFilterEngine does the work.
#include "filterengines/fftnoise/ArvFilterFFTNoiseEngine.h"
#include "filters/base/ArvFilterForm.h"

#include <QString>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class TTxtRscAdapter;
class TVclxHTrackBar;
class TVclxSpinEdit;
class TVclxSpinEditDouble;

class TFFTNoiseFilterForm final : public TFilterForm {
    Q_OBJECT
public:
    explicit TFFTNoiseFilterForm(QWidget* aOwner);

    void LoadSettings(const TCustomIniReader& aIni, const std::string& aSection) override;
    void SaveSettings(TCustomIniFile& aIni, const std::string& aSection) override;
    std::string GetSectionName() const override { return "FFTNoiseFilter"; }
    void SetSampleRate(int32_t aValue) override;
    bool Configure() override;
    // Rumble and notch frequency in Hz; 0 switches that filter off.
    void SetQuickSettings(int aRumbleHz, int aNotchHz) override;
    bool Execute() override;
    TFilterEngine MakeEngine() const override;

    const TFFTNoiseFilterEngine& Engine() const { return engine; }
    TFFTNoiseSettings SettingsFromControls() const;
    bool ApplyRegionPressed = false;
    bool ApplyAllPressed = false;

    // Components, named as in the layout.
    QWidget* CfgPanel;
    TVclxHTrackBar* ReductionFactorTrackBar;
    TVclxSpinEdit* sedReductionFactor;
    QComboBox* coBoxFFTSize;
    QLabel* FFTAutoLabel;
    TVclxSpinEdit* sedAvgNoiseProfile;
    TVclxSpinEditDouble* sedProfileLoFrequency;
    TVclxSpinEditDouble* sedProfileHiFrequency;
    QCheckBox* cbInterpolateLoFrequency;
    TVclxSpinEditDouble* sedInterpolationFrequency;
    QCheckBox* cbNoChangeLoFrequency;
    TVclxSpinEditDouble* sedNoChangeLoFrequency;
    TVclxSpinEdit* sedMinNoise;
    QCheckBox* cbNoiseLimit;
    TVclxSpinEdit* sedNoiseLimit;
    QCheckBox* cbDynamicFloor;
    TVclxSpinEdit* sedDynamicFloor;
    QCheckBox* cbLowPass;
    TVclxSpinEdit* sedLowpass;
    QCheckBox* cbExtractNoise;
    QCheckBox* cbQuery;
    QCheckBox* cbNotch;
    QWidget* NotchPanel;
    TVclxSpinEdit* sedNotchLoFrequency;
    TVclxSpinEdit* sedNotchHiFrequency;
    TVclxButton* BtnNotch50;
    TVclxButton* BtnNotch60;
    QCheckBox* cbRumpel;
    QWidget* RumpelPanel;
    TVclxSpinEdit* sedRumpelLoFrequency;
    TVclxButton* CfgBtnOk;
    TVclxButton* CfgBtnCancel;
    TVclxButton* BtnDefault;
    QGroupBox* userProfilePanel;
    QComboBox* coBoxUserCfg;
    TVclxButton* BtnUserCfgSave;
    TVclxButton* BtnUserCfgDelete;
    QWidget* InteractivePanel;
    TVclxButton* BtnApply;
    TVclxButton* BtnApplyAll;

protected:
    void InfoPaintBoxPaint() override;

private:
    void BuildCfgPanel();
    void BuildInteractivePanel();
    void ReductionFactorTrackBarChange();
    void sedReductionFactorChange();
    void coBoxFFTSizeChange();
    void ApplyFFTSize();   // the size the combo box and the sample rate give, into the engine
    void cbNoChangeLoFrequencyClick();
    void cbInterpolateLoFrequencyClick();
    void cbExtractNoiseClick();
    void sedProfileLoFrequencyChange();
    void sedProfileHiFrequencyChange();
    void BtnApplyAllClick();
    void WaitForApply();
    void ShowRangeTooShort();

    TFFTNoiseFilterEngine engine;
    TTxtRscAdapter* Texts;
    QString AutoText;
};
