#include "effects/effectfilter/ArvEffectFilterForm.h"

#include "controls/TxtRscAdapter.h"
#include "effects/effectfilter/EffectFilterEngine.h"
#include "effects/effectfilter/EffectProcessorForm.h"
#include "filterengines/base/ArvFilterCfgManagerProfiles.h"

#include <QGuiApplication>
#include <QScreen>

TArvEffectFilterForm::TArvEffectFilterForm(QWidget* aOwner, const char* aObjectName, const char* aCaptionKey,
                                           std::string aSection, const char* aTxrFile, bool aStaysOnTop,
                                           TEffectEngineMaker aMakeEffectEngine)
    : TFilterForm(aOwner), makeEffectEngine(aMakeEffectEngine), section(std::move(aSection)), staysOnTop(aStaysOnTop)
{
    setObjectName(QString::fromLatin1(aObjectName));
    setWindowTitle(QString::fromLatin1(aCaptionKey));
    const auto* texts = new TTxtRscAdapter(this, aTxrFile);
    processingText = texts->Text("Processing");
    LoadProfile();
}

std::string EffectProfileOfSection(const std::string& aEffectSection, const std::string& aSection)
{
    return aSection.size() > aEffectSection.size() && aSection.starts_with(aEffectSection)
               ? aSection.substr(aEffectSection.size() + 1)
               : std::string();
}

void TArvEffectFilterForm::LoadSettings(const TCustomIniReader&, const std::string& aSection)
{
    effectProfile = EffectProfileOfSection(section, aSection);
}

bool TArvEffectFilterForm::Configure()
{
    setEnabled(false);
    {
        const std::unique_ptr<TEffectProcessorForm> window = MakeEffectWindow();
        window->setWindowFlag(Qt::WindowStaysOnTopHint, staysOnTop);
        window->SetStereo(Stereo());
        window->SetSampleRate(SampleRate());
        window->SetProfileName(GetProfileName());
        window->adjustSize();
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            window->move(screen->availableGeometry().center() - window->rect().center());
        if (window->exec() == QDialog::Accepted) {
            SetProfileName(window->GetProfileName());
            // The window saved its settings under that profile: the next run takes them.
            effectProfile = TrimProfileName(GetProfileName());
        }
    }
    ReportProgress({}, 0);
    setEnabled(true);
    return true;
}

bool TArvEffectFilterForm::Execute()
{
    SetModified(false);
    if (Stereo() && !(IsChannelEnabled(0) && IsChannelEnabled(1))) {
        if (!Job.Unattended)
            ShowChannelSelectionError();
        return RunRefused(TTaskResult::Failed(EffectNeedsBothChannels));
    }
    return ExecuteRun(MakeEngine());
}

TFilterEngine TArvEffectFilterForm::MakeEngine() const
{
    return EffectFilterEngine(makeEffectEngine, section, effectProfile, SampleRate(), Stereo(),
                              processingText.toStdString());
}
