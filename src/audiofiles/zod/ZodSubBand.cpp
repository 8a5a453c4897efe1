#include "audiofiles/zod/ZodSubBand.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Magnitudes are limited to this range before their level is taken: full scale at the top, and
// at the bottom the amplitude of level 1 (within 0.1 dB of 10^(-126/20)).
constexpr float MinMagnitude = 5e-7f;
constexpr float MaxMagnitude = 1.0f;

}   // namespace

const std::array<float, 128>& ZodLevelTable()
{
    static const std::array<float, 128> table = [] {
        std::array<float, 128> t{};
        for (int i = 0; i < 128; ++i)
            t[size_t(i)] = float(std::pow(10.0, (i - 127) / 20.0));
        return t;
    }();
    return table;
}

TZodSubBand::TZodSubBand() noexcept
{
    // The first band coder builds the shared tables, so no coding step pays for them.
    ZodLevelTable();
}

int TZodSubBand::RegionStart(int aRegion) const noexcept
{
    int start = 0;
    for (int r = 0; r < aRegion; ++r)
        start += RegionLength(r);
    return start;
}

void TZodSubBand::Analyse() noexcept
{
    if (coefficients.empty())
        return;
    maxLevel = 1;
    for (int i = 0; i < Size; ++i) {
        const float x = coefficients[size_t(i)];
        sign[size_t(i)] = x >= 0 ? 1.0f : -1.0f;
        const float m = std::clamp(std::fabs(x), MinMagnitude, MaxMagnitude);
        magnitude[size_t(i)] = m;
        level[size_t(i)] = int(std::nearbyint(20.0 * std::log10(double(m)))) + 127;
        maxLevel = std::max(maxLevel, level[size_t(i)]);
    }

    // The partition whose regions are the most uniform in magnitude (the first of equals).
    double best = std::numeric_limits<double>::infinity();
    for (int row = 0; row < int(ZodPartitionTable.size()); ++row) {
        double spread = 0;
        int start = 0;
        for (const int length : ZodPartitionTable[size_t(row)]) {
            double mean = 0;
            for (int i = start; i < start + length; ++i)
                mean += magnitude[size_t(i)];
            mean /= length;
            for (int i = start; i < start + length; ++i)
                spread += (magnitude[size_t(i)] - mean) * (magnitude[size_t(i)] - mean);
            start += length;
        }
        if (spread < best) {
            best = spread;
            partition = row;
        }
    }

    for (int r = 0; r < Regions; ++r) {
        const int start = RegionStart(r);
        const int peak = *std::max_element(level.begin() + start, level.begin() + start + RegionLength(r));
        int k = 0;
        while (k + 1 < int(ZodRegionOffsets.size()) && ZodRegionOffsets[size_t(k + 1)] <= maxLevel - peak)
            ++k;
        offset[size_t(r)] = k;
    }
    SetResolution(MaxResolution);
}

void TZodSubBand::SetResolution(int aValue) noexcept
{
    resolution = std::clamp(aValue, 0, MaxResolution);
    if (!coefficients.empty())
        Quantise();
}

float TZodSubBand::RegionReference(int aRegion) const noexcept
{
    return ZodLevelTable()[size_t(std::max(0, maxLevel - ZodRegionOffsets[size_t(offset[size_t(aRegion)])]))];
}

void TZodSubBand::Quantise() noexcept
{
    if (resolution < 1)
        return;
    const int m = MaxValue();
    for (int r = 0; r < Regions; ++r) {
        const float scale = float(m) / RegionReference(r);
        const int start = RegionStart(r);
        for (int i = start; i < start + RegionLength(r); ++i) {
            const float e = magnitude[size_t(i)] * scale;
            const int q = resolution == 1 ? (e >= 0.5f ? 1 : 0) : std::clamp(int(std::nearbyint(e)), 0, m);
            value[size_t(i)] = sign[size_t(i)] < 0 ? -q : q;
        }
    }
}

void TZodSubBand::Reconstruct() noexcept
{
    if (resolution < 1 || coefficients.empty())
        return;
    for (int r = 0; r < Regions; ++r) {
        const float step = ZodReconstructionGains[size_t(resolution)] * RegionReference(r) / float(MaxValue());
        const int start = RegionStart(r);
        for (int i = start; i < start + RegionLength(r); ++i)
            coefficients[size_t(i)] = float(value[size_t(i)]) * step;
    }
}
