#include "effects/effectfilter/ArvEffectFilterForm.h"

#include "controls/TxtRscAdapter.h"
#include "effects/effectfilter/EffectEngine.h"
#include "effects/effectfilter/EffectProcessorForm.h"
#include "effects/effectfilter/EffectSettingsSnapshot.h"
#include "filters/base/ArvFilterCfgManagerProfiles.h"
#include "foundation/ArvCfg.h"

#include <QGuiApplication>
#include <QScreen>

#include <vector>

namespace {

constexpr int64_t EffectBlockFrames = 1024;
constexpr const char* BothChannelsNeeded = "the effect needs both channels";

}   // namespace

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
        return RunRefused(TTaskResult::Failed(BothChannelsNeeded));
    }
    return ExecuteRun(Work());
}

TFilterEngine TArvEffectFilterForm::MakeEngine() const
{
    return [work = Work()](TFilterRun& aRun) {
        const TChannelChoice& channels = aRun.Channels();
        if (channels.Stereo && !(channels.Enabled[0] && channels.Enabled[1]))
            return TTaskResult::Failed(BothChannelsNeeded);
        return work(aRun);
    };
}

TFilterEngine TArvEffectFilterForm::Work() const
{
    TFilterCfgProfiles profiles;
    profiles.FileName = ConfigFileName();
    profiles.Section = section;
    const TEffectSettingsSnapshot settings(profiles, effectProfile);
    return [make = makeEffectEngine, settings, stereo = Stereo(), rate = SampleRate(),
            text = processingText.toStdString()](TFilterRun& aRun) {
        const std::unique_ptr<TEffectEngine> engine = make();
        engine->SetStereo(stereo);
        engine->SetSampleRate(rate);
        engine->Reset();
        settings.Read(
            [&](const TCustomIniReader& aIni, const std::string& aName) { engine->ReadSettings(aIni, aName); });
        std::vector<TStereoSample> block(static_cast<size_t>(EffectBlockFrames));
        aRun.ProcessDelayedBlocks(
            text, 0, EffectBlockFrames,
            [&](int64_t aFirst, int64_t aCount) {
                for (int64_t j = 0; j < aCount; ++j)
                    block[size_t(j)] = aRun.ReadFrame(aFirst + j);
                engine->ProcessBlock(std::span(block.data(), size_t(aCount)));
                return true;
            },
            [&](int64_t aIndex) { return block[size_t(aIndex)]; });
        return aRun.Result();
    };
}
