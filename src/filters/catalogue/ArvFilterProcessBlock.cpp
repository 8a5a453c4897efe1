#include "filters/catalogue/ArvFilterProcessBlock.h"

#include "filters/catalogue/ArvFilter.h"
#include "filters/catalogue/EffectRegistry.h"
#include "filters/plugin/ArvFilterPlugin.h"

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <array>

namespace {

// The built-in effects and filters that run live in a recorder slot.
constexpr std::array<const char*, 8> RealTimeIds = {"fiStereoExpander", "fiEqu",     "fiReverb",  "fiEcho",
                                                    "fiVibratoTremolo", "fiDynamic", "fiLimiter", "fiFFTDNR"};

bool SameId(const std::string& aLeft, const char* aRight)
{
    return QString::fromStdString(aLeft).compare(QLatin1String(aRight), Qt::CaseInsensitive) == 0;
}

// A plug-in that runs offline only has the live face but refuses to use it.
bool RunsLive(const TLiveEffect* aEffect)
{
    const auto* plugin = dynamic_cast<const TPluginFilterForm*>(aEffect);
    return aEffect && (!plugin || plugin->IsRealTime());
}

// Until the window is hidden or gone, nothing else of the program takes input.
void ShowModalCentred(QWidget& aWindow)
{
    if (!aWindow.isWindow())
        aWindow.setWindowFlag(Qt::Window);
    aWindow.adjustSize();
    if (const QScreen* screen = aWindow.screen()) {
        QRect frame = aWindow.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        aWindow.move(frame.topLeft());
    }
    if (auto* dialog = qobject_cast<QDialog*>(&aWindow)) {
        dialog->exec();
        return;
    }
    const QPointer<QWidget> window(&aWindow);
    const Qt::WindowModality modality = aWindow.windowModality();
    aWindow.hide();   // a shown window takes its modality only when shown again
    aWindow.setWindowModality(Qt::ApplicationModal);
    aWindow.show();
    while (window && window->isVisible())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (window)
        window->setWindowModality(modality);
}

// The form owned from now on through its live face; none (and the form freed) without one.
std::unique_ptr<TLiveEffect> LiveFace(std::unique_ptr<TFilterForm> aForm)
{
    if (auto* live = dynamic_cast<TLiveEffect*>(aForm.get())) {
        static_cast<void>(aForm.release());
        return std::unique_ptr<TLiveEffect>(live);
    }
    return nullptr;
}

}   // namespace

std::unique_ptr<TLiveEffect> MakeLiveEffect(QWidget* aOwner, const std::string& aId)
{
    if (const TEffectMakers* effect = RegisteredEffect(aId); effect && effect->MakeLive)
        return effect->MakeLive(aOwner);
    return LiveFace(CreateFilterFormById(aOwner, aId));
}

bool CanMakeLiveEffect(const std::string& aId)
{
    if (const TEffectMakers* effect = RegisteredEffect(aId); effect && effect->MakeLive)
        return true;
    for (int i = 0; i < BuiltInFilterCount; ++i)
        if (const TFilterCatalogueEntry& entry = BuiltInFilter(i); SameId(aId, entry.Id))
            return entry.Make != nullptr;
    return false;
}

std::unique_ptr<TLiveEffect> CreateRealTimeFilter(QWidget* aOwner, const std::string& aName, int32_t aRate,
                                                  bool aStereo, std::string* aWhy)
{
    const auto id =
        std::find_if(RealTimeIds.begin(), RealTimeIds.end(), [&](const char* aId) { return SameId(aName, aId); });
    std::unique_ptr<TLiveEffect> live;
    if (id != RealTimeIds.end()) {
        live = MakeLiveEffect(aOwner, *id);
    } else {
        std::vector<std::string> paths, names;
        GetRealTimePlugins(paths, names, true);
        if (const auto found = std::find(names.begin(), names.end(), aName); found != names.end())
            live = LiveFace(CreatePluginFilterForm(aOwner, paths[size_t(found - names.begin())], aWhy));
    }
    if (!live) {
        if (aWhy && aWhy->empty())
            *aWhy = "\"" + aName + "\" is no filter of this version that runs live";
        return nullptr;
    }
    // The slot owns it: a closed window must not free it under the slot.
    if (auto* window = dynamic_cast<QWidget*>(live.get()))
        window->setAttribute(Qt::WA_DeleteOnClose, false);
    live->LoadProfile({});
    live->SetSampleRate(aRate);
    live->SetStereo(aStereo);
    return live;
}

bool ShowRealTimeFilterSetup(TLiveEffect* aEffect)
{
    if (auto* plugin = dynamic_cast<TPluginFilterForm*>(aEffect))
        plugin->ConfigRT();
    else if (auto* form = dynamic_cast<TFilterForm*>(aEffect))
        form->Configure();
    else if (auto* window = dynamic_cast<QWidget*>(aEffect))
        ShowModalCentred(*window);
    else
        return false;
    return true;
}

bool BeginRealTimeFilter(TLiveEffect* aEffect, int32_t& aLatency)
{
    aLatency = 0;
    if (!RunsLive(aEffect))
        return false;
    aEffect->ResetRealTime();
    aLatency = aEffect->GetSampleDelay();
    return aEffect->LiveFailure().empty();
}

bool EndRealTimeFilter(TLiveEffect* aEffect)
{
    if (!RunsLive(aEffect))
        return false;
    aEffect->EndRealTime();
    return true;
}

bool ProcessRealTimeFilterBlock(TLiveEffect* aEffect, std::span<TStereoSample> aFrames)
{
    if (!RunsLive(aEffect))
        return false;
    aEffect->ProcessBlock(aFrames);
    return aEffect->LiveFailure().empty();
}

std::string RealTimeFilterFailure(TLiveEffect* aEffect)
{
    if (!aEffect)
        return "no filter";
    if (!RunsLive(aEffect))
        return "the filter cannot run live";
    const std::string why = aEffect->LiveFailure();
    if (const auto* plugin = dynamic_cast<const TPluginFilterForm*>(aEffect); plugin && !why.empty())
        return plugin->GetName() + ": " + why;
    return why;
}

bool TRealTimeFilterRun::Add(TLiveEffect* aEffect, std::string& aWhy)
{
    int32_t delay = 0;
    if (!BeginRealTimeFilter(aEffect, delay)) {
        aWhy = RealTimeFilterFailure(aEffect);
        return false;
    }
    auto* window = dynamic_cast<QWidget*>(aEffect);
    effects.push_back({aEffect, window, window != nullptr});
    latency += delay;
    return true;
}

void TRealTimeFilterRun::End()
{
    for (const TEntry& entry : effects)
        if (TLiveEffect* effect = entry.Alive())
            EndRealTimeFilter(effect);
    effects.clear();
    latency = 0;
}

bool TRealTimeFilterRun::Process(std::span<TStereoSample> aFrames, std::string& aWhy) const
{
    for (const TEntry& entry : effects) {
        if (TLiveEffect* effect = entry.Alive(); effect && !ProcessRealTimeFilterBlock(effect, aFrames)) {
            aWhy = RealTimeFilterFailure(effect);
            return false;
        }
    }
    return true;
}

bool TRealTimeFilterRun::ProcessMono(std::span<float> aSamples, std::string& aWhy) const
{
    for (const TEntry& entry : effects) {
        TLiveEffect* effect = entry.Alive();
        if (!effect)
            continue;
        effect->ProcessMonoBlock(aSamples);
        if (std::string why = RealTimeFilterFailure(effect); !why.empty()) {
            aWhy = std::move(why);
            return false;
        }
    }
    return true;
}
