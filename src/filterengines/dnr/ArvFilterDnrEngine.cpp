/*
 * Runs the time-domain noise reduction over a range with one filter object per channel, and loads
 * or stores its settings. Run pushes rate and settings into both filters, resets their smoothers
 * and then filters frame by frame, leaving a channel that is not chosen untouched. The filters are
 * members, so their envelopes outlive a run.
 */
#include "filterengines/dnr/ArvFilterDnrEngine.h"

#include "platform/IniFile.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int64_t DnrProgressInterval = 4096;

}   // namespace

TDNRSettings ReadDNRSettings(const TCustomIniReader& aIni, const std::string& aSection)
{
    const TDNRSettings d;
    TDNRSettings s;
    // Every value is kept within its control's range: a degree below 1 would divide by zero in
    // the smoother, and the window could not show the rest.
    s.Degree = std::clamp(aIni.ReadInteger(aSection, "Filtergrad", d.Degree), 1, 20);
    int t = aIni.ReadInteger(aSection, "TriggerLevel", int(std::lrint(d.TriggerLevel * 1000)));
    // Tested before the clamp, which would otherwise turn 1000 into 500: 1000 becomes 50 and so
    // 0.05, while 700 is clamped to 500 and so 0.5.
    if (t >= 1000)
        t = 50;
    t = std::clamp(t, 1, 500);
    s.TriggerLevel = t / 1000.0;
    s.AttackTime = std::clamp(aIni.ReadInteger(aSection, "AttackTime", d.AttackTime), 0, 50);
    s.DecayTime = std::clamp(aIni.ReadInteger(aSection, "DecayTime", d.DecayTime), 10, 1000);
    return s;
}

void WriteDNRSettings(TCustomIniFile& aIni, const std::string& aSection, const TDNRSettings& aSettings)
{
    aIni.WriteInteger(aSection, "Filtergrad", aSettings.Degree);
    aIni.WriteInteger(aSection, "TriggerLevel", int(std::lrint(aSettings.TriggerLevel * 1000)));
    aIni.WriteInteger(aSection, "AttackTime", aSettings.AttackTime);
    aIni.WriteInteger(aSection, "DecayTime", aSettings.DecayTime);
}

void TDNRFilterEngine::SetSettings(const TDNRSettings& aValue) { settings = aValue; }

void TDNRFilterEngine::Apply()
{
    for (TWavDNRFilter& f : filters) {
        f.SetRate(sampleRate);
        // Settings given through SetSettings need not have passed the reader's clamp, so the lower
        // bound is applied here too.
        f.SetDegree(std::max(settings.Degree, 1));
        f.SetTriggerLevel(settings.TriggerLevel);
        f.SetAttack(settings.AttackTime);
        f.SetDecay(settings.DecayTime);
    }
}

TTaskResult TDNRFilterEngine::Run(TFilterRun& aRun)
{
    Apply();
    // The setters reset a filter at most when a value differs, so a second run with unchanged
    // settings needs this explicit reset.
    for (TWavDNRFilter& f : filters)
        f.Reset();
    const TChannelChoice channels = aRun.Channels();
    aRun.ProcessFrames(processingText, DnrProgressInterval, [&](TStereoSample& aFrame) {
        if (channels.Processes(0))
            aFrame.Left = filters[0].Process(aFrame.Left);
        if (channels.Processes(1))
            aFrame.Right = filters[1].Process(aFrame.Right);
    });
    return aRun.Result();
}
