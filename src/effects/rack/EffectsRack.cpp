/*
 * Keeps one engine slot per row and passes document values and audio through the filled ones in
 * row order, each effect working on what the one before left in the same block. An empty slot
 * means off. The closing flag stops processing, resets and the passing on of values, while
 * switching, Forget and Refresh still work. A flag per row delays the reset of a new effect until
 * its first block.
 */
#include "effects/rack/EffectsRack.h"

#include <algorithm>
#include <utility>

TEffectsRack::TEffectsRack(TMakeEffect aMake) : make(std::move(aMake)) {}

TEffectsRack::~TEffectsRack()
{
    // An array would destroy its elements from the last to the first, so the loop is what gives
    // row order.
    for (std::unique_ptr<TLiveEngine>& effect : effects)
        effect.reset();
}

bool TEffectsRack::TakesBufferLength(int aRow) { return aRow == 4 || aRow == 5 || (aRow >= 8 && aRow <= 10); }

void TEffectsRack::SetFrequency(int32_t aRate) { SetDocumentValue(sampleRate, aRate); }

void TEffectsRack::SetStereo(bool aValue) { SetDocumentValue(stereo, aValue); }

void TEffectsRack::SetWavTmp(TWavTmp* aStore) { SetDocumentValue(wavTmp, aStore); }

void TEffectsRack::SetWaveLength(int64_t aFrames) { SetDocumentValue(waveLength, aFrames); }

void TEffectsRack::SetBufferLength(int32_t aFrames)
{
    // Stored before the closing check, so a later Refresh hands out the current length.
    bufferLength = aFrames;
    if (closing)
        return;
    for (int row = 0; row < Count; ++row)
        if (TLiveEngine* effect = Effect(row); effect && TakesBufferLength(row))
            effect->SetBufferLength(aFrames);
}

int32_t TEffectsRack::GetSampleDelay() const
{
    if (closing)
        return 0;
    // The effects run in series, so their delays add up: 100 and 50 frames make 150.
    int32_t delay = 0;
    for (const std::unique_ptr<TLiveEngine>& effect : effects)
        if (effect)
            delay += effect->GetSampleDelay();
    return delay;
}

void TEffectsRack::ResetEffects()
{
    if (closing)
        return;
    for (const std::unique_ptr<TLiveEngine>& effect : effects)
        if (effect)
            effect->ResetRealTime();
    // All were just reset, so Running need not do it again before the next block.
    unreset.fill(false);
}

TLiveEngine* TEffectsRack::Running(int aRow)
{
    TLiveEngine* effect = Effect(aRow);
    // The exchange reads and clears the flag in one step, so the reset happens once per switching
    // on.
    if (effect && std::exchange(unreset[size_t(aRow)], false))
        effect->ResetRealTime();
    return effect;
}

void TEffectsRack::ProcessBlock(std::span<TStereoSample> aFrames)
{
    if (closing)
        return;
    for (int row = 0; row < Count; ++row)
        if (TLiveEngine* effect = Running(row))
            effect->ProcessBlock(aFrames);
}

void TEffectsRack::ProcessMonoBlock(std::span<float> aSamples)
{
    if (closing)
        return;
    for (int row = 0; row < Count; ++row)
        if (row != StereoExpanderRow)
            if (TLiveEngine* effect = Running(row))
                effect->ProcessMonoBlock(aSamples);
}

bool TEffectsRack::HasActiveEffects() const
{
    return std::any_of(effects.begin(), effects.end(), [](const auto& aEffect) { return aEffect != nullptr; });
}

TLiveEngine* TEffectsRack::SwitchOn(int aRow)
{
    if (!ValidRow(aRow))
        return nullptr;
    std::unique_ptr<TLiveEngine>& effect = effects[size_t(aRow)];
    if (!effect) {
        effect = make(aRow);
        // Marked only when newly made; switching on an effect that already runs does not interrupt
        // it with a reset.
        unreset[size_t(aRow)] = effect != nullptr;
    }
    return effect.get();
}

void TEffectsRack::SwitchOff(int aRow)
{
    if (ValidRow(aRow))
        effects[size_t(aRow)].reset();
}

std::unique_ptr<TLiveEngine> TEffectsRack::Forget(int aRow)
{
    // Moving leaves the slot null, so the row counts as off at once.
    return ValidRow(aRow) ? std::move(effects[size_t(aRow)]) : nullptr;
}

void TEffectsRack::Refresh(int aRow) const
{
    TLiveEngine* effect = Effect(aRow);
    if (!effect)
        return;
    effect->SetSampleRate(sampleRate);
    effect->SetStereo(stereo);
    if (TakesBufferLength(aRow))
        effect->SetBufferLength(bufferLength);
}

void TEffectsRack::RefreshAll() const
{
    for (int row = 0; row < Count; ++row)
        Refresh(row);
}
