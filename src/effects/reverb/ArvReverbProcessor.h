#pragma once
// The reverb's window: dry and reverb levels, feedback, pre-delay, the room and mono reverb. It
// edits the reverb that runs live in the effects rack and the recorder's slots and is the
// settings dialog of the reverb filter; TReverbProcessor does the work.
#include "effects/effectfilter/EffectProcessorForm.h"
#include "effects/reverb/ReverbProcessor.h"
#include "filterengines/base/SettingsLiveEngine.h"

class QCheckBox;
class QLabel;
class QRadioButton;

class TReverbProcessorForm final : public TEffectProcessorForm, public TLiveSettingsEditor<TReverbSettings> {
    Q_OBJECT
public:
    explicit TReverbProcessorForm(QWidget* aOwner = nullptr);

    const TReverbProcessor& Processor() const { return static_cast<const TReverbProcessor&>(Engine()); }
    TReverbSettings SettingsFromControls() const;

    // Components, named as in the layout.
    TVclxHTrackBar* OrgLevelTrackBar;
    QLabel* OrgLevelLabel;
    TVclxHTrackBar* ReverbLevelTrackBar;
    QLabel* ReverbLevelLabel;
    TVclxHTrackBar* FeedBackTrackBar;
    QLabel* FeedbackLabel;
    TVclxHTrackBar* DelayTimeTrackBar;
    QLabel* DelayTimeLabel;
    QRadioButton* rb1;
    QRadioButton* rb2;
    QRadioButton* rb3;
    QCheckBox* cbMonoReverb;

protected:
    void LoadSettings(const TCustomIniReader& aIni, const std::string& aSection) override;
    void SaveSettings(TCustomIniFile& aIni, const std::string& aSection) const override;
    void ShowLiveSettings(const TReverbSettings& aSettings) override;

private:
    // Any control changed: the labels and the engine follow.
    void ControlChange();
    void ShowSettings();
};
