#include "effects/deesser/DeEsserCompressor.h"

#include "dsp/BlockMath.h"

#include <algorithm>
#include <array>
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
    attack = TFollowerStep(Coefficient(frequency, attackTime));
    decay = TFollowerStep(Coefficient(frequency, decayTime));
    depthAttack = TFollowerStep(Coefficient(frequency, depthAttackTime));
    depthDecay = TFollowerStep(Coefficient(frequency, depthDecayTime));
    holdFrames = Frames(frequency, holdTime);
    depthHoldFrames = Frames(frequency, depthHoldTime);
}

float TDeEsserCompressor::Process(float aX) noexcept
{
    ProcessBlock(std::span(&aX, 1));
    return aX;
}

void TDeEsserCompressor::ProcessBlock(std::span<float> aX) noexcept
{
    constexpr size_t Run = 256;
    std::array<float, Run> gains;
    for (size_t at = 0; at < aX.size(); at += Run) {
        const std::span<float> x = aX.subspan(at, std::min(Run, aX.size() - at));
        const std::span<float> gain = std::span(gains).first(x.size());
        Gains(x, gain);
        lookAhead.Delay(x);
        for (size_t j = 0; j < x.size(); ++j)
            x[j] *= gain[j];
    }
}

void TDeEsserCompressor::Gains(std::span<const float> aX, std::span<float> aGains) noexcept
{
    // The followers run sample by sample; the gains of a run are then worked out together.
    constexpr size_t Run = 256;
    std::array<float, Run> exponent;
    for (size_t at = 0; at < aX.size(); at += Run) {
        const std::span<const float> x = aX.subspan(at, std::min(Run, aX.size() - at));
        const std::span<float> base = aGains.subspan(at, x.size());
        for (size_t j = 0; j < x.size(); ++j) {
            if (depth > currentDepth) {
                currentDepth = depthAttack(currentDepth, depth);
                depthHold.Restart();
            } else if (depthHold.Over(depthHoldFrames)) {
                currentDepth = depthDecay(currentDepth, depth);
            }
            const float level = std::fabs(x[j]);
            if (level > envelope) {
                envelope = attack(envelope, level);
                hold.Restart();
            } else if (level < envelope && hold.Over(holdFrames)) {
                envelope = decay(envelope, level);
            }
            // A level L of -90 dB or more becomes (L + 90) (90 - depth) / 90 - 90; the gain that
            // takes the envelope there is (envelope / 10^-4.5)^(-depth / 90), a single power.
            // Quieter levels (a base held at 1) and no depth keep their level.
            base[j] = std::max(envelope * (1 / Minus90Db), 1.0f);
            exponent[j] = currentDepth * (-1.0f / 90);
        }
        PowerBlock(base, std::span(exponent).first(x.size()), base);
    }
}
