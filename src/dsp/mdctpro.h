#pragma once
// MDCT engines for spectral gain changes: neighbouring coefficients 2j and 2j + 1 are taken as
// one complex value whose magnitude a filter reads and replaces while its phase stays.
#include <span>
#include <vector>

#include "dsp/MDCT.h"
#include "dsp/MDCTStereo.h"

// A view on two coefficients owned by the engine, with its magnitude and unit vector cached
// until a coefficient is written.
class TMDCTproComplex {
public:
    TMDCTproComplex(float& aRe, float& aIm) noexcept : re(&aRe), im(&aIm) {}

    float GetMagnitude() noexcept;
    // Scales the pair to the magnitude, its direction kept; a negative or NaN magnitude gives 0,
    // and a pair that is (0, 0) stays so.
    void SetMagnitude(float aMagnitude) noexcept;
    void SetRe(float aValue) noexcept;
    void SetIm(float aValue) noexcept;
    void Clear() noexcept { valid = false; }

private:
    void Cache() noexcept;

    float* re;
    float* im;
    float magnitude = 0.0f;
    float unitRe = 0.0f;
    float unitIm = 0.0f;
    bool valid = false;
};

// A filter fills Input, calls Analyze, changes the pairs' magnitudes, calls Synthesize and
// takes Output, which is the input of Size frames earlier.
class TMDCTpro : public TMDCT {
public:
    int Size() const noexcept { return size; }
    int HalfSize() const noexcept { return size / 2; }
    void SetSize(int aN);
    void Reset() noexcept;

    void Analyze() noexcept;
    void Synthesize() noexcept;

    std::span<float> Input() noexcept { return input; }
    std::span<float> Coefficients() noexcept { return coefficients; }
    std::span<float> Output() noexcept { return output; }
    std::span<TMDCTproComplex> Pairs() noexcept { return pairs; }

private:
    void ClearPairs() noexcept;

    int size = 0;
    std::vector<float> input;
    std::vector<float> coefficients;
    std::vector<float> output;
    std::vector<TMDCTproComplex> pairs;   // pair j views coefficients 2j and 2j + 1
};

using TMDCTproStereo = TMDCTStereo<TMDCTpro>;
