#pragma once
// The de-esser's compressor of the high band: a level follower with a look-ahead lowers a
// full-scale band by the current depth in dB, quieter levels proportionally less and -90 dB not
// at all; the depth itself moves smoothly towards the wanted one.
#include "dsp/Fifo.h"
#include "dsp/FollowerStep.h"
#include "dsp/HoldCounter.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

class TDeEsserCompressor {
public:
    TDeEsserCompressor();

    int32_t Frequency() const noexcept { return frequency; }
    void SetFrequency(int32_t aValue);
    // Times in ms.
    int32_t AttackTime() const noexcept { return attackTime; }
    void SetAttackTime(int32_t aValue);
    int32_t DecayTime() const noexcept { return decayTime; }
    void SetDecayTime(int32_t aValue);
    int32_t HoldTime() const noexcept { return holdTime; }
    void SetHoldTime(int32_t aValue);
    void SetDepthAttackTime(int32_t aValue);
    int32_t DepthDecayTime() const noexcept { return depthDecayTime; }
    void SetDepthDecayTime(int32_t aValue);
    void SetDepthHoldTime(int32_t aValue);
    // The wanted depth in dB, at most 85.
    float Depth() const noexcept { return depth; }
    void SetDepth(float aValue) noexcept { depth = aValue > MaxDepth ? MaxDepth : aValue; }
    float CurrentDepth() const noexcept { return currentDepth; }
    // Frames by which the output lags the input: the look-ahead.
    int32_t SampleDelay() const noexcept { return lookAhead.Size() - 1; }

    float Process(float aX) noexcept;
    // Process over every sample, in place.
    void ProcessBlock(std::span<float> aX) noexcept;
    // The gain for each sample that ProcessBlock applies to the sample SampleDelay frames
    // earlier, for a caller that keeps the signal's past itself; the look-ahead is left alone.
    void Gains(std::span<const float> aX, std::span<float> aGains) noexcept;
    // Gains of Count compressors (1 or 2), each over its own run of the same length, at once:
    // their followers, each a chain that waits on its last step, then overlap.
    template <size_t Count>
    static void GainsOf(const std::array<TDeEsserCompressor*, Count>& aCompressors,
                        const std::array<std::span<const float>, Count>& aX,
                        const std::array<std::span<float>, Count>& aGains) noexcept;

    static constexpr float MaxDepth = 85;

private:
    // The followers of up to four compressors side by side, a lane each, as a run carries them.
    struct TLanes;
    // Puts this compressor's followers and what steers them into lane Lane, and takes the
    // followers back from it.
    void ToLane(TLanes& aLanes, size_t aLane) const noexcept;
    void FromLane(const TLanes& aLanes, size_t aLane) noexcept;

    // After any change of the rate or a time.
    void Recompute();
    // A depth time changed: the depth in use jumps to the wanted one.
    void DepthTimeChanged(int32_t& aField, int32_t aValue);

    int32_t frequency = 44100;
    int32_t attackTime = 2, decayTime = 100, holdTime = 10;
    TFollowerStep attack, decay;
    int32_t holdFrames = 0;
    TSingleFifo lookAhead;
    float envelope = 0;
    THoldCounter hold;
    float depth = 15;
    // No compression before the first detection asks for it.
    float currentDepth = 0;
    TFollowerStep depthAttack, depthDecay;
    int32_t depthAttackTime = 1, depthDecayTime = 150, depthHoldTime = 50;
    THoldCounter depthHold;
    int32_t depthHoldFrames = 0;
};
