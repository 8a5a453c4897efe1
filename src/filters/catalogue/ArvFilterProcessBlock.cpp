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

// The live face of a filter that may run live, or none.
TLiveEffect* LiveFace(TFilterForm* aForm)
{
    if (const auto* plugin = dynamic_cast<TPluginFilterForm*>(aForm); plugin && !plugin->IsRealTime())
        return nullptr;
    return dynamic_cast<TLiveEffect*>(aForm);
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
    TLiveEffect* live = LiveFace(aForm);
    if (!live)
        return false;
    if (!aStart) {
        live->EndRealTime();
        return true;
    }
    live->ResetRealTime();
    aLatency = live->GetSampleDelay();
    return live->LiveFailure().empty();
}

bool BeginRealTimeFilter(TFilterForm* aForm, int32_t& aLatency) { return StartRealTimeFilter(aForm, true, aLatency); }

bool EndRealTimeFilter(TFilterForm* aForm)
{
    int32_t latency = 0;
    return StartRealTimeFilter(aForm, false, latency);
}

bool ProcessRealTimeFilterBlock(TFilterForm* aForm, std::span<TStereoSample> aFrames)
{
    TLiveEffect* live = LiveFace(aForm);
    if (!live)
        return false;
    live->ProcessBlock(aFrames);
    return live->LiveFailure().empty();
}

std::string RealTimeFilterFailure(TFilterForm* aForm)
{
    if (!aForm)
        return "no filter";
    const TLiveEffect* live = LiveFace(aForm);
    if (!live)
        return "the filter cannot run live";
    const std::string why = live->LiveFailure();
    if (const auto* plugin = dynamic_cast<TPluginFilterForm*>(aForm); plugin && !why.empty())
        return plugin->GetName() + ": " + why;
    return why;
}

bool TRealTimeFilterRun::Add(TFilterForm* aForm, std::string& aWhy)
{
    int32_t delay = 0;
    if (!BeginRealTimeFilter(aForm, delay)) {
        aWhy = RealTimeFilterFailure(aForm);
        return false;
    }
    forms.emplace_back(aForm);
    latency += delay;
    return true;
}

void TRealTimeFilterRun::End()
{
    for (const QPointer<TFilterForm>& form : forms)
        if (form)
            EndRealTimeFilter(form);
    forms.clear();
    latency = 0;
}

bool TRealTimeFilterRun::Process(std::span<TStereoSample> aFrames, std::string& aWhy) const
{
    for (const QPointer<TFilterForm>& form : forms) {
        if (form && !ProcessRealTimeFilterBlock(form, aFrames)) {
            aWhy = RealTimeFilterFailure(form);
            return false;
        }
    }
    return true;
}
