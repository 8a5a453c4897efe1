#include "effects/deesser/DeEsserCompressor.h"

#include "dsp/BlockMath.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The vectors of the followers' lanes.
struct TFollowerLanes {
    static constexpr size_t Lanes = 4;
    using V = float __attribute__((vector_size(16)));
    using VI = int32_t __attribute__((vector_size(16)));
};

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

// A vector step works out every way each lane's followers could go and keeps one by the lane's
// comparison, without the branches on the level that music takes at random. Each lane rounds as
// the follower alone does.
struct TDeEsserCompressor::TLanes {
    TFollowerLanes::V Envelope, Depth, Wanted;
    TFollowerLanes::VI Hold, DepthHold, HoldFrames, DepthHoldFrames;
    TFollowerLanes::V AttackKeep, AttackTake, DecayKeep, DecayTake;
    TFollowerLanes::V DepthAttackKeep, DepthAttackTake, DepthDecayKeep, DepthDecayTake;

    // One sample X of each lane: the base and exponent of its gain.
    [[gnu::always_inline]] void Step(const TFollowerLanes::V& aX, TFollowerLanes::V& aBase,
                                     TFollowerLanes::V& aExponent) noexcept
    {
        using V = TFollowerLanes::V;
        using VI = TFollowerLanes::VI;
        // A hold counts a frame while it is not over: the depth's whenever the depth does not
        // rise, the level's only while it falls. Counted, it is over from the frame that finds
        // it at Frames on, which the count before the frame tells without waiting for this one.
        // A true comparison is -1.
        const VI deeper = Wanted > Depth, depthOver = DepthHold >= DepthHoldFrames;
        DepthHold = (DepthHold - (DepthHold <= DepthHoldFrames)) & ~deeper;
        const V shallower = depthOver ? Depth * DepthDecayKeep + Wanted * DepthDecayTake : Depth;
        Depth = deeper ? Depth * DepthAttackKeep + Wanted * DepthAttackTake : shallower;
        const V level = __builtin_bit_cast(V, __builtin_bit_cast(VI, aX) & 0x7fffffff);
        const VI over = Hold >= HoldFrames, rising = level > Envelope, falling = level < Envelope;
        Hold = (Hold - (falling & (Hold <= HoldFrames))) & ~rising;
        const V decayed = (falling & over) != 0 ? Envelope * DecayKeep + level * DecayTake : Envelope;
        Envelope = rising ? Envelope * AttackKeep + level * AttackTake : decayed;
        // A level L of -90 dB or more becomes (L + 90) (90 - depth) / 90 - 90; the gain that
        // takes the envelope there is (envelope / 10^-4.5)^(-depth / 90), a single power.
        // Quieter levels (a base held at 1) and no depth keep their level.
        const V base = Envelope * (1 / Minus90Db);
        aBase = base < 1.0f ? V{} + 1.0f : base;
        aExponent = Depth * (-1.0f / 90);
    }
};

namespace {

// Count lanes' followers over Count runs of Samples: the bases and exponents of their gains.
template <size_t Count, class TLanesOf>
[[gnu::always_inline]] inline void FollowSamples(TLanesOf& aLanes, const std::array<const float*, Count>& aX,
                                                 const std::array<float*, Count>& aBase,
                                                 const std::array<float*, Count>& aExponent, size_t aSamples) noexcept
{
    // A copy the stores cannot reach, so that it stays in registers.
    TLanesOf lanes = aLanes;
    for (size_t j = 0; j < aSamples; ++j) {
        TFollowerLanes::V x{}, base, exponent;
        for (size_t c = 0; c < Count; ++c)
            x[c] = aX[c][j];
        lanes.Step(x, base, exponent);
        for (size_t c = 0; c < Count; ++c) {
            aBase[c][j] = base[c];
            aExponent[c][j] = exponent[c];
        }
    }
    aLanes = lanes;
}

template <size_t Count, class TLanesOf>
void FollowSamplesPortable(TLanesOf& aLanes, const std::array<const float*, Count>& aX,
                           const std::array<float*, Count>& aBase, const std::array<float*, Count>& aExponent,
                           size_t aSamples) noexcept
{
    FollowSamples<Count>(aLanes, aX, aBase, aExponent, aSamples);
}

// Where the processor has AVX2, a lane's choice of its step is one blend instead of three bit
// operations, which shortens the chain each follower waits on. The steps' multiplies and adds
// stay apart, so every lane rounds as on any other processor.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
template <size_t Count, class TLanesOf>
[[gnu::target("avx2")]] void FollowSamplesAvx2(TLanesOf& aLanes, const std::array<const float*, Count>& aX,
                                               const std::array<float*, Count>& aBase,
                                               const std::array<float*, Count>& aExponent, size_t aSamples) noexcept
{
    FollowSamples<Count>(aLanes, aX, aBase, aExponent, aSamples);
}
#endif

// FollowSamples as the processor allows (chosen once).
template <size_t Count, class TLanesOf>
void FollowSamplesChosen(TLanesOf& aLanes, const std::array<const float*, Count>& aX,
                         const std::array<float*, Count>& aBase, const std::array<float*, Count>& aExponent,
                         size_t aSamples) noexcept
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const auto follow =
        __builtin_cpu_supports("avx2") ? FollowSamplesAvx2<Count, TLanesOf> : FollowSamplesPortable<Count, TLanesOf>;
#else
    static const auto follow = FollowSamplesPortable<Count, TLanesOf>;
#endif
    follow(aLanes, aX, aBase, aExponent, aSamples);
}

}   // namespace

void TDeEsserCompressor::ToLane(TLanes& aLanes, size_t aLane) const noexcept
{
    aLanes.Envelope[aLane] = envelope;
    aLanes.Depth[aLane] = currentDepth;
    aLanes.Wanted[aLane] = depth;
    aLanes.Hold[aLane] = hold.Count();
    aLanes.DepthHold[aLane] = depthHold.Count();
    aLanes.HoldFrames[aLane] = holdFrames;
    aLanes.DepthHoldFrames[aLane] = depthHoldFrames;
    aLanes.AttackKeep[aLane] = attack.Keep();
    aLanes.AttackTake[aLane] = attack.Take();
    aLanes.DecayKeep[aLane] = decay.Keep();
    aLanes.DecayTake[aLane] = decay.Take();
    aLanes.DepthAttackKeep[aLane] = depthAttack.Keep();
    aLanes.DepthAttackTake[aLane] = depthAttack.Take();
    aLanes.DepthDecayKeep[aLane] = depthDecay.Keep();
    aLanes.DepthDecayTake[aLane] = depthDecay.Take();
}

void TDeEsserCompressor::FromLane(const TLanes& aLanes, size_t aLane) noexcept
{
    envelope = aLanes.Envelope[aLane];
    currentDepth = aLanes.Depth[aLane];
    hold.SetCount(aLanes.Hold[aLane]);
    depthHold.SetCount(aLanes.DepthHold[aLane]);
}

template <size_t Count>
void TDeEsserCompressor::GainsOf(const std::array<TDeEsserCompressor*, Count>& aCompressors,
                                 const std::array<std::span<const float>, Count>& aX,
                                 const std::array<std::span<float>, Count>& aGains) noexcept
{
    static_assert(Count >= 1 && Count <= TFollowerLanes::Lanes);
    constexpr size_t Lanes = TFollowerLanes::Lanes;
    // The spare lanes repeat the first compressor and are dropped.
    TLanes lanes;
    for (size_t l = 0; l < Lanes; ++l)
        aCompressors[l < Count ? l : 0]->ToLane(lanes, l);
    // The followers run sample by sample; the gains of a run are then worked out together.
    constexpr size_t Run = 256;
    std::array<std::array<float, Run>, Count> exponents;
    const size_t length = aX[0].size();
    for (size_t at = 0; at < length; at += Run) {
        const size_t n = std::min(Run, length - at);
        std::array<const float*, Count> x;
        std::array<float*, Count> base, exponent;
        for (size_t c = 0; c < Count; ++c) {
            x[c] = aX[c].data() + at;
            base[c] = aGains[c].data() + at;
            exponent[c] = exponents[c].data();
        }
        FollowSamplesChosen<Count>(lanes, x, base, exponent, n);
        for (size_t c = 0; c < Count; ++c) {
            const std::span<float> gains = aGains[c].subspan(at, n);
            PowerBlock(gains, std::span(exponents[c]).first(n), gains);
        }
    }
    for (size_t c = 0; c < Count; ++c)
        aCompressors[c]->FromLane(lanes, c);
}

void TDeEsserCompressor::Gains(std::span<const float> aX, std::span<float> aGains) noexcept
{
    GainsOf<1>({this}, {aX}, {aGains});
}

template void TDeEsserCompressor::GainsOf<1>(const std::array<TDeEsserCompressor*, 1>&,
                                             const std::array<std::span<const float>, 1>&,
                                             const std::array<std::span<float>, 1>&) noexcept;
template void TDeEsserCompressor::GainsOf<2>(const std::array<TDeEsserCompressor*, 2>&,
                                             const std::array<std::span<const float>, 2>&,
                                             const std::array<std::span<float>, 2>&) noexcept;
