/*
 * Runs the ten-band equalizer as an offline filter over a document. LoadSettings reduces the
 * chosen profile to a preset name, and Work combines that name with the sample rate, channel
 * layout and progress text into the job that both Execute and MakeEngine use. Configure lets the
 * user choose or edit the preset in a modal TEqualizer10Form.
 */
#include "effects/equalizer10/ArvFilterEqualizer10.h"

#include "controls/TxtRscAdapter.h"
#include "effects/equalizer10/ArvEqualizer10.h"
#include "effects/equalizer10/Equalizer10FilterRun.h"
#include "effects/equalizer10/Equalizer10Presets.h"
#include "filters/base/ArvFilterCfgManager.h"
#include "filterengines/base/ArvFilterCfgManagerProfiles.h"

#include <limits>

TEqualizerFilter10::TEqualizerFilter10(QWidget* aOwner) : TFilterForm(aOwner)
{
    setObjectName(QStringLiteral("EqualizerFilter10Form"));
    setWindowTitle(QStringLiteral("#Caption"));
    auto* texts = new TTxtRscAdapter(this, "arvequalizer10.txr");
    TranslateComponent(*texts, this, true);
    processingText = texts->GetText("Processing");
    LoadProfile();
}

std::string TEqualizerFilter10::GetSectionName() const { return TEqualizer10Presets::Section; }

// Keeps just the preset's name: what follows the section name and one separator character. A
// section no longer than the base name gives an empty name, as for the current settings, and the
// size check also keeps substr within the string.
void TEqualizerFilter10::LoadSettings(const TCustomIniReader&, const std::string& aSection)
{
    const std::string section = GetSectionName();
    presetName = aSection.size() > section.size() && SameProfileName(aSection.substr(0, section.size()), section)
                     ? aSection.substr(section.size() + 1)
                     : std::string();
}

int32_t TEqualizerFilter10::GetSampleDelay() const { return 2 * TEqualizer10Engine::BlockSize; }

// Built-ins come first, in the form PresetCaption gives them, then the user's own profiles.
std::vector<std::string> TEqualizerFilter10::GetProfileNames(bool) const
{
    std::vector<std::string> names;
    for (const std::string& name : Equalizer10BuiltInNames(TTxtRscAdapter(nullptr, "arvequalizer10.txr")))
        names.push_back(PresetCaption(name));
    const std::vector<std::string> user = CfgManager().Profiles().ProfileNames();
    names.insert(names.end(), user.begin(), user.end());
    return names;
}

// The preset name must be set before exec(), because the dialog's deferred start-up loads it.
// After OK the profile is loaded again so that presetName follows the choice; Cancel leaves it
// alone.
bool TEqualizerFilter10::Configure()
{
    setEnabled(false);
    TEqualizer10Form form(this);
    form.SetStereo(Stereo());
    form.SetSampleRate(SampleRate());
    form.SetPresetName(GetProfileName());
    const bool ok = form.exec() == QDialog::Accepted;
    if (ok) {
        SetProfileName(form.GetPresetName());
        LoadProfile();
    }
    SetProgress(0);
    setEnabled(true);
    return ok;
}

// A document length of 0 or less sets no end, so the run is then limited by the largest 64-bit
// value.
bool TEqualizerFilter10::Execute()
{
    // Beyond the document's end the flush reads silence, whatever the store's last block holds.
    return ExecuteRun(
        OverDocument(Work(), Job.DocumentLength > 0 ? Job.DocumentLength : std::numeric_limits<int64_t>::max()));
}

TFilterEngine TEqualizerFilter10::MakeEngine() const { return WholeDocument(Work()); }

TDocumentWork TEqualizerFilter10::Work() const
{
    return Equalizer10FilterWork(presetName, SampleRate(), Stereo(), processingText);
}
