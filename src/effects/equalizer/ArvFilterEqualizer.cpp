#include "effects/equalizer/ArvFilterEqualizer.h"

#include "controls/TxtRscAdapter.h"
#include "effects/equalizer/ArvEqualizer.h"
#include "effects/equalizer/EqualizerFilterRun.h"
#include "effects/equalizer/EqualizerPresets.h"

#include <vector>

TEqualizerFilter::TEqualizerFilter(QWidget* aOwner) : TFilterForm(aOwner)
{
    setObjectName("EqualizerFilter");
    setWindowTitle("#Caption");
    const auto* texts = new TTxtRscAdapter(this, EqualizerTextsFile);
    processingText = texts->Text("Processing").toStdString();
    LoadProfile();
}

std::string TEqualizerFilter::GetSectionName() const { return EqualizerSection; }

void TEqualizerFilter::LoadSettings(const TCustomIniReader&, const std::string& aSection)
{
    const std::string section = EqualizerSection;
    // Only "Equalizer." begins a preset's section: "Equalizer10.x" belongs to another equalizer.
    presetName = aSection.size() > section.size() + 1 && aSection.compare(0, section.size(), section) == 0 &&
                         aSection[section.size()] == '.'
                     ? aSection.substr(section.size() + 1)
                     : std::string();
}

std::vector<std::string> TEqualizerFilter::GetProfileNames(bool aWithPresets) const
{
    std::vector<std::string> names = TFilterForm::GetProfileNames(false);
    if (aWithPresets) {
        std::vector<std::string> builtIn;
        for (const std::string& name : EqualizerBuiltInNames())
            builtIn.push_back(FramedEqualizerPresetName(name));
        names.insert(names.begin(), builtIn.begin(), builtIn.end());
    }
    return names;
}

int32_t TEqualizerFilter::GetSampleDelay() const
{
    return EqualizerFilterEngine(presetName, SampleRate(), Stereo(), Channels()).GetSampleDelay();
}

bool TEqualizerFilter::Configure()
{
    // The equalizer is modal over the filter: the filter takes no input meanwhile.
    TEqualizerForm equalizer(this);
    equalizer.SetStereo(Stereo());
    equalizer.SetSampleRate(SampleRate());
    equalizer.SetPresetName(GetProfileName());
    if (equalizer.exec() == QDialog::Accepted) {
        SetProfileName(equalizer.GetPresetName());
        presetName = equalizer.GetPresetName();
    }
    SetProgress(0);
    return true;
}

bool TEqualizerFilter::Execute() { return ExecuteRun(OverDocument(Work(), Job.DocumentLength)); }

TFilterEngine TEqualizerFilter::MakeEngine() const { return WholeDocument(Work()); }

TDocumentWork TEqualizerFilter::Work() const
{
    return EqualizerFilterWork(presetName, SampleRate(), Stereo(), processingText);
}
