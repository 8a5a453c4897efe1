#pragma once
// The sub-band coder of the ZOD codec and the constant tables it shares: 32 sub-bands of 64
// coefficients each make up a block's 2,048 coefficients (band b holds coefficients 64 b ..
// 64 b + 63). A band is analysed into levels, split into three regions with a reference level
// each, quantised at a resolution of 0 (silent) to 6 (values up to +-32) and coded with the books
// of its resolution.
#include "audiofiles/zod/ZodBitstream.h"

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

    // Why ReadBand stopped: Corrupt when the bits lead to no code or run past the stream's end.
    enum class TReadResult { Read, Corrupt };

    // Builds the shared tables and code books on first use (std::logic_error for a broken book).
    TZodSubBand();

    // The band's 64 coefficients, analysed and quantised from and rebuilt into; it must outlive
    // the band. A band without coefficients only keeps its resolution.
    void SetCoefficients(std::span<float, Size> aCoefficients) noexcept { coefficients = aCoefficients; }

    int Resolution() const noexcept { return resolution; }
    int maxAM() const noexcept { return maxLevel; }
    int Partition() const noexcept { return partition; }
    int RegionOffset(int aRegion) const noexcept { return offset[size_t(aRegion)]; }
    // Code-book family of a region's values, meaningful at resolution 2 and above.
    int RegionFamily(int aRegion) const noexcept { return family[size_t(aRegion)]; }
    // Bits WriteBand writes at the current resolution, counted from code lengths alone.
    int BitSize() const noexcept { return bitSize; }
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
    void Analyse();
    // Stores the resolution (limited to 0..6) and, when the band has coefficients, quantises them,
    // chooses each region's code book and estimates BitSize.
    void SetResolution(int aValue);
    // The coefficients as a decoder rebuilds them from the quantised values; a band at resolution
    // 0 leaves them as they are.
    void Reconstruct() noexcept;

    // The band's part of a frame, at the current resolution.
    void WriteBand(TZodBitStream& aStream) const;
    // Reads the band's part of a frame and rebuilds the coefficients from it; a silent band keeps
    // the coefficients as they are. A corrupt band is left silent.
    [[nodiscard]] TReadResult ReadBand(TZodBitStream& aStream);

    // Regions read per (resolution 2..6, family), shared by all bands; counted only while switched
    // on.
    static void SetCountingUsage(bool aOn) noexcept;
    static int Usage(int aResolution, int aFamily);
    static void ClearUsage() noexcept;

private:
    void Quantise();
    // The amplitude that a region's largest quantised value stands for.
    float RegionReference(int aRegion) const noexcept;

    std::span<float> coefficients;
    int resolution = MaxResolution;
    int maxLevel = 1;
    int partition = 0;
    std::array<int, Regions> offset{};
    std::array<int, Regions> family{};
    int bitSize = 0;
    std::array<float, Size> sign{};
    std::array<float, Size> magnitude{};
    std::array<int, Size> level{};
    std::array<int, Size> value{};
};
