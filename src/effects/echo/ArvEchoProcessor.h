#pragma once
// The echo's window: two lines with delay, feedback and left and right levels, the way the
// lines are fed and the -6 dB master. It edits the echo that runs live in the effects rack and
// the recorder's slots and is the settings dialog of the echo filter; TEchoProcessor does the
// work.
#include "effects/echo/EchoProcessor.h"
#include "effects/effectfilter/EffectProcessorForm.h"
#include "filterengines/base/SettingsLiveEngine.h"

#include <array>

class QCheckBox;
class QLabel;
class QRadioButton;

class TEchoProcessorForm final : public TEffectProcessorForm, public TLiveSettingsEditor<TEchoSettings> {
    Q_OBJECT
public:
    explicit TEchoProcessorForm(QWidget* aOwner = nullptr);

    const TEchoProcessor& Processor() const { return static_cast<const TEchoProcessor&>(Engine()); }

    // Components, named as in the layout; index 0 is line 1.
    std::array<TVclxHTrackBar*, 2> DelayTrackBar;
    std::array<TVclxHTrackBar*, 2> FeedbackTrackBar;
    std::array<TVclxHTrackBar*, 2> LVolumeTrackBar;
    std::array<TVclxHTrackBar*, 2> RVolumeTrackBar;
    QRadioButton* rbNormal;
    QRadioButton* rbLink;
    QRadioButton* rbStereo;
    QCheckBox* cbVolume;

protected:
    void LoadSettings(const TCustomIniReader& aIni, const std::string& aSection) override;
    void SaveSettings(TCustomIniFile& aIni, const std::string& aSection) const override;
    void ShowLiveSettings(const TEchoSettings& aSettings) override;

private:
    // Shared by both lines and channels: the bar's name tells which it is.
    void DelayTrackBarChange(const TVclxHTrackBar& aSender);
    void FeedbackTrackBarChange(const TVclxHTrackBar& aSender);
    void VolumeTrackBarChange(const TVclxHTrackBar& aSender);
    // Shows the bar's value in Panel and its line, and stores it in Field of that line.
    void LineValueChange(const TVclxHTrackBar& aSender, const char* aPanel, const char* aUnit,
                         int TEchoLineSettings::*aField);
    void ModeClick();
    void cbVolumeClick();
    // The value panel of a bar, by name.
    void ShowValue(const QString& aPanel, int aValue, const char* aUnit);
    void Apply(const TEchoSettings& aSettings);
    // The window's engine and the live one take Settings.
    void Take(const TEchoSettings& aSettings);
    TEchoSettings Settings() const { return Processor().Settings(); }
};
