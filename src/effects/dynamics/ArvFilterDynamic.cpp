#include "effects/dynamics/ArvFilterDynamic.h"

#include "controls/TxtRscAdapter.h"
#include "effects/dynamics/ArvDynamicProcessor.h"
#include "effects/dynamics/ArvFilterDynamicRun.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

TArvDynamicFilterForm::TArvDynamicFilterForm(QWidget* aOwner) : TFilterForm(aOwner)
{
    setObjectName(QStringLiteral("DynamicFilterForm"));
    setWindowTitle(QStringLiteral("#DynamicFilter"));
    auto* texts = new TTxtRscAdapter(this, "arvfilterdynamic.txr");
    processingText = texts->GetText("Processing");
    LoadProfile();
}

std::string TArvDynamicFilterForm::GetSectionName() const { return DynamicSection; }

void TArvDynamicFilterForm::LoadSettings(const TCustomIniReader&, const std::string& aSection)
{
    const std::string section = DynamicSection;
    effectProfile = aSection.starts_with(section) ? aSection.substr(std::min(aSection.size(), section.size() + 1)) : "";
}

bool TArvDynamicFilterForm::Configure()
{
    TDynamicProcessorForm window(this);
    window.setWindowFlag(Qt::WindowStaysOnTopHint);
    window.SetStereo(Stereo());
    window.SetSampleRate(SampleRate());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.move(screen->geometry().center() - window.rect().center());
    window.exec();
    ReportProgress({}, 0);
    return true;
}

bool TArvDynamicFilterForm::Execute() { return ExecuteRun(OverDocument(Work(), Job.DocumentLength)); }

TFilterEngine TArvDynamicFilterForm::MakeEngine() const { return WholeDocument(Work()); }

TDocumentWork TArvDynamicFilterForm::Work() const
{
    return DynamicFilterWork(effectProfile, SampleRate(), Stereo(), processingText);
}
