#pragma once
// The de-esser and de-hiss window: the filter over a range, and the live effect of the rack,
// which it places and shows itself with two meters of the detection. TDeEsserFilterEngine does
// the work; the controls are the settings, and every change reaches the engine at once.
#include "effects/EffectPanelForm.h"
#include "filterengines/base/FilterDocumentWork.h"
#include "effects/deesser/ArvFilterDeEsserEngine.h"

#include <QString>

class QCheckBox;
class QLabel;
class TVclxAudioLevelPanel;
class TVclxHTrackBar;

class TDeEsserFilterForm final : public TFilterFormRunsLive<TEffectPanelForm> {
    Q_OBJECT
public:
    explicit TDeEsserFilterForm(QWidget* aOwner = nullptr);

    void LoadSettings(const TCustomIniReader& aIni, const std::string& aSection) override;
    void SaveSettings(TCustomIniFile& aIni, const std::string& aSection) override;
    std::string GetSectionName() const override { return "DeHissFilter"; }
    void SetBufferLength(int32_t aFrames) override;
    void SetStereo(bool aValue) override;
    void SetSampleRate(int32_t aValue) override;
    int32_t GetSampleDelay() const override { return filterEngine.Engine().SampleDelay(); }
    bool Execute() override;
    TFilterEngine MakeEngine() const override;

    void ResetRealTime() override { filterEngine.Reset(); }
    void ProcessBlock(std::span<TStereoSample> aFrames) override { filterEngine.ProcessBlock(aFrames); }
    void ProcessMonoBlock(std::span<float> aSamples) override { filterEngine.ProcessMonoBlock(aSamples); }
    void ShowRealTimeAt(int aLeft, int aTop) override;

    const TDeEsserFilterEngine& FilterEngine() const { return filterEngine; }
    // What the controls say, as the settings file keeps it.
    TDeEsserSettings SettingsFromControls() const;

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

private:
    // A control changed: the profile name is forgotten, then labels, visibility and engine follow.
    void ControlChanged();
    void UpdateFromControls();
    // The run as the controls stand now.
    TDocumentWork Work() const;

    TDeEsserFilterEngine filterEngine;
    QString processingText;
};
