/*
 * Splits each MDCT coefficient into magnitude and sign after the forward transform and multiplies
 * the two back together before the inverse, in buffers that SetSize must have sized first.
 */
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
        // Zero counts as positive, so a magnitude raised from 0 comes out positive; -0.5 splits
        // into 0.5 and -1.
        signs[k] = coefficients[k] >= 0.0f ? 1.0f : -1.0f;
    }
}

void TMDCTpro2::Synthesize() noexcept
{
    // Coefficients are overwritten here, so a value written to them directly after Analyze is
    // lost.
    for (size_t k = 0; k < coefficients.size(); ++k)
        coefficients[k] = magnitudes[k] * signs[k];
    Inverse(coefficients, output);
}
