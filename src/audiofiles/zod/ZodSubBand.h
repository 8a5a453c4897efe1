#pragma once
// The sub-band coder of the ZOD codec and the constant tables it shares: 32 sub-bands of 64
// coefficients each make up a block's 2,048 coefficients (band b holds coefficients 64 b ..
// 64 b + 63). A band is analysed into levels, split into three regions with a reference level
// each, and quantised at a resolution of 0 (silent) to 6 (values up to +-32).
#include <array>
#include <span>

// Region lengths of the 16 ways of splitting a band's 64 coefficients into three consecutive regions.
inline constexpr std::array<std::array<int, 3>, 16> ZodPartitionTable = {{
    {9, 9, 46},
    {18, 9, 37},
    {27, 9, 28},
    {36, 9, 19},
    {45, 9, 10},
    {9, 18, 37},
    {18, 18, 28},
    {27, 18, 19},
    {36, 18, 10},
    {9, 27, 28},
    {18, 27, 19},
    {27, 27, 10},
    {9, 36, 19},
    {18, 36, 10},
    {9, 45, 10},
    {5, 54, 5},
}};

// How many dB a region's reference lies below the band's peak level.
inline constexpr std::array<int, 8> ZodRegionOffsets = {0, 3, 6, 9, 12, 18, 24, 30};

// Decoding gain per resolution, 1 - 2^-(r + 1) for r = 1..6; a band at resolution 0 is silent.
inline constexpr std::array<float, 7> ZodReconstructionGains = {0.0f,     0.75f,     0.875f,    0.9375f,
                                                                0.96875f, 0.984375f, 0.9921875f};

// 128 amplitudes, entry i = 10^((i - 127) / 20): entry 127 is full scale, each step 1 dB lower.
const std::array<float, 128>& ZodLevelTable();

class TZodSubBand {
public:
    static constexpr int Size = 64;    // coefficients of a band
    static constexpr int Bands = 32;   // bands of a block
    static constexpr int Regions = 3;
    static constexpr int MaxResolution = 6;

    TZodSubBand() noexcept;

    // The band's 64 coefficients, analysed and quantised from and rebuilt into; it must outlive
    // the band. A band without coefficients only keeps its resolution.
    void SetCoefficients(std::span<float, Size> aCoefficients) noexcept { coefficients = aCoefficients; }

    int Resolution() const noexcept { return resolution; }
    int maxAM() const noexcept { return maxLevel; }
    int Partition() const noexcept { return partition; }
    int RegionOffset(int aRegion) const noexcept { return offset[size_t(aRegion)]; }
    int Level(int aIndex) const noexcept { return level[size_t(aIndex)]; }
    float Magnitude(int aIndex) const noexcept { return magnitude[size_t(aIndex)]; }
    int Value(int aIndex) const noexcept { return value[size_t(aIndex)]; }
    // The largest quantised magnitude at the current resolution, 2^(Resolution - 1).
    int MaxValue() const noexcept { return resolution > 0 ? 1 << (resolution - 1) : 0; }
    // First coefficient and length of a region under the chosen partition.
    int RegionStart(int aRegion) const noexcept;
    int RegionLength(int aRegion) const noexcept { return ZodPartitionTable[size_t(partition)][size_t(aRegion)]; }

    // Signs, magnitudes and levels of the coefficients, maxAM, the partition and the region
    // offsets; then resolution 6.
    void Analyse() noexcept;
    // Stores the resolution (limited to 0..6) and, when the band has coefficients, quantises them.
    void SetResolution(int aValue) noexcept;
    // The coefficients as a decoder rebuilds them from the quantised values; a band at resolution
    // 0 leaves them as they are.
    void Reconstruct() noexcept;

private:
    void Quantise() noexcept;
    // The amplitude that a region's largest quantised value stands for.
    float RegionReference(int aRegion) const noexcept;

    std::span<float> coefficients;
    int resolution = MaxResolution;
    int maxLevel = 1;
    int partition = 0;
    std::array<int, Regions> offset{};
    std::array<float, Size> sign{};
    std::array<float, Size> magnitude{};
    std::array<int, Size> level{};
    std::array<int, Size> value{};
};
