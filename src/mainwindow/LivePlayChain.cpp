#include "mainwindow/LivePlayChain.h"

#include "effects/rack/ArvMainEffects.h"
#include "filters/catalogue/ArvFilterProcessBlock.h"
#include "filters/catalogue/ArvMainPlugins.h"
#include "filters/plugin/ArvFilterPlugin.h"

#include <cmath>

namespace {

float FiniteOrSilence(float aValue) { return std::isfinite(aValue) ? aValue : 0.0f; }

}   // namespace

bool TLivePlayChain::Begin(const TPluginListForm& aList, std::string& aWhy)
{
    End();
    for (int i = 0; i < aList.Count(); ++i) {
        TPluginFilterForm* form = aList.Form(i);
        if (!form)
            continue;
        int32_t delay = 0;
        if (!BeginRealTimeFilter(form, delay)) {
            aWhy = RealTimeFilterFailure(form);
            End();
            return false;
        }
        forms.emplace_back(form);
        latency += delay;
    }
    return true;
}

void TLivePlayChain::BeginEffects(TEffectsForm& aRack, int32_t aBufferFrames, bool aStereo)
{
    TEffectsRack& effects = aRack.Rack();
    if (effects.Closing() || !effects.HasActiveEffects())
        return;
    rack = &aRack;
    stereo = aStereo;
    effects.SetBufferLength(aBufferFrames);
    effects.ResetEffects();
    latency += effects.GetSampleDelay();
}

bool TLivePlayChain::Empty() const { return forms.empty() && !rack; }

void TLivePlayChain::End()
{
    for (const QPointer<TFilterForm>& form : forms)
        if (form)
            EndRealTimeFilter(form);
    forms.clear();
    rack = nullptr;
    latency = 0;
}

bool TLivePlayChain::Process(std::span<TStereoSample> aFrames, std::string& aWhy)
{
    for (const QPointer<TFilterForm>& form : forms) {
        if (form && !ProcessRealTimeFilterBlock(form, aFrames)) {
            aWhy = RealTimeFilterFailure(form);
            return false;
        }
    }
    if (rack)
        ProcessEffects(aFrames);
    return true;
}

void TLivePlayChain::ProcessEffects(std::span<TStereoSample> aFrames)
{
    TEffectsRack& effects = rack->Rack();
    if (stereo) {
        for (TStereoSample& frame : aFrames)
            frame = {FiniteOrSilence(frame.Left), FiniteOrSilence(frame.Right)};
        effects.ProcessBlock(aFrames);
        return;
    }
    mono.resize(aFrames.size());
    for (size_t i = 0; i < aFrames.size(); ++i)
        mono[i] = FiniteOrSilence(aFrames[i].Left);
    effects.ProcessMonoBlock(mono);
    for (size_t i = 0; i < aFrames.size(); ++i)
        aFrames[i] = {mono[i], mono[i]};
}
