#include "filters/catalogue/ArvFilterProcessBlock.h"

#include "filters/base/LiveEffect.h"
#include "filters/catalogue/ArvFilter.h"
#include "filters/plugin/ArvFilterPlugin.h"

#include <QString>

#include <algorithm>
#include <array>

namespace {

// The built-in filters that run live; those this version lacks give no form.
constexpr std::array<const char*, 8> RealTimeIds = {"fiStereoExpander", "fiEqu",     "fiReverb",  "fiEcho",
                                                    "fiVibratoTremolo", "fiDynamic", "fiLimiter", "fiFFTDNR"};

// The plug-in form that may run live, or none.
TPluginFilterForm* LivePlugin(TFilterForm* aForm)
{
    auto* plugin = dynamic_cast<TPluginFilterForm*>(aForm);
    return plugin && plugin->IsRealTime() ? plugin : nullptr;
}

}   // namespace

std::unique_ptr<TFilterForm> CreateRealTimeFilter(QWidget* aOwner, const std::string& aName, int32_t aRate,
                                                  bool aStereo, std::string* aWhy)
{
    const QString name = QString::fromStdString(aName);
    const auto id = std::find_if(RealTimeIds.begin(), RealTimeIds.end(),
                                 [&](const char* aId) { return name.compare(aId, Qt::CaseInsensitive) == 0; });
    std::unique_ptr<TFilterForm> form;
    if (id != RealTimeIds.end()) {
        form = CreateFilterFormById(aOwner, *id);
    } else {
        std::vector<std::string> paths, names;
        GetRealTimePlugins(paths, names, true);
        if (const auto found = std::find(names.begin(), names.end(), aName); found != names.end())
            form = CreatePluginFilterForm(aOwner, paths[size_t(found - names.begin())], aWhy);
    }
    if (form) {
        form->SetSampleRate(aRate);
        form->SetStereo(aStereo);
    } else if (aWhy && aWhy->empty()) {
        *aWhy = "\"" + aName + "\" is no filter of this version that runs live";
    }
    return form;
}

bool ShowRealTimeFilterSetup(TFilterForm* aForm)
{
    if (!aForm)
        return false;
    if (auto* plugin = dynamic_cast<TPluginFilterForm*>(aForm))
        plugin->ConfigRT();
    else
        aForm->Configure();
    return true;
}

bool StartRealTimeFilter(TFilterForm* aForm, bool aStart, int32_t& aLatency)
{
    aLatency = 0;
    if (auto* live = dynamic_cast<TLiveEffect*>(aForm)) {
        live->ResetRealTime();
        aLatency = live->GetSampleDelay();
        return true;
    }
    TPluginFilterForm* plugin = LivePlugin(aForm);
    if (!plugin)
        return false;
    if (!aStart) {
        plugin->EndProcess();
        return true;
    }
    plugin->BeginProcess();
    aLatency = plugin->GetSampleDelay();
    return plugin->LiveFailure().empty();
}

bool BeginRealTimeFilter(TFilterForm* aForm, int32_t& aLatency) { return StartRealTimeFilter(aForm, true, aLatency); }

bool EndRealTimeFilter(TFilterForm* aForm)
{
    int32_t latency = 0;
    return StartRealTimeFilter(aForm, false, latency);
}

bool ProcessRealTimeFilterBlock(TFilterForm* aForm, std::span<TStereoSample> aFrames)
{
    if (auto* live = dynamic_cast<TLiveEffect*>(aForm)) {
        live->ProcessBlock(aFrames);
        return true;
    }
    TPluginFilterForm* plugin = LivePlugin(aForm);
    if (!plugin)
        return false;
    plugin->ProcessBlock(aFrames);
    return plugin->LiveFailure().empty();
}

std::string RealTimeFilterFailure(TFilterForm* aForm)
{
    if (!aForm)
        return "no filter";
    if (dynamic_cast<TLiveEffect*>(aForm))
        return {};
    if (const TPluginFilterForm* plugin = LivePlugin(aForm)) {
        const std::string why = plugin->LiveFailure();
        return why.empty() ? why : plugin->GetName() + ": " + why;
    }
    return "the filter cannot run live";
}
