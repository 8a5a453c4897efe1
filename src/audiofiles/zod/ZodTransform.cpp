#include "audiofiles/zod/ZodTransform.h"

#include "dsp/fft.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Input scale of the forward transform; the inverse returns BlockSize / 2 times its input, and
// InverseScale brings that back to the original: 5/1024 * 1024 * 0.2 = 1.
constexpr float InputScale = 5.0f / 1024.0f;
constexpr float InverseScale = 0.2f;
// Block samples before the new ones.
constexpr int History = TZodTransform::BlockSize - TZodTransform::StepSize;

// w[i] = (1 - cos(pi i / 32)) / 2, rising from 0 to 0.9976: the block window's edges and the
// weight of the new block in the crossfade.
const std::array<float, TZodTransform::RampSize>& Ramp()
{
    static const std::array<float, TZodTransform::RampSize> ramp = [] {
        std::array<float, TZodTransform::RampSize> w{};
        for (int i = 0; i < TZodTransform::RampSize; ++i)
            w[size_t(i)] = float((1.0 - std::cos(std::numbers::pi * i / TZodTransform::RampSize)) / 2.0);
        return w;
    }();
    return ramp;
}

}   // namespace

bool TZodTransform::ForwardTransform(std::span<const float> aInput) noexcept
{
    if (aInput.size() < size_t(StepSpan()))
        return false;
    const int stride = interleaved ? 2 : 1;
    const int first = interleaved ? channel : 0;
    for (int i = 0; i < StepSize; ++i) {
        ring[size_t(ringIndex)] = aInput[size_t(first + i * stride)] * InputScale;
        ringIndex = (ringIndex + 1) % BlockSize;
    }
    // Oldest first: the write index now points at the oldest sample.
    std::copy(ring.begin() + ringIndex, ring.end(), block.begin());
    std::copy(ring.begin(), ring.begin() + ringIndex, block.begin() + (BlockSize - ringIndex));
    const auto& w = Ramp();
    for (int i = 0; i < RampSize; ++i) {
        block[size_t(i)] *= w[size_t(i)];
        block[size_t(BlockSize - 1 - i)] *= w[size_t(i)];
    }
    CosineTransform(block, BlockSize, +1);
    return true;
}

bool TZodTransform::InverseTransform(std::span<float> aOutput) noexcept
{
    if (aOutput.size() < size_t(StepSpan()))
        return false;
    CosineTransform(block, BlockSize, -1);
    const int stride = interleaved ? 2 : 1;
    const int first = interleaved ? channel : 0;
    // Block element j stands for the step's sample j - History; output sample i is block element
    // i + History - Delay, i.e. Delay samples late. The first RampSize samples fade in from the previous
    // block's copy of them, where neither block is windowed.
    constexpr int lead = History - Delay;
    const auto& w = Ramp();
    for (int i = 0; i < RampSize; ++i) {
        const float wi = w[size_t(i)];
        aOutput[size_t(first + i * stride)] =
            InverseScale * ((1 - wi) * previous[size_t(StepSize + lead + i)] + wi * block[size_t(lead + i)]);
    }
    for (int i = RampSize; i < StepSize; ++i)
        aOutput[size_t(first + i * stride)] = InverseScale * block[size_t(lead + i)];
    previous = block;
    return true;
}

void TZodTransform::Reset() noexcept
{
    ring.fill(0);
    ringIndex = 0;
    block.fill(0);
    previous.fill(0);
}
