#include "effects/deesser/DeEsserCompressor.h"

#include <algorithm>
#include <cmath>

namespace {

// 2^-31: the quietest envelope the level is taken of.
constexpr float QuietestEnvelope = 1.0f / 2147483648.0f;

float Coefficient(int32_t aFrequency, int32_t aMs) { return float(aFrequency) * float(aMs) / 1000 / 3; }

int32_t Frames(int32_t aFrequency, int32_t aMs) { return int32_t(std::lrint(double(aFrequency) * aMs / 1000)); }

// Counts a frame of holding; true once the hold is over. The count stops there, so that hours
// of holding cannot run it over.
bool HoldOver(int32_t& aCount, int32_t aFrames) noexcept
{
    if (aCount <= aFrames)
        ++aCount;
    return aCount > aFrames;
}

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
        depthHoldCount = 0;
    } else if (HoldOver(depthHoldCount, depthHoldFrames)) {
        currentDepth = (depthDecayCoef * currentDepth + depth) / (depthDecayCoef + 1);
    }
    const float level = std::fabs(aX);
    if (level > envelope) {
        envelope = (attackCoef * envelope + level) / (attackCoef + 1);
        holdCount = 0;
    } else if (level < envelope && HoldOver(holdCount, holdFrames)) {
        envelope = (decayCoef * envelope + level) / (decayCoef + 1);
    }
    const float env = std::max(envelope, QuietestEnvelope);
    const float db = 20 * std::log10(env);
    const float lowered = db >= -90 ? (db + 90) * (90 - currentDepth) / 90 - 90 : db;
    float gain = std::pow(10.0f, lowered / 20);
    if (!std::isfinite(gain))
        gain = 0;
    return lookAhead.GetItem(0) * gain / env;
}
