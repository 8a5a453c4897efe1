#include "effects/deesser/DeEsserCompressor.h"

#include <algorithm>
#include <cmath>

namespace {

// 10^(-90 / 20): the quietest level the compressor lowers.
constexpr float Minus90Db = 3.16227766e-5f;

float Coefficient(int32_t aFrequency, int32_t aMs) { return float(aFrequency) * float(aMs) / 1000 / 3; }

int32_t Frames(int32_t aFrequency, int32_t aMs) { return int32_t(std::lrint(double(aFrequency) * aMs / 1000)); }

}   // namespace

TDeEsserCompressor::TDeEsserCompressor() { Recompute(); }

void TDeEsserCompressor::SetFrequency(int32_t aValue)
{
    frequency = std::max(aValue, 1);
    Recompute();
}

void TDeEsserCompressor::SetAttackTime(int32_t aValue)
{
    attackTime = aValue;
    Recompute();
}

void TDeEsserCompressor::SetDecayTime(int32_t aValue)
{
    decayTime = aValue;
    Recompute();
}

void TDeEsserCompressor::SetHoldTime(int32_t aValue)
{
    holdTime = aValue;
    Recompute();
}

void TDeEsserCompressor::SetDepthAttackTime(int32_t aValue) { DepthTimeChanged(depthAttackTime, aValue); }

void TDeEsserCompressor::SetDepthDecayTime(int32_t aValue) { DepthTimeChanged(depthDecayTime, aValue); }

void TDeEsserCompressor::SetDepthHoldTime(int32_t aValue) { DepthTimeChanged(depthHoldTime, aValue); }

void TDeEsserCompressor::DepthTimeChanged(int32_t& aField, int32_t aValue)
{
    if (aValue == aField)
        return;
    aField = aValue;
    Recompute();
    currentDepth = depth;
}

void TDeEsserCompressor::Recompute()
{
    // A look-ahead of one entry is no delay; none at all would hold nothing back to put out.
    lookAhead.SetSize(std::max(Frames(frequency, attackTime), 1));
    attackCoef = Coefficient(frequency, attackTime);
    decayCoef = Coefficient(frequency, decayTime);
    depthAttackCoef = Coefficient(frequency, depthAttackTime);
    depthDecayCoef = Coefficient(frequency, depthDecayTime);
    holdFrames = Frames(frequency, holdTime);
    depthHoldFrames = Frames(frequency, depthHoldTime);
}

float TDeEsserCompressor::Process(float aX) noexcept
{
    lookAhead.Push(aX);
    if (depth > currentDepth) {
        currentDepth = (depthAttackCoef * currentDepth + depth) / (depthAttackCoef + 1);
        depthHold.Restart();
    } else if (depthHold.Over(depthHoldFrames)) {
        currentDepth = (depthDecayCoef * currentDepth + depth) / (depthDecayCoef + 1);
    }
    const float level = std::fabs(aX);
    if (level > envelope) {
        envelope = (attackCoef * envelope + level) / (attackCoef + 1);
        hold.Restart();
    } else if (level < envelope && hold.Over(holdFrames)) {
        envelope = (decayCoef * envelope + level) / (decayCoef + 1);
    }
    // A level L of -90 dB or more becomes (L + 90) (90 - depth) / 90 - 90; the gain that takes
    // the envelope there is (envelope / 10^-4.5)^(-depth / 90), a single power. Quieter levels
    // and no depth keep their level.
    float gain = 1;
    if (envelope >= Minus90Db && currentDepth != 0)
        gain = std::pow(envelope / Minus90Db, -currentDepth / 90);
    return lookAhead.GetItem(0) * gain;
}
