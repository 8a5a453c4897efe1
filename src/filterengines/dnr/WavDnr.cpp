#include "filterengines/dnr/WavDnr.h"

#include <algorithm>
#include <cmath>

TWavDNRFilter::TWavDNRFilter()
{
    Setup(rate, degree, attackTime, decayTime);
    // Designed at once, so that a filter used before its trigger level is set has a threshold.
    SetTriggerLevel(triggerLevel);
}

void TWavDNRFilter::Setup(int32_t aRate, int32_t aDegree, int32_t aAttackTime, int32_t aDecayTime)
{
    rate = aRate;
    degree = aDegree;
    attackTime = aAttackTime;
    decayTime = aDecayTime;
    attackCoef = float(rate / 2000.0 * attackTime);
    decayCoef = float(rate / 2000.0 * decayTime);
    Reset();
}

void TWavDNRFilter::SetTriggerLevel(double aLevel)
{
    triggerLevel = aLevel;
    thresholdLog = float(std::log10(aLevel * 32768 + 1));
}

void TWavDNRFilter::Reset() { output = lowPass = 0; }

float TWavDNRFilter::Process(float x)
{
    lowPass = SmoothStep(float(degree), x, lowPass);
    const float h = std::log10(std::fabs(x - lowPass) * 32768 + 1);
    const float coef = h > envelope ? attackCoef : decayCoef;
    envelope = (coef * envelope + h) / (coef + 1);
    // A trigger level of zero or below: every residual reaches it, the signal passes unchanged.
    if (!(thresholdLog > 0))
        return output = x;
    const float e = std::min(envelope, thresholdLog);
    const float k = (1 - e / thresholdLog) * float(degree);
    output = SmoothStep(k, x, output);
    return output;
}
