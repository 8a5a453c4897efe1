#pragma once
// The block transform of the ZOD codec, one object per channel: overlapping blocks of 2,048
// samples advanced by 1,952, each taken through a 2,048-point staggered cosine transform. The
// inverse gives back the coded samples 64 samples late.
#include <array>
#include <span>

class TZodTransform {
public:
    static constexpr int BlockSize = 2048;   // samples in a block, coefficients out of it
    static constexpr int StepSize = 1952;    // new samples per step
    static constexpr int RampSize = 32;      // the block window's edges and the crossfade
    static constexpr int Delay = 64;         // decoded sample n is input sample n - Delay

    // Channel 0 (left) or 1 (right) of interleaved stereo frames; mono samples when not interleaved.
    explicit TZodTransform(int aChannel) noexcept : channel(aChannel) {}

    int Channel() const noexcept { return channel; }
    bool Interleaved() const noexcept { return interleaved; }
    void SetInterleaved(bool aValue) noexcept { interleaved = aValue; }

    // Samples that a step takes or gives: one per frame, 1,952 frames of 1 or 2 floats.
    int StepSpan() const noexcept { return interleaved ? 2 * StepSize : StepSize; }

    // Takes this channel's 1,952 new samples from the frames at Input and leaves the 2,048
    // coefficients in the work block. False, touching nothing, when Input holds fewer than
    // StepSpan floats.
    bool ForwardTransform(std::span<const float> aInput) noexcept;
    // Turns the coefficients in the work block back into 1,952 samples of this channel in the
    // frames at Output (the other channel's samples are left alone). False, touching nothing,
    // when Output holds fewer than StepSpan floats.
    bool InverseTransform(std::span<float> aOutput) noexcept;
    // Clears the ring, its index, the work block and the previous block.
    void Reset() noexcept;

    // The work block: time samples before the forward transform, coefficients after it; a
    // decoder fills it before the inverse.
    std::span<float, BlockSize> Coefficients() noexcept { return block; }
    std::span<const float, BlockSize> Coefficients() const noexcept { return block; }

private:
    int channel;
    bool interleaved = false;
    std::array<float, BlockSize> ring{};
    int ringIndex = 0;
    std::array<float, BlockSize> block{};
    std::array<float, BlockSize> previous{};
};
