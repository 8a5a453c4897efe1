#include "effects/multiband/ArvFilterMultiBandDynamic.h"

#include "controls/TxtRscAdapter.h"
#include "effects/effectfilter/ArvEffectFilterForm.h"
#include "effects/multiband/MultiBandDynamicCompressorDialog.h"
#include "effects/multiband/MultiBandFilterRun.h"
#include "filterengines/base/ArvFilterCfgManagerProfiles.h"
#include "foundation/ArvCfg.h"

#include <QGuiApplication>
#include <QScreen>

TArvMultiBandDynamicFilterForm::TArvMultiBandDynamicFilterForm(QWidget* aOwner) : TFilterForm(aOwner)
{
    setObjectName(QStringLiteral("MultiBandDynamicFilterForm"));
    setWindowTitle(QStringLiteral("#MultiBandDynamicFilter"));
    const auto* texts = new TTxtRscAdapter(this, "arvfiltermultibanddynamic.txr");
    processingText = texts->GetText("Processing");
    TMultiBandDynamicCompressorForm::RegisterPresets(CfgManager());
    LoadProfile();
}

std::string TArvMultiBandDynamicFilterForm::GetSectionName() const { return MultiBandSection; }

void TArvMultiBandDynamicFilterForm::LoadSettings(const TCustomIniReader&, const std::string& aSection)
{
    effectProfile = EffectProfileOfSection(MultiBandSection, aSection);
}

bool TArvMultiBandDynamicFilterForm::Configure()
{
    bool ok = false;
    setEnabled(false);
    {
        TMultiBandDynamicCompressorForm dialog(this);
        dialog.SetStereo(Stereo());
        dialog.SetSampleRate(SampleRate());
        dialog.adjustSize();
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            dialog.move(screen->availableGeometry().center() - dialog.rect().center());
        ok = dialog.Execute(GetProfileName());
        if (ok) {
            SetProfileName(TrimProfileName(dialog.GetProfileName()));
            // The dialog saved its settings under that profile: the next run takes them.
            effectProfile = GetProfileName();
        }
    }
    ReportProgress({}, 0);
    setEnabled(true);
    return ok;
}

bool TArvMultiBandDynamicFilterForm::Execute() { return ExecuteRun(OverDocument(Work(), Job.DocumentLength)); }

TFilterEngine TArvMultiBandDynamicFilterForm::MakeEngine() const { return WholeDocument(Work()); }

TDocumentWork TArvMultiBandDynamicFilterForm::Work() const
{
    return MultiBandFilterWork(effectProfile, SampleRate(), Stereo(), processingText);
}
