#pragma once
// The filter that runs an effect over a range: the settings live in the effect's own window
// under the same section, so the filter only remembers which profile is chosen, shows the
// effect's window as its settings dialog and drives a fresh engine of the effect over the
// frames in blocks of 1,024, with or without the window. The effect needs both channels of a
// stereo document.
#include "effects/effectfilter/EffectFilterEngine.h"
#include "filters/base/ArvFilterForm.h"

#include <memory>
#include <string>

class TEffectProcessorForm;

// The profile a filter section names for the effect whose section is EffectSection:
// "Reverb.Hall" gives "Hall"; "Reverb" and another effect's section give none.
std::string EffectProfileOfSection(const std::string& aEffectSection, const std::string& aSection);

class TArvEffectFilterForm : public TFilterForm {
    Q_OBJECT
public:
    // Takes the profile from the section's name ("Reverb.Hall" gives "Hall", "Reverb" none);
    // the effect reads its own settings.
    void LoadSettings(const TCustomIniReader& aIni, const std::string& aSection) override;
    void SaveSettings(TCustomIniFile& aIni, const std::string& aSection) override {}
    std::string GetSectionName() const override { return section; }
    // Shows the effect's window modally; OK takes its profile. Always true.
    bool Configure() override;
    // False when refused (a channel deselected in stereo), cancelled or failed.
    bool Execute() override;
    TFilterEngine MakeEngine() const override;

    // The profile whose settings a run gives the effect; empty for the current settings.
    const std::string& EffectProfile() const { return effectProfile; }
    const QString& ProcessingText() const { return processingText; }

protected:
    TArvEffectFilterForm(QWidget* aOwner, const char* aObjectName, const char* aCaptionKey, std::string aSection,
                         const char* aTxrFile, bool aStaysOnTop, TEffectEngineMaker aMakeEffectEngine);
    // The effect's window, owned by this form, for Configure.
    virtual std::unique_ptr<TEffectProcessorForm> MakeEffectWindow() = 0;

private:
    TEffectEngineMaker makeEffectEngine;
    std::string section;
    bool staysOnTop;
    std::string effectProfile;
    QString processingText;
};
