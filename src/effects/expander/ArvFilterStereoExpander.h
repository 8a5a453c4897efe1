#pragma once
// The stereo expander's windows: the filter that runs over a range of a stereo document, and its
// live variant beside playback and recording, which edits the expander that runs live and saves
// every slider move at once. TStereoExpander does the work.
#include "effects/expander/StereoExpander.h"
#include "effects/EffectPanelForm.h"
#include "filterengines/base/SettingsLiveEngine.h"

#include <QString>

class QSlider;

class TStereoExpanderFilter : public TEffectPanelForm, public TLiveSettingsEditor<int> {
    Q_OBJECT
public:
    explicit TStereoExpanderFilter(QWidget* aOwner = nullptr);

    void LoadSettings(const TCustomIniReader& aIni, const std::string& aSection) override;
    void SaveSettings(TCustomIniFile& aIni, const std::string& aSection) override;
    std::string GetSectionName() const override { return "StereoExpanderFilter"; }
    // A mono document or a single channel is refused with a box.
    bool Execute() override;
    TFilterEngine MakeEngine() const override;

    void ShowRealTimeAt(int aLeft, int aTop) override;

    const TStereoExpander& Engine() const { return engine; }

    // Components, named as in the layout.
    QWidget* CfgPanel;
    QSlider* TrackBar;
    TVclxButton* CfgBtnOk;
    TVclxButton* CfgBtnCancel;
    TVclxButton* BtnCfgDefault;
    TVclxButton* BtnMinimize;

protected:
    void ShowLiveSettings(const int& aPosition) override;

private:
    void TrackBarChange();
    // The expander follows the slider.
    void FollowTrackBar();

    TStereoExpander engine;
    QString processingText;
    QString notStereoText, notStereoCaption;
};

// The live window of the effects rack and the recorder's slots: the settings panel alone.
class TStereoExpanderRealTime final : public TStereoExpanderFilter {
    Q_OBJECT
public:
    explicit TStereoExpanderRealTime(QWidget* aOwner = nullptr);
};
