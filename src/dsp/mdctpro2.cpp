#include "dsp/mdctpro2.h"

#include <algorithm>
#include <cmath>

void TMDCTpro2::SetSize(int aN)
{
    TMDCT::SetSize(aN);   // rounds to the sizes the transform supports
    const int n = TMDCT::Size();
    if (n == size)
        return;
    size = n;
    for (std::vector<float>* a : {&coefficients, &input, &output, &magnitudes, &signs})
        a->assign(size_t(n), 0.0f);
}

void TMDCTpro2::Reset() noexcept
{
    TMDCT::Reset();
    for (std::vector<float>* a : {&coefficients, &input, &output, &magnitudes, &signs})
        std::ranges::fill(*a, 0.0f);
}

void TMDCTpro2::Analyze() noexcept
{
    Forward(input, coefficients);
    for (size_t k = 0; k < coefficients.size(); ++k) {
        magnitudes[k] = std::fabs(coefficients[k]);
        signs[k] = coefficients[k] >= 0.0f ? 1.0f : -1.0f;
    }
}

void TMDCTpro2::Synthesize() noexcept
{
    for (size_t k = 0; k < coefficients.size(); ++k)
        coefficients[k] = magnitudes[k] * signs[k];
    Inverse(coefficients, output);
}

void TMDCTpro2Stereo::SetSize(int aN)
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

void TMDCTpro2Stereo::SetStereo(bool aValue)
{
    if (aValue == stereo)
        return;
    stereo = aValue;
    if (stereo) {
        right = std::make_unique<TMDCTpro2>();
        right->SetSize(size);
    } else {
        right.reset();
    }
}

void TMDCTpro2Stereo::Reset() noexcept
{
    left.Reset();
    if (right)
        right->Reset();
}

void TMDCTpro2Stereo::Analyze() noexcept
{
    std::span<float> l = left.Input();
    for (size_t i = 0; i < l.size(); ++i)
        l[i] = inputBlock[i].Left;
    left.Analyze();
    if (right) {
        std::span<float> r = right->Input();
        for (size_t i = 0; i < r.size(); ++i)
            r[i] = inputBlock[i].Right;
        right->Analyze();
    }
}

void TMDCTpro2Stereo::Synthesize() noexcept
{
    left.Synthesize();
    if (right)
        right->Synthesize();
    const std::span<float> l = left.Output();
    const std::span<float> r = right ? right->Output() : l;
    for (size_t i = 0; i < outputBlock.size(); ++i)
        outputBlock[i] = {l[i], r[i]};
}
