#include "audiofiles/zod/ZodPsycho.h"

#include <algorithm>
#include <cmath>

namespace {

// Estimated step bits beyond the bands: the 5-bit band count, counted as 4 as the format's tables do.
constexpr int StepHeadBits = 4;
// Band levels between these frequencies set the mid-band peak that masks quieter bands.
constexpr double MidLow = 2000, MidHigh = 12000;
constexpr float LevelPerResolution = 10;
constexpr float FirstLevel = 20;
// Targets are kept 100 above their working range while masking moves them.
constexpr float TargetLift = 100;
// The lowest targets of bands 0..4 at a variable rate; the bands above keep at least 1.
constexpr std::array<float, 5> VbrFloor = {3, 3, 2, 2, 2};
// The constant-rate search lowers all targets a third of a step at a time, at most 100 steps.
constexpr float Reduction = 1.0f / 3.0f;
constexpr float MaxReduction = 100;

// How much louder than its peak a band at F Hz counts: the ear's sensitivity, rising to 6 dB
// about 3 kHz and falling off steeply above 12 kHz.
double HearingCurve(double aF)
{
    if (aF < 1000)
        return 0;
    if (aF < 3000)
        return (aF - 1000) * 6 / 2000;
    if (aF < 12000)
        return 6 - (aF - 3000) * 16 / 9000;
    return -10 - (aF - 12000) * 50 / 10050;
}

int Rounded(float aValue) { return int(std::nearbyint(aValue)); }

// The first allocation's resolution: 1 below level 20, one more for each 10 above, 6 from 60 on.
int ResolutionForLevel(float aLevel)
{
    return std::clamp(int(std::floor((aLevel - FirstLevel) / LevelPerResolution)) + 2, 1, TZodSubBand::MaxResolution);
}

}   // namespace

float TZodPsycho::CentreFrequency(int aBand) const noexcept
{
    return float(Frequency() / 2.0 * (aBand + 0.5) / TZodSubBand::Bands);
}

void TZodPsycho::AnalyseStep()
{
    midPeak = 0;
    total = StepHeadBits;
    for (int i = 0; i < BandCount(); ++i) {
        TZodSubBand& band = Band(i);
        band.Analyse();
        target[size_t(i)] = TZodSubBand::MaxResolution;
        const double f = CentreFrequency(i);
        level[size_t(i)] = std::max(0.0f, float(band.maxAM() + HearingCurve(f)));
        if (f > MidLow && f < MidHigh)
            midPeak = std::max(midPeak, level[size_t(i)]);
        total += band.BitSize();
    }
}

bool TZodPsycho::LowerResolution(int aBand, int aValue, bool aAllowZero)
{
    TZodSubBand& band = Band(aBand);
    if (aValue < 1 && !aAllowZero)
        aValue = 1;
    if (aValue >= band.Resolution())
        return false;
    const int before = band.BitSize();
    band.SetResolution(aValue);
    total += band.BitSize() - before;
    return true;
}

void TZodPsycho::ShiftTargets(float aValue, bool aLargest)
{
    const auto [low, high] = std::minmax_element(target.begin(), target.begin() + BandCount());
    const float by = aValue - (aLargest ? *high : *low);
    for (int i = 0; i < BandCount(); ++i)
        target[size_t(i)] += by;
}

void TZodPsycho::Allocate(int aBitRate, bool aVBR)
{
    const bool cbr = !aVBR;
    const auto fits = [&] { return cbr && total <= aBitRate; };
    const int bands = BandCount();

    // A first cut by level alone, from the top, until the step fits.
    for (int i = bands - 1; i >= 0 && !fits(); --i)
        LowerResolution(i, ResolutionForLevel(level[size_t(i)]));
    if (fits())
        return;

    // A band much quieter than a neighbour is partly masked by it.
    std::array<float, TZodSubBand::Bands> masked{};
    for (int i = 2; i < bands; ++i) {
        const float below = std::max(0.0f, level[size_t(i - 1)] - level[size_t(i)]);
        const float above = i + 1 < bands ? std::max(0.0f, level[size_t(i + 1)] - level[size_t(i)]) : 0.0f;
        const float m = std::max(below, above);
        masked[size_t(i)] = m >= 6 ? m / 6 : 0;
    }
    for (int i = 0; i < bands; ++i)
        target[size_t(i)] = std::max(target[size_t(i)] - masked[size_t(i)], 1.0f) + TargetLift;
    // So is one much quieter than the loudest band of the middle frequencies.
    for (int i = 0; i < bands; ++i)
        target[size_t(i)] -= std::max(0.0f, (midPeak - level[size_t(i)]) / 6);

    for (int i = bands - 1; i >= 0 && !fits(); --i)
        if (Band(i).Resolution() >= 1 && level[size_t(i)] <= 0)
            LowerResolution(i, 0, true);

    if (aVBR) {
        ShiftTargets(TZodSubBand::MaxResolution, true);
        float sum = 0;
        for (int i = 0; i < bands; ++i)
            sum += std::max(target[size_t(i)], 1.0f);
        const float average = sum / float(bands);
        for (int i = 0; i < bands; ++i) {
            const float floor = size_t(i) < VbrFloor.size() ? VbrFloor[size_t(i)] : 1.0f;
            target[size_t(i)] = std::max(target[size_t(i)] - average + 3, floor);
            LowerResolution(i, Rounded(target[size_t(i)]));
        }
        return;
    }

    ShiftTargets(TZodSubBand::MaxResolution, false);
    for (float r = 0; r < MaxReduction && total > aBitRate;) {
        r += Reduction;
        for (int i = bands - 1; i >= 0 && total > aBitRate; --i) {
            int value = Rounded(target[size_t(i)] - r);
            if (i == 0 && value < 3)
                value = 2;   // the lowest band keeps some shape to the last
            LowerResolution(i, value);
        }
    }
    // Still too large: the quietest sounding bands go silent, one by one.
    while (total > aBitRate) {
        int quietest = -1;
        for (int i = 0; i < bands; ++i)
            if (Band(i).Resolution() > 0 && (quietest < 0 || level[size_t(i)] < level[size_t(quietest)]))
                quietest = i;
        if (quietest < 0)
            break;
        LowerResolution(quietest, 0, true);
    }
}
