/*
 * Codes the coefficients of one sub-band and restores them. On the way out, Analyse takes signs,
 * magnitudes and levels, picks a partition and the region offsets, and quantises; SetResolution
 * can then requantise and renew the size in bits without writing, and WriteBand emits the latest
 * result. On the way in, ReadBand takes the same fields in the same order and ends in Reconstruct.
 * The level table, the code books and the usage counters are shared by all bands.
 */
#include "audiofiles/zod/ZodSubBand.h"

#include "audiofiles/zod/ZodHuffmanCodec.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace {

// Magnitudes are limited to this range before their level is taken: full scale at the top, and
// at the bottom the amplitude of level 1 (within 0.1 dB of 10^(-126/20)).
constexpr float MinMagnitude = 5e-7f;
constexpr float MaxMagnitude = 1.0f;

// Widths of a band's fixed fields.
constexpr int LevelBits = 7;
constexpr int PartitionBits = 4;
constexpr int OffsetBits = 3;
// Two bits hold families 0 .. 3, so ZodFamilies cannot grow without a wider field.
constexpr int FamilyBits = 2;

// Regions is indexed by resolution - 2 first and by family second, the reverse of the value books.
struct TUsage {
    std::atomic<bool> Counting{false};
    std::array<std::array<std::atomic<int>, ZodFamilies>, ZodHighestValueResolution - ZodLowestValueResolution + 1>
        Regions{};
};

// Bands of the encoder and of the decoder may run on different threads.
TUsage& SharedUsage()
{
    static TUsage usage;
    return usage;
}

// The book of a region's values: one for resolution 1, a family's book above.
const TZodHuffman& ValueBook(int aResolution, int aFamily)
{
    return aResolution == 1 ? ZodSignCodes() : ZodValueCodes(aFamily, aResolution);
}

}   // namespace

const std::array<float, 128>& ZodLevelTable()
{
    static const std::array<float, 128> table = [] {
        std::array<float, 128> t{};
        // One level is 1 dB: level 127 is 1.0 and level 107 is 0.1.
        for (int i = 0; i < 128; ++i)
            t[size_t(i)] = float(std::pow(10.0, (i - 127) / 20.0));
        return t;
    }();
    return table;
}

TZodSubBand::TZodSubBand()
{
    // The first band coder builds the shared tables, so no coding step pays for them.
    ZodLevelTable();
    BuildZodCodebooks();
}

int TZodSubBand::RegionStart(int aRegion) const noexcept
{
    // The lengths depend on the current partition, which must be chosen or read first.
    int start = 0;
    for (int r = 0; r < aRegion; ++r)
        start += RegionLength(r);
    return start;
}

void TZodSubBand::Analyse()
{
    if (coefficients.empty())
        return;
    maxLevel = 1;
    for (int i = 0; i < Size; ++i) {
        const float x = coefficients[size_t(i)];
        sign[size_t(i)] = x >= 0 ? 1.0f : -1.0f;
        const float m = std::clamp(std::fabs(x), MinMagnitude, MaxMagnitude);
        magnitude[size_t(i)] = m;
        // Levels run from 1 to 127: a magnitude of 1.0 gives 127, 0.5 gives -6 + 127 = 121, and
        // the lower limit gives 1.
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
        // Takes the last offset that does not exceed the region's distance below the band's
        // maximum. The table has to ascend, as the search stops at the first entry that is too
        // large; entry 0 is the fallback and is not tested.
        int k = 0;
        while (k + 1 < int(ZodRegionOffsets.size()) && ZodRegionOffsets[size_t(k + 1)] <= maxLevel - peak)
            ++k;
        offset[size_t(r)] = k;
    }
    // Leaves values and size ready at the finest resolution, from which the bit allocation works
    // down.
    SetResolution(MaxResolution);
}

void TZodSubBand::SetResolution(int aValue)
{
    resolution = std::clamp(aValue, 0, MaxResolution);
    if (!coefficients.empty())
        Quantise();
}

float TZodSubBand::RegionReference(int aRegion) const noexcept
{
    // An offset larger than the maximum level would index below the table, so it ends at level 0.
    return ZodLevelTable()[size_t(std::max(0, maxLevel - ZodRegionOffsets[size_t(offset[size_t(aRegion)])]))];
}

void TZodSubBand::Quantise()
{
    bitSize = ZodResolutionCodes().Code(resolution).Length;
    if (resolution < 1)
        return;
    // Has to match the fields WriteBand writes, or the bit allocation would reckon with wrong
    // sizes.
    bitSize += LevelBits + PartitionBits + Regions * OffsetBits + (resolution > 1 ? Regions * FamilyBits : 0);
    const int m = MaxValue();
    for (int r = 0; r < Regions; ++r) {
        const float scale = float(m) / RegionReference(r);
        const int start = RegionStart(r);
        const int end = start + RegionLength(r);
        for (int i = start; i < end; ++i) {
            const float e = magnitude[size_t(i)] * scale;
            // With m = 4 and a reference of 0.1, a magnitude of 0.05 becomes 2. Levels are rounded
            // to whole dB, so a magnitude can lie slightly above its reference; the clamp keeps
            // the value within m.
            const int q = resolution == 1 ? (e >= 0.5f ? 1 : 0) : std::clamp(int(std::nearbyint(e)), 0, m);
            value[size_t(i)] = sign[size_t(i)] < 0 ? -q : q;
        }

        // The family that codes the region in the fewest bits (the first of equals).
        const int families = resolution == 1 ? 1 : ZodFamilies;
        int fewest = std::numeric_limits<int>::max();
        for (int f = 0; f < families; ++f) {
            const TZodHuffman& book = ValueBook(resolution, f);
            int bits = 0;
            for (int i = start; i < end; ++i)
                bits += book.Code(value[size_t(i)]).Length;
            if (bits < fewest) {
                fewest = bits;
                family[size_t(r)] = f;
            }
        }
        bitSize += fewest;
    }
}

void TZodSubBand::Reconstruct() noexcept
{
    if (resolution < 1 || coefficients.empty())
        return;
    for (int r = 0; r < Regions; ++r) {
        // Undoes the scaling of Quantise, with the resolution's gain on top.
        const float step = ZodReconstructionGains[size_t(resolution)] * RegionReference(r) / float(MaxValue());
        const int start = RegionStart(r);
        for (int i = start; i < start + RegionLength(r); ++i)
            coefficients[size_t(i)] = float(value[size_t(i)]) * step;
    }
}

void TZodSubBand::WriteBand(TZodBitStream& aStream) const
{
    ZodResolutionCodes().WriteCode(aStream, resolution);
    if (resolution < 1)
        return;
    aStream.WriteBits(uint32_t(maxLevel), LevelBits);
    aStream.WriteBits(uint32_t(partition), PartitionBits);
    for (const int k : offset)
        aStream.WriteBits(uint32_t(k), OffsetBits);
    if (resolution > 1)
        for (const int f : family)
            aStream.WriteBits(uint32_t(f), FamilyBits);
    for (int r = 0; r < Regions; ++r) {
        const TZodHuffman& book = ValueBook(resolution, family[size_t(r)]);
        const int start = RegionStart(r);
        for (int i = start; i < start + RegionLength(r); ++i)
            book.WriteCode(aStream, value[size_t(i)]);
    }
}

TZodSubBand::TReadResult TZodSubBand::ReadBand(TZodBitStream& aStream)
{
    const auto corrupt = [this] {
        // Resolution 0 makes later calls treat a half-read band as silent.
        resolution = 0;
        return TReadResult::Corrupt;
    };
    const std::optional<int> coded = ZodResolutionCodes().ReadCode(aStream);
    if (!coded)
        return corrupt();
    resolution = *coded;
    if (resolution < 1)
        return TReadResult::Read;
    maxLevel = int(aStream.ReadBits(LevelBits));
    partition = int(aStream.ReadBits(PartitionBits));
    for (int& k : offset)
        k = int(aStream.ReadBits(OffsetBits));
    // Clears families left from an earlier band, as resolution 1 reads none.
    family.fill(0);
    if (resolution > 1)
        for (int& f : family)
            f = int(aStream.ReadBits(FamilyBits));
    // One check covers all the fixed fields; from here on ReadCode notices the end of the buffer
    // itself.
    if (aStream.Overrun())
        return corrupt();

    TUsage& usage = SharedUsage();
    for (int r = 0; r < Regions; ++r) {
        const TZodHuffman& book = ValueBook(resolution, family[size_t(r)]);
        const int start = RegionStart(r);
        for (int i = start; i < start + RegionLength(r); ++i) {
            const std::optional<int> v = book.ReadCode(aStream);
            if (!v)
                return corrupt();
            value[size_t(i)] = *v;
        }
        // Counted as each region is read, so a band that proves corrupt further on keeps its
        // earlier counts.
        if (resolution > 1 && usage.Counting)
            ++usage.Regions[size_t(resolution - ZodLowestValueResolution)][size_t(family[size_t(r)])];
    }
    Reconstruct();
    return TReadResult::Read;
}

// One switch for all bands of the program, on whatever thread they run.
void TZodSubBand::SetCountingUsage(bool aOn) noexcept { SharedUsage().Counting = aOn; }

void TZodSubBand::ClearUsage() noexcept
{
    for (auto& resolution : SharedUsage().Regions)
        for (std::atomic<int>& count : resolution)
            count = 0;
}

int TZodSubBand::Usage(int aResolution, int aFamily)
{
    // Throws std::out_of_range for a family outside 0 .. 3 or a resolution outside 2 .. 6;
    // resolution 1 has no counter.
    return SharedUsage().Regions.at(size_t(aResolution - ZodLowestValueResolution)).at(size_t(aFamily));
}
