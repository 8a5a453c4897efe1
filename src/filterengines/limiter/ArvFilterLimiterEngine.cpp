#include "filterengines/limiter/ArvFilterLimiterEngine.h"

#include "platform/IniFile.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int64_t LimiterProgressInterval = 256;
constexpr double KneeStep = 0.00001;

// The knee's slope at the limit for a knee parameter Q, by a step of KneeStep beyond it.
double SlopeAtLimit(double q, double aSaturation, double aHeadroom)
{
    const double scale = -1 / std::log10(q);
    return (std::log10(q + (1 - q) * KneeStep / aHeadroom) * scale * aSaturation -
            std::log10(q) * scale * aSaturation) /
           KneeStep;
}

}   // namespace

TLimiterSettings ReadLimiterSettings(const TCustomIniReader& aIni, const std::string& aSection)
{
    const TLimiterSettings d;
    TLimiterSettings s;
    s.Saturation = std::clamp(aIni.ReadInteger(aSection, "Saturation", d.Saturation), 0, 25);
    s.Limit = std::clamp(aIni.ReadInteger(aSection, "Limit", d.Limit), 2, 100 - s.Saturation);
    return s;
}

void WriteLimiterSettings(TCustomIniFile& aIni, const std::string& aSection, const TLimiterSettings& aSettings)
{
    aIni.WriteInteger(aSection, "Limit", aSettings.Limit);
    aIni.WriteInteger(aSection, "Saturation", aSettings.Saturation);
}

void TLimiterCurve::Design(const TLimiterSettings& aSettings)
{
    // The limit leaves room for the saturation, as the controls keep it: otherwise the knee
    // would have to rise faster than the signal.
    const int saturation = std::clamp(aSettings.Saturation, 0, 100);
    limitLevel = std::clamp(aSettings.Limit, 0, 100 - saturation) / 100.0;
    saturationLevel = saturation / 100.0;
    headroom = 1 - limitLevel;
    ceilingLevel = limitLevel + saturationLevel;
    // Without saturation, or without room above the limit, no knee has a slope of 1 at the
    // limit: the limit is a hard one.
    hardLimit = saturationLevel <= 0 || headroom <= 0;
    if (hardLimit) {
        ceilingLevel = limitLevel;
        kneeStart = 1;
        kneeScale = kneeOffset = 0;
        return;
    }
    // The first Q, stepping down from 1, at which the knee's slope at the limit reaches 1. The
    // steps are counted, so the search ends above 0 whatever the values.
    const int64_t steps = std::llrint(1 / KneeStep) - 1;
    double q = 1 - KneeStep;
    for (int64_t n = 1; n <= steps; ++n) {
        q = 1 - double(n) * KneeStep;
        if (SlopeAtLimit(q, saturationLevel, headroom) >= 1)
            break;
    }
    kneeStart = q;
    kneeScale = -1 / std::log10(q);
    kneeOffset = std::log10(q) * kneeScale * saturationLevel;
}

float TLimiterCurve::LimitSample(float x) const
{
    const double a = std::fabs(double(x));
    if (a <= limitLevel)
        return x;
    const double sign = x >= 0 ? 1.0 : -1.0;
    if (hardLimit)
        return float(sign * limitLevel);
    const double knee =
        std::log10(kneeStart + (1 - kneeStart) * (a - limitLevel) / headroom) * kneeScale * saturationLevel -
        kneeOffset + limitLevel;
    return float(sign * knee);
}

void TLimiterEngine::SetSettings(const TLimiterSettings& aValue)
{
    settings = aValue;
    curve.Design(aValue);
}

TTaskResult TLimiterEngine::Run(TFilterRun& aRun)
{
    const TChannelChoice channels = aRun.Channels();
    aRun.ProcessFrames(processingText, LimiterProgressInterval, [&](TStereoSample& aFrame) {
        if (channels.Processes(0))
            aFrame.Left = curve.LimitSample(aFrame.Left);
        if (channels.Processes(1))
            aFrame.Right = curve.LimitSample(aFrame.Right);
    });
    return aRun.Result();
}

void TLimiterEngine::ProcessBlock(std::span<TStereoSample> aFrames, bool aStereo) const
{
    for (TStereoSample& f : aFrames) {
        f.Left = curve.LimitSample(f.Left);
        f.Right = aStereo ? curve.LimitSample(f.Right) : f.Left;
    }
}

void TLimiterEngine::ProcessMonoBlock(std::span<float> aSamples) const
{
    for (float& x : aSamples)
        x = curve.LimitSample(x);
}
