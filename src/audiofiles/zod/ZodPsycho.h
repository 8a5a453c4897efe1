#pragma once
// The bit allocation of the ZOD encoder: per step it weighs each sub-band's level against a
// hearing curve and its neighbours, then lowers resolutions until the step fits its budget (or,
// at a variable rate, to what the levels call for). Sizes are estimated from code lengths, so
// trying a resolution writes nothing.
#include "audiofiles/zod/ZodDecoder.h"

#include <array>

class TZodPsycho : public TZodDecoder {
public:
    // The band's level weighted by the hearing curve (dB index, at least 0) after AnalyseStep.
    float BandLevel(int aBand) const noexcept { return level[size_t(aBand)]; }
    // Estimated bits of the step at the bands' current resolutions.
    int StepBits() const noexcept { return total; }

protected:
    // Analyses every band in use at resolution 6, weighs its level and sums the step's size.
    void AnalyseStep();
    // Lowers band Band to Value (at least 1 unless AllowZero); false when it was not above it.
    bool LowerResolution(int aBand, int aValue, bool aAllowZero = false);
    // Sets the resolutions of the bands in use: within BitRate bits at a constant rate, by the
    // levels alone at a variable rate.
    void Allocate(int aBitRate, bool aVBR);

private:
    float CentreFrequency(int aBand) const noexcept;
    // The bands' targets with the largest (or the smallest) moved to Value.
    void ShiftTargets(float aValue, bool aLargest);

    std::array<float, TZodSubBand::Bands> level{};
    std::array<float, TZodSubBand::Bands> target{};
    float midPeak = 0;
    int total = 0;
};
