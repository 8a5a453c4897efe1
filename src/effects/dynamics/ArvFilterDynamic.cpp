#include "effects/dynamics/ArvFilterDynamic.h"

#include "controls/TxtRscAdapter.h"
#include "effects/dynamics/ArvDynamicProcessor.h"
#include "filters/base/ArvFilterCfgManagerProfiles.h"
#include "foundation/ArvCfg.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <vector>

namespace {

constexpr int64_t BlockFrames = 1024;

// The settings of the dynamics window's profile Name (empty: those in use), read as the window
// reads them.
TDynamicSettings ReadDynamicProfile(const std::string& aName)
{
    TDynamicSettings settings;
    TFilterCfgProfiles profiles;
    profiles.FileName = ConfigFileName();
    profiles.Section = DynamicSection;
    profiles.OnLoad = [&settings](const TCustomIniReader& aIni, const std::string& aSection) {
        settings = ReadDynamicSettings(aIni, aSection, settings);
    };
    profiles.LoadProfile(aName);
    return settings;
}

}   // namespace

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

bool TArvDynamicFilterForm::Execute()
{
    TDynamicCompressor engine;
    engine.Stereo = Stereo();
    engine.SetSampleRate(SampleRate());
    engine.SetSettings(ReadDynamicProfile(effectProfile));
    engine.SetChannels(FirstChannel(), LastChannel());
    engine.ResetRealTime();
    return ExecuteRun([&](TFilterRun& aRun) {
        // The look-ahead reads past the range; what lies beyond the document is silence.
        const int64_t documentEnd = std::max(Job.DocumentLength, aRun.Range().End + 1);
        std::vector<TStereoSample> block(BlockFrames);
        aRun.ProcessDelayedBlocks(
            processingText, engine.GetSampleDelay(), BlockFrames,
            [&](int64_t aFirst, int64_t aCount) {
                for (int64_t j = 0; j < aCount; ++j)
                    block[size_t(j)] = aFirst + j < documentEnd ? aRun.ReadFrame(aFirst + j) : TStereoSample{};
                engine.ProcessBlock(std::span(block).first(size_t(aCount)));
                return true;
            },
            [&block](int64_t aIndex) { return block[size_t(aIndex)]; });
        return aRun.Result();
    });
}
