#pragma once
// The rumble and notch filter windows: both clear MDCT bins over a range (the rumble filter the
// lowest ones, the notch filter a band around the mains frequency and its harmonics) and differ
// in their settings panel only.
#include "filters/base/ArvFilterForm.h"
#include "filters/base/ArvFilterFormPanels.h"
#include "filterengines/rumble/ArvFilterRumbleEngine.h"

class TTxtRscAdapter;
class TVclxSpinEdit;

// What both windows share: the settings panel's profile box and buttons, and the run.
class TBinClearFilterForm : public TFilterForm {
    Q_OBJECT
public:
    bool Configure() override { return ConfigureWith(CfgPanel); }
    bool Execute() override;
    TFilterEngine MakeEngine() const override;

    QWidget* CfgPanel;
    TCfgPanelFoot Foot;   // UserProfilePanel, BtnCfgDefault, BtnCfgOk, BtnCfgCancel

protected:
    TBinClearFilterForm(QWidget* aOwner, const char* aName, const char* aCaption, const char* aTxrFile);
    // Closes the panel the subclass filled with its settings rows; a changed edit marks the
    // settings as changed.
    void FinishCfgPanel();
    virtual int MdctSize() const = 0;
    virtual std::vector<TBinRange> Bins() const = 0;

    TValueRowsPanel CfgRows;
    TTxtRscAdapter* Texts = nullptr;

private:
    const char* txrFile;
};

class TRumpelFilter final : public TBinClearFilterForm {
    Q_OBJECT
public:
    explicit TRumpelFilter(QWidget* aOwner);

    void LoadSettings(const TCustomIniReader& aIni, const std::string& aSection) override;
    void SaveSettings(TCustomIniFile& aIni, const std::string& aSection) override;
    std::string GetSectionName() const override { return "RumblingFilter"; }

    TVclxSpinEdit* sedLoFrequency;

protected:
    int MdctSize() const override { return RumbleMdctSize; }
    std::vector<TBinRange> Bins() const override;
};

class TNotchFilter final : public TBinClearFilterForm {
    Q_OBJECT
public:
    explicit TNotchFilter(QWidget* aOwner);

    void LoadSettings(const TCustomIniReader& aIni, const std::string& aSection) override;
    void SaveSettings(TCustomIniFile& aIni, const std::string& aSection) override;
    std::string GetSectionName() const override { return "NotchFilter"; }
    TNotchSettings SettingsFromControls() const;

    TVclxSpinEdit* sedLoFrequency;
    TVclxSpinEdit* sedHiFrequency;
    TVclxSpinEdit* sedHarmonics;
    TVclxButton* Btn50;
    TVclxButton* Btn60;

protected:
    int MdctSize() const override { return NotchMdctSize; }
    std::vector<TBinRange> Bins() const override;

private:
    void sedFrequencyChange();
    void SetBand(int aLo, int aHi);
};
