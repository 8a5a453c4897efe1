#pragma once
// The de-esser and de-hiss window: the filter over a range, and the live window of the rack,
// which it places and shows itself with two meters of the detection. It edits the de-esser that
// runs live (TDeEsserLiveEngine): every change of a control goes to it, and the meters show the
// levels it leaves. TDeEsserFilterEngine does the work; the window's own one only tells the
// filter's delay for the settings shown.
#include "effects/EffectPanelForm.h"
#include "effects/deesser/ArvFilterDeEsserEngine.h"
#include "effects/deesser/DeEsserLiveEngine.h"
#include "filterengines/base/FilterDocumentWork.h"
#include "filterengines/base/SettingsLiveEngine.h"

#include <QString>

#include <memory>

class QCheckBox;
class QLabel;
class QTimer;
class TVclxAudioLevelPanel;
class TVclxHTrackBar;

class TDeEsserFilterForm final : public TEffectPanelForm, public TLiveSettingsEditor<TDeEsserLiveSettings> {
    Q_OBJECT
public:
    explicit TDeEsserFilterForm(QWidget* aOwner = nullptr);

    void LoadSettings(const TCustomIniReader& aIni, const std::string& aSection) override;
    void SaveSettings(TCustomIniFile& aIni, const std::string& aSection) override;
    std::string GetSectionName() const override { return "DeHissFilter"; }
    void SetSampleRate(int32_t aValue) override;
    int32_t GetSampleDelay() const override { return filterEngine.Engine().SampleDelay(); }
    bool Execute() override;
    TFilterEngine MakeEngine() const override;

    void ShowRealTimeAt(int aLeft, int aTop) override;

    const TDeEsserFilterEngine& FilterEngine() const { return filterEngine; }
    // What the controls say, as the settings file keeps it.
    TDeEsserSettings SettingsFromControls() const;
    // From now on the meters show the levels Meter holds, which the live engine writes.
    void ShowMeterOf(std::shared_ptr<const TDeEsserMeter> aMeter);
    // The meters take the levels last measured; a timer calls it while the window shows meters.
    void UpdateMeter();

    // Components, named as in the layout.
    QWidget* CfgPanel;
    TVclxHTrackBar* CutFrequencyTrackBar;
    QLabel* CutFrequencyLabel;
    TVclxHTrackBar* FilterOrderTrackBar;
    QLabel* FilterOrderLabel;
    TVclxHTrackBar* DepthTrackBar;
    QLabel* DepthLabel;
    QLabel* GainCaption;
    TVclxHTrackBar* GainTrackBar;
    QLabel* GainLabel;
    QLabel* OffsetCaption;
    TVclxHTrackBar* OffsetTrackBar;
    QLabel* OffsetLabel;
    TVclxHTrackBar* SoftTrackBar;
    QLabel* SoftLabel;
    QCheckBox* cbAutoGain;
    QCheckBox* cbAutoOffset;
    QCheckBox* cbExtractNoise;
    QCheckBox* cbBypass;
    TVclxAudioLevelPanel* LevelL;
    TVclxAudioLevelPanel* LevelR;
    TVclxButton* CfgBtnOk;
    TVclxButton* CfgBtnCancel;
    TVclxButton* BtnCfgDefault;
    TVclxButton* BtnMinimize;

protected:
    void showEvent(QShowEvent* aEvent) override;
    void ShowLiveSettings(const TDeEsserLiveSettings& aSettings) override;

private:
    // A control changed: the profile name is forgotten, then labels, visibility and engines follow.
    void ControlChanged();
    void ShowSettings(const TDeEsserSettings& aSettings);
    // Labels, visibility and the window's own engine follow the controls.
    void UpdateFromControls();
    // The live engine takes what the controls say.
    void PostControls();
    // The run as the controls stand now.
    TDocumentWork Work() const;

    TDeEsserFilterEngine filterEngine;
    std::shared_ptr<const TDeEsserMeter> meter;
    QTimer* meterTimer = nullptr;
    QString processingText;
};
