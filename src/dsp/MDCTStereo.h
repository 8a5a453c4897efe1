#pragma once
// One MDCT engine per channel over interleaved stereo blocks: the left engine always, the right
// one only while stereo. A mono pair writes the left result into both output channels.
#include <algorithm>
#include <memory>
#include <span>
#include <vector>

#include "dsp/StereoSample.h"

// TEngine: SetSize, Size, Reset, Input, Analyze, Synthesize, Output.
template <class TEngine>
class TMDCTStereo {
public:
    int Size() const noexcept { return size; }
    int DelaySize() const noexcept { return size; }
    int StepSize() const noexcept { return size; }
    bool Stereo() const noexcept { return right != nullptr; }

    void SetSize(int aN)
    {
        left.SetSize(aN);
        if (right)
            right->SetSize(aN);
        const int n = left.Size();
        if (n == size)
            return;
        size = n;
        inputBlock.assign(size_t(n), TStereoSample{0.0f, 0.0f});
        outputBlock.assign(size_t(n), TStereoSample{0.0f, 0.0f});
    }
    void SetStereo(bool aValue)
    {
        if (aValue == Stereo())
            return;
        if (aValue) {
            right = std::make_unique<TEngine>();
            right->SetSize(size);
        } else {
            right.reset();
        }
    }
    // The blocks go too: a run after the reset must not hear the last run's frames.
    void Reset() noexcept
    {
        left.Reset();
        if (right)
            right->Reset();
        std::ranges::fill(inputBlock, TStereoSample{0.0f, 0.0f});
        std::ranges::fill(outputBlock, TStereoSample{0.0f, 0.0f});
    }

    void Analyze() noexcept
    {
        Split(left.Input(), &TStereoSample::Left);
        left.Analyze();
        if (right) {
            Split(right->Input(), &TStereoSample::Right);
            right->Analyze();
        }
    }
    void Synthesize() noexcept
    {
        left.Synthesize();
        if (right)
            right->Synthesize();
        const std::span<const float> l = left.Output();
        const std::span<const float> r = right ? right->Output() : l;
        for (size_t i = 0; i < outputBlock.size(); ++i)
            outputBlock[i] = {l[i], r[i]};
    }

    std::span<TStereoSample> InputBlock() noexcept { return inputBlock; }
    std::span<TStereoSample> OutputBlock() noexcept { return outputBlock; }
    TEngine& Left() noexcept { return left; }
    TEngine* Right() noexcept { return right.get(); }   // none while mono

private:
    void Split(std::span<float> aChannel, float TStereoSample::*aSide) const noexcept
    {
        for (size_t i = 0; i < aChannel.size(); ++i)
            aChannel[i] = inputBlock[i].*aSide;
    }

    int size = 0;
    std::vector<TStereoSample> inputBlock;
    std::vector<TStereoSample> outputBlock;
    TEngine left;
    std::unique_ptr<TEngine> right;
};
