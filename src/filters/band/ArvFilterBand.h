#pragma once
// The band filter windows: band-pass, and the low-pass, high-pass and band-stop that differ
// from it only in their corners, section and caption. The settings panel sets the corners and
// the slope; the picture shows the response on a logarithmic frequency axis.
#include "filterengines/band/ArvFilterBandEngine.h"
#include "filters/base/ArvFilterForm.h"
#include "filters/base/ArvFilterFormPanels.h"

class QLabel;
class TTxtRscAdapter;
class TVclxSpinEdit;
class TVclxSpinEditDouble;

class TBandpassFilter : public TFilterForm {
    Q_OBJECT
public:
    explicit TBandpassFilter(QWidget* aOwner);

    void LoadSettings(const TCustomIniReader& aIni, const std::string& aSection) override;
    void SaveSettings(TCustomIniFile& aIni, const std::string& aSection) override;
    std::string GetSectionName() const override { return sectionName; }
    void SetSampleRate(int32_t aValue) override;
    int32_t GetSampleDelay() const override;
    bool Configure() override;
    bool Execute() override;
    TFilterEngine MakeEngine() const override;

    const TBandFilterSettings& Settings() const { return settings; }
    const TBandResponse& Response() const { return response; }
    const TBandFilterShape& Shape() const { return shape; }

    // Components, named as in the layout.
    QWidget* CfgPanel;
    QLabel* LoPromptLabel;
    TVclxSpinEditDouble* sedFilterFrequencyLo;
    QLabel* LoUnitLabel;
    QLabel* HiPromptLabel;
    TVclxSpinEditDouble* sedFilterFrequencyHi;
    QLabel* HiUnitLabel;
    TVclxSpinEdit* sedFiltergrad;
    TCfgPanelFoot Foot;   // UserProfilePanel, BtnCfgDefault, BtnCfgOk, BtnCfgCancel

protected:
    TBandpassFilter(QWidget* aOwner, const char* aName, const char* aCaption, std::string aSection,
                    TBandFilterShape aShape);
    void InfoPaintBoxPaint() override;

private:
    void BuildCfgPanel();
    void ApplyKind();
    void BuildResponse();
    void sedFilterFrequencyLoChange();
    void sedFilterFrequencyHiChange();
    void sedFiltergradChange();

    std::string sectionName;
    TBandFilterShape shape;
    TBandFilterSettings settings;
    bool settingsLoaded = false;
    TBandResponse response{};
    TTxtRscAdapter* Texts;
    QString ProcessingText;
};

class TLopassFilter final : public TBandpassFilter {
    Q_OBJECT
public:
    explicit TLopassFilter(QWidget* aOwner);
};

class THipassFilter final : public TBandpassFilter {
    Q_OBJECT
public:
    explicit THipassFilter(QWidget* aOwner);
};

class TBandstopFilter final : public TBandpassFilter {
    Q_OBJECT
public:
    explicit TBandstopFilter(QWidget* aOwner);
};
