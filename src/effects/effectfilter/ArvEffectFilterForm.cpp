#include "effects/effectfilter/ArvEffectFilterForm.h"

#include "controls/WindowOnScreen.h"
#include "controls/TxtRscAdapter.h"
#include "effects/effectfilter/EffectProcessorForm.h"
#include "filters/base/ArvFilterCfgManager.h"
#include "filterengines/base/ArvFilterCfgManagerProfiles.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// The profile a filter section names for the effect whose section is EffectSection, letter case
// aside: "Reverb.Hall" gives "Hall"; "Reverb", "Reverb10.Hall" and another effect's section none.
std::string EffectProfileOfSection(const std::string& aEffectSection, const std::string& aSection)
{
    const size_t length = aEffectSection.size();
    return aSection.size() > length + 1 && aSection[length] == '.' &&
                   SameProfileName(std::string_view(aSection).substr(0, length), aEffectSection)
               ? aSection.substr(length + 1)
               : std::string();
}

}   // namespace

TArvEffectFilterForm::TArvEffectFilterForm(QWidget* aOwner, TEffectFilterKind aKind)
    : TFilterForm(aOwner), kind(std::move(aKind))
{
    setObjectName(QString::fromLatin1(kind.ObjectName));
    setWindowTitle(QString::fromLatin1(kind.CaptionKey));
    const auto* texts = new TTxtRscAdapter(this, kind.TxrFile);
    processingText = texts->GetText("Processing");
    // Registered as presets, a built-in loads as a profile does and heads the profile list.
    if (kind.BuiltInPresets)
        for (const std::string& name : kind.BuiltInPresets())
            if (!name.empty())
                AddPreset(name);
    LoadProfile();
}

void TArvEffectFilterForm::LoadSettings(const TCustomIniReader&, const std::string& aSection)
{
    effectProfile = EffectProfileOfSection(kind.Section, aSection);
}

int32_t TArvEffectFilterForm::GetSampleDelay() const
{
    return kind.SampleDelay ? kind.SampleDelay(effectProfile, SampleRate(), Stereo(), Channels()) : 0;
}

bool TArvEffectFilterForm::Configure()
{
    // The effect's window is modal over the filter: the filter takes no input meanwhile.
    setEnabled(false);
    const std::optional<std::string> chosen = kind.Edit(*this);
    if (chosen) {
        // The window saved its settings under that profile: the next run takes them.
        SetProfileName(*chosen);
        LoadProfile();
    }
    ReportProgress({}, 0);
    setEnabled(true);
    return chosen.has_value();
}

bool TArvEffectFilterForm::Execute()
{
    SetModified(false);
    if (kind.NeedsBothChannels && Stereo() && !(IsChannelEnabled(0) && IsChannelEnabled(1))) {
        if (!Job.Unattended)
            ShowChannelSelectionError();
        return RunRefused(TTaskResult::Failed(EffectNeedsBothChannels));
    }
    // Without a document length the document ends with the range.
    return ExecuteRun(Job.DocumentLength > 0 ? OverDocument(Work(), Job.DocumentLength) : WholeDocument(Work()));
}

TFilterEngine TArvEffectFilterForm::MakeEngine() const { return WholeDocument(Work()); }

TDocumentWork TArvEffectFilterForm::Work() const
{
    return kind.MakeWork(effectProfile, SampleRate(), Stereo(), processingText);
}

void CentreOnScreen(QWidget& aWindow)
{
    aWindow.adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        PlaceWindowOnScreen(aWindow, screen->availableGeometry().center() - aWindow.rect().center());
}

TEffectFilterKind EffectProcessorFilterKind(const char* aObjectName, const char* aCaptionKey, std::string aSection,
                                            const char* aTxrFile, TEffectEngineMaker aMakeEngine,
                                            std::unique_ptr<TEffectProcessorForm> (*aMakeWindow)(QWidget* aOwner),
                                            bool aStaysOnTop)
{
    TEffectFilterKind kind(aObjectName, aCaptionKey, aSection, aTxrFile);
    kind.MakeWork = [aMakeEngine, section = std::move(aSection)](const std::string& aProfile, int32_t aRate,
                                                                 bool aStereo, std::string aText) -> TDocumentWork {
        // The effect's delay is made up within the range: nothing past it is read.
        return [engine = EffectFilterEngine(aMakeEngine, section, aProfile, aRate, aStereo, std::move(aText))](
                   TFilterRun& aRun, int64_t) { return engine(aRun); };
    };
    kind.Edit = [aMakeWindow, aStaysOnTop](TArvEffectFilterForm& aFilter) -> std::optional<std::string> {
        const std::unique_ptr<TEffectProcessorForm> window = aMakeWindow(&aFilter);
        window->setWindowFlag(Qt::WindowStaysOnTopHint, aStaysOnTop);
        window->SetStereo(aFilter.Stereo());
        window->SetSampleRate(aFilter.SampleRate());
        window->SetProfileName(aFilter.GetProfileName());
        CentreOnScreen(*window);
        if (window->exec() != QDialog::Accepted)
            return std::nullopt;
        return window->GetProfileName();
    };
    kind.NeedsBothChannels = true;
    return kind;
}
