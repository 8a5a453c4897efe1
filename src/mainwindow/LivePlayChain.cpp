#include "mainwindow/LivePlayChain.h"

#include "filters/catalogue/ArvFilterProcessBlock.h"
#include "filters/catalogue/ArvMainPlugins.h"
#include "effects/transposer/WavTransposeBase.h"
#include "filters/plugin/ArvFilterPlugin.h"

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

void TLivePlayChain::AddTransposer(TWavTransposerBaseStereo& aTransposer)
{
    aTransposer.Reset();
    transposers.push_back(&aTransposer);
    latency += aTransposer.GetSampleDelay();
}

void TLivePlayChain::TransposePlayBlock(std::span<TStereoSample> aFrames)
{
    for (TWavTransposerBaseStereo* t : transposers)
        for (TStereoSample& frame : aFrames) {
            const TStereoSample in = frame;
            t->ProcessFrame(in, frame);
        }
}

void TLivePlayChain::End()
{
    for (const QPointer<TFilterForm>& form : forms)
        if (form)
            EndRealTimeFilter(form);
    forms.clear();
    transposers.clear();
    latency = 0;
}

bool TLivePlayChain::Process(std::span<TStereoSample> aFrames, std::string& aWhy)
{
    TransposePlayBlock(aFrames);
    for (const QPointer<TFilterForm>& form : forms) {
        if (form && !ProcessRealTimeFilterBlock(form, aFrames)) {
            aWhy = RealTimeFilterFailure(form);
            return false;
        }
    }
    return true;
}
