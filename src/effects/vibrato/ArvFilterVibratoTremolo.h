#pragma once
// The vibrato and tremolo window: the filter over a range, and the live window of the rack and
// the recorder's slots, which it places and shows itself and which edits the effect running live
// (TVibratoTremoloLiveEngine). TVibratoTremolo does the work; the window's own one only tells
// the filter's delay for the settings shown.
#include "effects/vibrato/VibratoTremolo.h"
#include "effects/EffectPanelForm.h"
#include "filterengines/base/FilterDocumentWork.h"
#include "filterengines/base/SettingsLiveEngine.h"

#include <QString>

class QCheckBox;
class TVclxSpinEdit;
class TVclxSpinEditDouble;

class TVibratoTremoloFilterForm final : public TEffectPanelForm, public TLiveSettingsEditor<TVibratoTremoloSettings> {
    Q_OBJECT
public:
    explicit TVibratoTremoloFilterForm(QWidget* aOwner = nullptr);

    void LoadSettings(const TCustomIniReader& aIni, const std::string& aSection) override;
    void SaveSettings(TCustomIniFile& aIni, const std::string& aSection) override;
    std::string GetSectionName() const override { return "VibratoTremoloFilter"; }
    void SetSampleRate(int32_t aValue) override;
    int32_t GetSampleDelay() const override { return engine.GetSampleDelay(); }
    bool Execute() override;
    TFilterEngine MakeEngine() const override;

    void ShowRealTimeAt(int aLeft, int aTop) override;

    const TVibratoTremolo& Engine() const { return engine; }
    // What the edits say, as the settings file keeps it.
    TVibratoTremoloSettings SettingsFromControls() const;

    // Components, named as in the layout.
    QWidget* CfgPanel;
    QCheckBox* cbVibrato;
    TVclxSpinEditDouble* sedVibratoDepth;
    TVclxSpinEditDouble* sedVibratoFrequency;
    QCheckBox* cbTremolo;
    TVclxSpinEdit* sedTremoloDepth;
    TVclxSpinEditDouble* sedTremoloFrequency;
    TVclxButton* BtnCfgOk;
    TVclxButton* BtnCfgCancel;
    TVclxButton* BtnCfgDefault;
    TVclxButton* BtnMinimize;

protected:
    void ShowLiveSettings(const TVibratoTremoloSettings& aSettings) override;

private:
    // The controls show the working settings.
    void ShowWorking();
    void UpdateEnabled();
    void Setup();
    // The run as the settings stand now.
    TDocumentWork Work() const;

    TVibratoTremolo engine;
    TVibratoTremoloSettings working;
    QString processingText;
};
