/*
 * Runs the transform over buffers the engine owns and presents neighbouring coefficients as polar
 * pairs. SetSize must come first, since it allocates the buffers and points the pairs into them;
 * after that a block goes through Analyze, pair changes and Synthesize. A pair works out its
 * magnitude on first use and reuses it, so code that writes coefficients by another route has to
 * clear the pairs.
 */
#include "dsp/mdctpro.h"

#include <algorithm>
#include <cmath>

void TMDCTproComplex::Cache() noexcept
{
    magnitude = std::sqrt(*re * *re + *im * *im);
    unitRe = magnitude > 0.0f ? *re / magnitude : 0.0f;
    unitIm = magnitude > 0.0f ? *im / magnitude : 0.0f;
    valid = true;
}

float TMDCTproComplex::GetMagnitude() noexcept
{
    if (!valid)
        Cache();
    return magnitude;
}

void TMDCTproComplex::SetMagnitude(float aMagnitude) noexcept
{
    if (!valid)
        Cache();
    // NaN compares false too; a pair without a direction keeps its true magnitude, 0.
    const bool direction = unitRe != 0.0f || unitIm != 0.0f;
    // The cache stays valid because the unit vector is untouched: (3, 4) has direction (0.6, 0.8),
    // so 10 writes (6, 8), and after a 0 a later 5 still restores (3, 4).
    magnitude = direction && aMagnitude >= 0.0f ? aMagnitude : 0.0f;
    *re = unitRe * magnitude;
    *im = unitIm * magnitude;
}

void TMDCTproComplex::SetRe(float aValue) noexcept
{
    *re = aValue;
    valid = false;
}

void TMDCTproComplex::SetIm(float aValue) noexcept
{
    *im = aValue;
    valid = false;
}

void TMDCTpro::SetSize(int aN)
{
    TMDCT::SetSize(aN);   // rounds to the sizes the transform supports
    const int n = TMDCT::Size();
    if (n == size)
        return;
    size = n;
    // Pairs hold raw pointers into coefficients, so they are rebuilt whenever that vector is
    // resized.
    pairs.clear();
    for (std::vector<float>* a : {&input, &coefficients, &output})
        a->assign(size_t(n), 0.0f);
    pairs.reserve(size_t(n / 2));
    for (size_t j = 0; j < size_t(n / 2); ++j)
        pairs.emplace_back(coefficients[2 * j], coefficients[2 * j + 1]);
}

void TMDCTpro::Reset() noexcept
{
    TMDCT::Reset();
    for (std::vector<float>* a : {&input, &coefficients, &output})
        std::ranges::fill(*a, 0.0f);
    ClearPairs();
}

void TMDCTpro::ClearPairs() noexcept
{
    for (TMDCTproComplex& pair : pairs)
        pair.Clear();
}

void TMDCTpro::Analyze() noexcept
{
    Forward(input, coefficients);
    ClearPairs();
}

void TMDCTpro::Synthesize() noexcept { Inverse(coefficients, output); }
