#include "effects/multiband/ArvFilterMultiBandDynamic.h"

#include "controls/TxtRscAdapter.h"
#include "effects/dynamics/ArvFilterDynamicRun.h"
#include "effects/effectfilter/ArvEffectFilterForm.h"
#include "effects/effectfilter/EffectSettingsSnapshot.h"
#include "effects/multiband/MultiBandDynamicCompressorDialog.h"
#include "filters/base/ArvFilterCfgManagerProfiles.h"
#include "foundation/ArvCfg.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// The progress is looked at every this many frames.
constexpr int64_t MultiBandRunBlock = 4096;

}   // namespace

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
    // The run knows the dialog's presets, so a preset chosen as the profile applies as it does there.
    TMultiBandPresetNames presets = MultiBandPresetNames();
    TFilterCfgProfiles profiles;
    profiles.FileName = ConfigFileName();
    profiles.Section = MultiBandSection;
    for (const std::string& name : presets)
        if (!name.empty())
            profiles.AddPreset(name);
    const TEffectSettingsSnapshot settings(profiles, effectProfile);
    return [presets = std::move(presets), settings, stereo = Stereo(), rate = SampleRate(),
            text = processingText](TFilterRun& aRun, int64_t aDocumentLength) {
        TMultiBandDynamicCompressor engine;
        engine.SetStereo(stereo);
        engine.SetSampleRate(rate);
        engine.ResetRealTime();
        settings.Read([&](const TCustomIniReader& aIni, const std::string& aSection) {
            ReadMultiBandProfile(engine, aIni, aSection, presets, false);
        });
        return RunDelayedEffect(
            aRun, engine.GetSampleDelay(), MultiBandRunBlock,
            [&engine](std::span<TStereoSample> aFrames) { engine.ProcessBlock(aFrames); }, aDocumentLength, text);
    };
}
