/*
 * Checks one sub-band's path from coefficients to bits and back against known levels, hand-worked
 * values and round trips. A band is given a view of its coefficients, Analyse derives levels,
 * partition and region offsets and selects resolution 6, SetResolution then chooses the value
 * range, and Reconstruct or ReadBand writes rebuilt coefficients through the view. The array
 * behind the view must therefore outlive its use by the band. The first tests do without a bit
 * stream, the middle ones add the transform, and the coding tests share WriteShaped, which writes
 * a band and checks its size and code choice. Usage counters are shared by all bands, so their
 * test compares totals before and after.
 */
#include "audiofiles/zod/ZodSubBand.h"
#include "audiofiles/zod/ZodHuffmanCodec.h"
#include "audiofiles/zod/ZodTransform.h"

#include "ZodTestStream.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace {

constexpr int Size = TZodSubBand::Size;
using TBand = std::array<float, Size>;

// Full scale is level 127, so level 121 is 10^(-6/20), about 0.501, and level 1 is 10^(-126/20),
// about 5.01e-7.
TEST(ZodBandTables, LevelsStepOneDecibelDownFromFullScale)
{
    const auto& t = ZodLevelTable();
    EXPECT_EQ(t[127], 1.0f);
    for (int i = 0; i < 128; ++i)
        EXPECT_FLOAT_EQ(t[size_t(i)], float(std::pow(10.0, (i - 127) / 20.0))) << i;
    // The three lengths of a row must cover the band exactly, because the regions are laid end to
    // end and leave no coefficient without a reference.
    for (const auto& row : ZodPartitionTable)
        EXPECT_EQ(row[0] + row[1] + row[2], Size);
    // Each gain is a sum of few powers of two, so exact comparison works: 1 - 1/4 = 0.75 at
    // resolution 1 and 1 - 1/128 = 0.9921875 at resolution 6.
    for (int r = 1; r <= 6; ++r)
        EXPECT_EQ(ZodReconstructionGains[size_t(r)], 1.0f - std::ldexp(1.0f, -(r + 1))) << r;
}

TEST(ZodSubBand, SilentBandCodesTheSmallestLevelAtEveryResolution)
{
    // The band works on x itself, so the later fill and Reconstruct calls act on the same 64
    // floats.
    TBand x{};
    TZodSubBand band;
    band.SetCoefficients(x);
    band.Analyse();
    EXPECT_EQ(band.Resolution(), 6);
    EXPECT_EQ(band.maxAM(), 1);
    for (int r = 0; r < TZodSubBand::Regions; ++r)
        EXPECT_EQ(band.RegionOffset(r), 0);
    // Analyse holds magnitudes at a floor of 5e-7. That is about 126.02 dB below full scale, and
    // 127 - 126.02 rounds to level 1, so silence still has a usable reference.
    for (int i = 0; i < Size; ++i) {
        ASSERT_EQ(band.Magnitude(i), 5e-7f);
        ASSERT_EQ(band.Level(i), 1);
    }
    // The floor is 5e-7 / 5.01e-7 = 0.998 of the reference, so it rounds to the largest value: 1
    // at resolution 1, 32 at resolution 6. Changing the resolution needs no new Analyse.
    for (int r = 1; r <= 6; ++r) {
        band.SetResolution(r);
        // Clearing x shows that Reconstruct works from what Analyse kept and not from the current
        // coefficients, and that the floats checked below were written in this round.
        x.fill(0);
        band.Reconstruct();
        const float decoded = ZodReconstructionGains[size_t(r)] * ZodLevelTable()[1];
        for (int i = 0; i < Size; ++i) {
            ASSERT_EQ(band.Value(i), 1 << (r - 1)) << "resolution " << r;
            ASSERT_FLOAT_EQ(x[size_t(i)], decoded) << "resolution " << r;
        }
    }
    // The products are about 0.75 * 5.01e-7 = 3.76e-7 and 0.992 * 5.01e-7 = 4.97e-7, which pins
    // the absolute size of decoded silence as well as the relation checked in the loop.
    EXPECT_NEAR(ZodReconstructionGains[1] * ZodLevelTable()[1], 3.8e-7, 0.05e-7);
    EXPECT_NEAR(ZodReconstructionGains[6] * ZodLevelTable()[1], 5.0e-7, 0.05e-7);
    // At resolution 0 a decoder keeps the zeros it put there.
    band.SetResolution(0);
    x.fill(0);
    band.Reconstruct();
    EXPECT_TRUE(std::all_of(x.begin(), x.end(), [](float v) { return v == 0; }));
}

// One loud coefficient at index 0 (level 127, region 1's reference 1.0), the probe at index 2
// in the same region, everything else silent.
struct TProbeCase {
    // Becomes part of the test name, so within a table it must be unique and use only letters,
    // digits and underscores.
    const char* Name;
    float Loud;
    float Probe;
    int Resolution;
    int ExpectLoud;
    int ExpectProbe;
    // The loud coefficient after Reconstruct: sign times reference 1.0 times the gain, such as
    // 0.875 at resolution 2.
    float DecodedLoud;
};

class ZodSubBandQuantise : public testing::TestWithParam<TProbeCase> {};

// The largest value at resolution r is 2^(r-1), and a magnitude is scaled to it relative to the
// region reference. At resolution 4 a probe of 0.3 gives 0.3 * 8 = 2.4, so 2.
TEST_P(ZodSubBandQuantise, AgainstTheRegionReference)
{
    const TProbeCase& c = GetParam();
    TBand x{};
    x[0] = c.Loud;
    x[2] = c.Probe;
    TZodSubBand band;
    band.SetCoefficients(x);
    band.Analyse();
    // Even 2.5 yields level 127, since levels stop at full scale. With offset 0 the reference is
    // then 1.0, which the expected values in the table rest on.
    ASSERT_EQ(band.maxAM(), 127);
    ASSERT_EQ(band.RegionOffset(0), 0);
    band.SetResolution(c.Resolution);
    EXPECT_EQ(band.Value(0), c.ExpectLoud);
    EXPECT_EQ(band.Value(2), c.ExpectProbe);
    band.Reconstruct();
    EXPECT_FLOAT_EQ(x[0], c.DecodedLoud);
}

// Resolution 1 has its own rule: half the reference or more gives 1, where rounding to even would
// give 0. Above it ties go to even: 0.25 * 2 = 0.5 becomes 0, and 0.75 * 2 = 1.5 becomes 2, with
// the sign put back afterwards.
INSTANTIATE_TEST_SUITE_P(Table, ZodSubBandQuantise,
                         testing::Values(TProbeCase{"FullScaleAtResolution6", 1.0f, 0, 6, 32, 0, 0.9921875f},
                                         TProbeCase{"AboveFullScaleIsLimited", 2.5f, 0, 6, 32, 0, 0.9921875f},
                                         TProbeCase{"NegativeFullScale", -1.0f, 0, 6, -32, 0, -0.9921875f},
                                         TProbeCase{"ZeroCountsAsPositive", 1.0f, -0.0f, 1, 1, 0, 0.75f},
                                         TProbeCase{"Resolution1HalfIsOne", 1.0f, 0.5f, 1, 1, 1, 0.75f},
                                         TProbeCase{"Resolution1BelowHalfIsZero", 1.0f, -0.49f, 1, 1, 0, 0.75f},
                                         TProbeCase{"HalfRoundsToEvenZero", 1.0f, 0.25f, 2, 2, 0, 0.875f},
                                         TProbeCase{"HalfRoundsToEvenTwo", 1.0f, -0.75f, 2, 2, -2, 0.875f},
                                         TProbeCase{"Resolution4", 1.0f, 0.3f, 4, 8, 2, 0.96875f}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Bands whose magnitudes are constant within the regions of one row choose that row, and each
// region's offset follows its peak level below maxAM.
struct TPartitionCase {
    const char* Name;
    int Row;
    // One magnitude for each region, in band order. The loudest need not come first, as the Row4
    // case shows.
    float Amplitudes[3];
    // These are offset indices, not decibels: 6 dB below the peak is index 2 and 20 dB is index 5.
    // The chosen offset does not exceed the gap, so the reference stays at or above the region's
    // level. Index 7 is the last one and also serves gaps of 40 and 46 dB.
    int Offsets[3];
};

class ZodSubBandPartition : public testing::TestWithParam<TPartitionCase> {};

TEST_P(ZodSubBandPartition, FollowsTheRegionsOfEqualMagnitude)
{
    const TPartitionCase& c = GetParam();
    TBand x{};
    // i runs on through all three regions while n counts within one, so the amplitudes fill the
    // band without gaps. The alternating sign shows that the partition is chosen by magnitude
    // alone.
    int i = 0;
    for (int r = 0; r < 3; ++r)
        for (int n = 0; n < ZodPartitionTable[size_t(c.Row)][size_t(r)]; ++n, ++i)
            x[size_t(i)] = (i % 2 ? -1 : 1) * c.Amplitudes[r];
    TZodSubBand band;
    band.SetCoefficients(x);
    band.Analyse();
    EXPECT_EQ(band.Partition(), c.Row);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(band.RegionOffset(r), c.Offsets[r]) << "region " << r;
        EXPECT_EQ(band.RegionLength(r), ZodPartitionTable[size_t(c.Row)][size_t(r)]);
    }
    // The last region ends at the end of the band, so its start must agree with the lengths of the
    // other two.
    EXPECT_EQ(band.RegionStart(2), Size - band.RegionLength(2));
}

INSTANTIATE_TEST_SUITE_P(Table, ZodSubBandPartition,
                         testing::Values(
                             // Levels 127, 121 (6 dB down), 107 (20 dB down: offset 18 is the largest within).
                             TPartitionCase{"Row7", 7, {1.0f, 0.5f, 0.1f}, {0, 2, 5}},
                             TPartitionCase{"Row4LeavesTenForRegion3", 4, {0.01f, 0.001f, 0.2f}, {6, 7, 0}},
                             TPartitionCase{"Row14LeavesTenForRegion3", 14, {0.2f, 0.02f, 0.05f}, {0, 5, 4}},
                             TPartitionCase{"Row15Splits5And54And5", 15, {0.3f, 0.03f, 0.003f}, {0, 5, 7}},
                             // All rows are equally uniform: the first wins.
                             TPartitionCase{"UniformTakesRow0", 0, {0.4f, 0.4f, 0.4f}, {0, 0, 0}}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A band's peak lies within half a decibel of its region's reference, so it quantises to the
// largest value up to resolution 4 and to no less than 0.944 of it above (15 of 16, 30 of 32);
// the rebuilt band improves with each resolution step.
TEST(ZodSubBand, NoiseBandsImproveWithResolutionAndKeepTheirPeakAtTheTop)
{
    // Low enough that resolution 1 passes the first comparison; from then on each step has to gain
    // more than 3 dB over the one before.
    double previousSnr = -100;
    for (int r = 1; r <= 6; ++r) {
        // Energies are summed over all 40 seeds before the ratio is taken. Amplitude falls as 0.9
        // / seed, so the loud early seeds weigh most.
        double signal = 0, error = 0;
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            const std::vector<float> noise = SeededNoise(Size, seed, 0.9f / float(seed));
            TBand x{};
            std::copy(noise.begin(), noise.end(), x.begin());
            // Reconstruct overwrites x, so the error needs a copy taken beforehand.
            const TBand original = x;
            TZodSubBand band;
            band.SetCoefficients(x);
            band.Analyse();
            band.SetResolution(r);
            const auto peak = std::max_element(original.begin(), original.end(),
                                               [](float a, float b) { return std::fabs(a) < std::fabs(b); });
            const int at = int(peak - original.begin());
            const int m = band.MaxValue();
            // The integer division allows no slack up to a largest value of 8, where m / 16 is 0,
            // then 1 at 16 and 2 at 32. Half a decibel is a factor of 0.944, and 0.944 * 32 = 30.2
            // still rounds to 30.
            ASSERT_GE(std::abs(band.Value(at)), m - m / 16) << "resolution " << r << " seed " << seed;
            ASSERT_LE(std::abs(band.Value(at)), m);
            band.Reconstruct();
            for (int i = 0; i < Size; ++i) {
                signal += double(original[size_t(i)]) * original[size_t(i)];
                error += double(original[size_t(i)] - x[size_t(i)]) * (original[size_t(i)] - x[size_t(i)]);
            }
        }
        const double snr = 10 * std::log10(signal / error);
        EXPECT_GT(snr, previousSnr + 3) << "resolution " << r;
        previousSnr = snr;
    }
    EXPECT_GT(previousSnr, 30);
}

// The 32 bands split a block's coefficients in order: a tone at the centre frequency of band b,
// (rate / 2) (b + 0.5) / 32, has its peak level in band b at every sample rate of the format.
struct TBandEdgeCase {
    int Rate;
    int Band;
};

class ZodSubBandSplit : public testing::TestWithParam<TBandEdgeCase> {};

TEST_P(ZodSubBandSplit, ToneAtABandCentreLandsInThatBand)
{
    const TBandEdgeCase& c = GetParam();
    // For 44100 Hz and band 15 this is 22050 * 15.5 / 32, about 10680 Hz.
    const double centre = c.Rate / 2.0 * (c.Band + 0.5) / TZodSubBand::Bands;
    const std::vector<float> x = Sine(3 * TZodTransform::StepSize, centre, c.Rate, 0.1);
    TZodTransform t(0);
    // Only the coefficients of the third step are examined, when the transform has been fed real
    // signal in the steps before it.
    for (int s = 0; s < 3; ++s)
        ASSERT_TRUE(t.ForwardTransform(std::span(x).subspan(size_t(s * TZodTransform::StepSize))));
    std::array<TZodSubBand, TZodSubBand::Bands> bands;
    // Analyse gives at least level 1, so band 0 always replaces the starting values. The strict
    // comparison keeps the lowest band on a tie.
    int loudest = -1, loudestLevel = 0;
    for (int b = 0; b < TZodSubBand::Bands; ++b) {
        bands[size_t(b)].SetCoefficients(t.Coefficients().subspan(size_t(b * Size)).first<Size>());
        bands[size_t(b)].Analyse();
        if (bands[size_t(b)].maxAM() > loudestLevel) {
            loudestLevel = bands[size_t(b)].maxAM();
            loudest = b;
        }
    }
    EXPECT_EQ(loudest, c.Band);
    // The neighbours of the band lie well below it.
    for (const int b : {c.Band - 1, c.Band + 1}) {
        if (b >= 0 && b < TZodSubBand::Bands) {
            EXPECT_LT(bands[size_t(b)].maxAM(), loudestLevel - 20) << "band " << b;
        }
    }
}

std::vector<TBandEdgeCase> BandEdgeCases()
{
    // Eight rates with five bands give 40 cases. The bands take in both ends of the spectrum,
    // their inner neighbours and one in the middle.
    std::vector<TBandEdgeCase> cases;
    for (const int rate : {8000, 11025, 16000, 22050, 32000, 44100, 48000, 96000})
        for (const int band : {0, 1, 15, 30, 31})
            cases.push_back({rate, band});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, ZodSubBandSplit, testing::ValuesIn(BandEdgeCases()), [](const auto& info) {
    return std::to_string(info.param.Rate) + "Hz_Band" + std::to_string(info.param.Band);
});

// Split into bands, coded at resolution 6 and merged back through the inverse transform: frames
// of full-scale noise clip in the spectrum; silence and quiet noise come through.
struct TChainCase {
    const char* Name;
    float Amplitude;
    // Not used for the silent case, where the signal energy is zero and a ratio says nothing; that
    // case limits the absolute difference instead.
    double MinSnrDb;
};

class ZodSubBandChain : public testing::TestWithParam<TChainCase> {};

TEST_P(ZodSubBandChain, ThroughTransformAndBands)
{
    const TChainCase& c = GetParam();
    constexpr int Step = TZodTransform::StepSize;
    const std::vector<float> x = SeededNoise(8 * Step, 9, c.Amplitude);
    std::vector<float> y(x.size());
    TZodTransform t(0);
    std::array<TZodSubBand, TZodSubBand::Bands> bands;
    // The views are set once, before any transform. This relies on the transform keeping its
    // coefficients in the same storage, so that each ForwardTransform refills what the bands see
    // and each InverseTransform reads what they rebuilt.
    for (int b = 0; b < TZodSubBand::Bands; ++b)
        bands[size_t(b)].SetCoefficients(t.Coefficients().subspan(size_t(b * Size)).first<Size>());
    for (int s = 0; s < 8; ++s) {
        ASSERT_TRUE(t.ForwardTransform(std::span(x).subspan(size_t(s * Step))));
        // No SetResolution call is needed, as Analyse leaves the band at resolution 6. Analyse
        // must come first in every step, or Reconstruct would repeat the previous step's values.
        for (auto& band : bands) {
            band.Analyse();
            band.Reconstruct();
        }
        ASSERT_TRUE(t.InverseTransform(std::span(y).subspan(size_t(s * Step))));
    }
    // Output lags input by Delay samples, so y at Step + k is compared with x at Step - Delay + k.
    // The first and last of the eight output steps are left out.
    const std::span<const float> ref = std::span(x).subspan(Step - TZodTransform::Delay, 6 * Step);
    const std::span<const float> got = std::span(y).subspan(Step, 6 * Step);
    if (c.Amplitude == 0) {
        EXPECT_LT(MaxAbsDiff(ref, got), 1e-5);   // coded silence is the smallest level, about -120 dBFS
    } else {
        EXPECT_GE(SnrDb(ref, got), c.MinSnrDb);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ZodSubBandChain,
                         testing::Values(TChainCase{"Silence", 0.0f, 0}, TChainCase{"QuietNoise", 0.01f, 30},
                                         TChainCase{"FullScaleNoise", 1.0f, 20}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Bands of different shapes: silence, full scale and beyond, and seeded noise under envelopes
// that favour few, some or many large values.
TBand ShapedBand(int aShape, uint32_t aSeed)
{
    TBand x{};
    const std::vector<float> noise = SeededNoise(Size, aSeed);
    for (int i = 0; i < Size; ++i) {
        const float n = noise[size_t(i)];
        switch (aShape % 6) {
        case 0:
            x[size_t(i)] = 0;
            break;
        case 1:
            // Every third value is -3, beyond full scale, and the others are exactly 1, so the
            // whole band quantises to the largest value with mixed signs.
            x[size_t(i)] = (i % 3 ? 1.0f : -3.0f);
            break;
        case 2:
            x[size_t(i)] = n;
            break;
        case 3:
            // The envelope falls to exp(-6.3), about 0.002, at index 63, so the regions end up
            // with very different references.
            x[size_t(i)] = n * std::exp(-0.1f * float(i));
            break;
        case 4:
            // Cubing keeps the sign and pushes middling values towards zero: 0.5 becomes 0.125.
            x[size_t(i)] = n * n * n;
            break;
        default:
            // One value in seven stands at full noise height among values a hundred times smaller,
            // and the seed shifts where they fall.
            x[size_t(i)] = (aSeed + uint32_t(i)) % 7 == 0 ? n : 0.01f * n;
            break;
        }
    }
    return x;
}

// Enough bytes for the largest band: 5 + 26 header bits and 64 values of at most 7 bits.
using TBandBytes = std::array<uint8_t, 64>;

// Carries what a reading test needs: the stream, its exact length in bits and the floats a reader
// must arrive at.
struct TCoded {
    TBand Decoded{};   // what the writer's own reconstruction gives
    TBandBytes Bytes{};
    size_t Bits = 0;
};

// Writes a band of coefficients at a resolution; checks the estimate against the bits written
// and that each region's family codes it in no more bits than any other.
TCoded WriteShaped(const TBand& aBand, int aResolution, TZodSubBand& aWriter)
{
    TCoded c;
    // The copy becomes the writer's working array: it holds the input until Reconstruct at the end
    // replaces it with decoded values.
    c.Decoded = aBand;
    aWriter.SetCoefficients(c.Decoded);
    aWriter.Analyse();
    aWriter.SetResolution(aResolution);
    TZodBitStream s = ZodStreamOn(c.Bytes);
    aWriter.WriteBand(s);
    EXPECT_FALSE(s.Overrun());
    c.Bits = s.Position();
    EXPECT_EQ(c.Bits, size_t(aWriter.BitSize())) << "resolution " << aResolution;
    // Resolution 0 writes no values and resolution 1 uses the sign codes, so a family is chosen
    // only from resolution 2 on.
    if (aResolution > 1) {
        for (int r = 0; r < TZodSubBand::Regions; ++r) {
            // Adds up the code lengths of one region under a given family's book, an exhaustive
            // count to hold against the writer's own choice.
            const auto bits = [&](int aFamily) {
                int n = 0;
                for (int i = aWriter.RegionStart(r); i < aWriter.RegionStart(r) + aWriter.RegionLength(r); ++i)
                    n += ZodValueCodes(aFamily, aResolution).Code(aWriter.Value(i)).Length;
                return n;
            };
            for (int f = 0; f < ZodFamilies; ++f) {
                EXPECT_LE(bits(aWriter.RegionFamily(r)), bits(f)) << "region " << r << " family " << f;
                if (f < aWriter.RegionFamily(r)) {
                    EXPECT_LT(bits(aWriter.RegionFamily(r)), bits(f)) << "a tie goes to the lower family";
                }
            }
        }
    }
    aWriter.Reconstruct();
    return c;
}

// Every shape at every resolution reads back field for field and rebuilds exactly what the
// writer's reconstruction gives, and every family of every value resolution gets used.
TEST(ZodSubBandCoding, WriteThenReadAtEveryResolution)
{
    // Families seen at each resolution, indexed by the resolution itself; the entries for 0 and 1
    // stay empty.
    std::array<std::set<int>, TZodSubBand::MaxResolution + 1> families;
    for (int res = 0; res <= TZodSubBand::MaxResolution; ++res) {
        for (uint32_t seed = 1; seed <= 60; ++seed) {
            // Sixty seeds give each of the six shapes ten different noise sequences.
            const int shape = int(seed % 6);
            SCOPED_TRACE("resolution " + std::to_string(res) + " shape " + std::to_string(shape) + " seed " +
                         std::to_string(seed));
            TZodSubBand writer;
            const TCoded c = WriteShaped(ShapedBand(shape, seed), res, writer);
            TBandBytes bytes = c.Bytes;
            TZodBitStream s = ZodStreamOn(bytes);
            TBand decoded{};
            TZodSubBand reader;
            reader.SetCoefficients(decoded);
            ASSERT_EQ(reader.ReadBand(s), TZodSubBand::TReadResult::Read);
            EXPECT_EQ(s.Position(), c.Bits);
            ASSERT_EQ(reader.Resolution(), res);
            // Only the resolution code is in the stream here, so there are no further fields to
            // compare.
            if (res == 0) {
                EXPECT_EQ(c.Bits, 5u);
                EXPECT_TRUE(std::all_of(decoded.begin(), decoded.end(), [](float v) { return v == 0; }));
                continue;
            }
            EXPECT_EQ(reader.maxAM(), writer.maxAM());
            EXPECT_EQ(reader.Partition(), writer.Partition());
            for (int r = 0; r < TZodSubBand::Regions; ++r) {
                EXPECT_EQ(reader.RegionOffset(r), writer.RegionOffset(r));
                if (res > 1) {
                    EXPECT_EQ(reader.RegionFamily(r), writer.RegionFamily(r));
                    families[size_t(res)].insert(writer.RegionFamily(r));
                }
            }
            // ReadBand has already rebuilt decoded, with no separate Reconstruct call. The floats
            // must match exactly, because reader and writer derive them from the same integers and
            // tables.
            for (int i = 0; i < Size; ++i) {
                ASSERT_EQ(reader.Value(i), writer.Value(i)) << i;
                ASSERT_EQ(decoded[size_t(i)], c.Decoded[size_t(i)]) << i;
            }
        }
    }
    for (int res = 2; res <= TZodSubBand::MaxResolution; ++res)
        EXPECT_EQ(families[size_t(res)].size(), size_t(ZodFamilies)) << "resolution " << res;
}

TEST(ZodSubBandCoding, SilencedBandCostsFiveBitsAndLeavesTheCoefficients)
{
    TZodSubBand writer;
    const TCoded c = WriteShaped(ShapedBand(1, 1), 0, writer);
    EXPECT_EQ(writer.BitSize(), 5);
    EXPECT_EQ(c.Bits, 5u);
    // A full band of silence still costs its header and values: only resolution 0 is cheap.
    TZodSubBand quiet;
    WriteShaped(ShapedBand(0, 1), 1, quiet);
    // The 20 bits are 7 for the peak level, 4 for the partition and three offsets of 3 bits.
    // Family bits are absent at resolution 1, and each silent coefficient costs one code for the
    // value 1.
    EXPECT_EQ(quiet.BitSize(), ZodResolutionCodes().Code(1).Length + 20 + Size * ZodSignCodes().Code(1).Length);

    TBandBytes bytes = c.Bytes;
    TZodBitStream s = ZodStreamOn(bytes);
    TBand kept;
    // A value other than zero tells coefficients left alone from coefficients cleared by the
    // reader.
    kept.fill(0.25f);
    TZodSubBand reader;
    reader.SetCoefficients(kept);
    ASSERT_EQ(reader.ReadBand(s), TZodSubBand::TReadResult::Read);
    EXPECT_EQ(reader.Resolution(), 0);
    EXPECT_TRUE(std::all_of(kept.begin(), kept.end(), [](float v) { return v == 0.25f; }));
}

// A band cut short anywhere reads as corrupt and silent, with its coefficients untouched.
TEST(ZodSubBandCoding, TruncatedBandIsCorrupt)
{
    // These cover a stream of the resolution code alone, one with sign codes and no families, and
    // the smallest and largest value books.
    for (const int res : {0, 1, 2, 6}) {
        TZodSubBand writer;
        TCoded c = WriteShaped(ShapedBand(2, 7), res, writer);
        // The condition leaves at least one written bit out of each prefix. For the 5 bits of
        // resolution 0 only the empty prefix qualifies.
        for (size_t keep = 0; keep * 8 < c.Bits; ++keep) {
            TZodBitStream s = ZodStreamOn(std::span(c.Bytes).first(keep));
            TBand decoded{};
            TZodSubBand reader;
            reader.SetCoefficients(decoded);
            EXPECT_EQ(reader.ReadBand(s), TZodSubBand::TReadResult::Corrupt)
                << "resolution " << res << " bytes " << keep;
            EXPECT_EQ(reader.Resolution(), 0);
            EXPECT_TRUE(std::all_of(decoded.begin(), decoded.end(), [](float v) { return v == 0; }));
        }
    }
}

// The first 16 bits, read as a code of the book, that lead to a code the book does not have.
std::optional<uint32_t> MissingCode(const TZodHuffman& aBook)
{
    for (uint32_t bits = 0; bits < 0x10000; ++bits) {
        // Two spare zero bytes follow the pattern, so that running out of data is not mistaken for
        // a missing code; the Overrun check below excludes that case as well.
        std::array<uint8_t, 4> bytes{};
        TZodBitStream s = ZodStreamOn(bytes);
        s.WriteBits(bits, 16);
        s.Reset();
        if (!aBook.ReadCode(s) && !s.Overrun())
            return bits;
    }
    return std::nullopt;
}

TEST(ZodSubBandCoding, ValueWithoutACodeIsCorrupt)
{
    int tried = 0;
    for (int f = 0; f < ZodFamilies; ++f) {
        for (int res = 2; res <= TZodSubBand::MaxResolution; ++res) {
            const std::optional<uint32_t> missing = MissingCode(ZodValueCodes(f, res));
            if (!missing)
                continue;
            ++tried;
            TBandBytes bytes{};
            TZodBitStream s = ZodStreamOn(bytes);
            // Builds the band by hand in the order ReadBand expects: resolution, peak level,
            // partition, offsets, families, values. The header is valid, so only the first value
            // can be at fault.
            ZodResolutionCodes().WriteCode(s, res);
            s.WriteBits(127, 7);
            s.WriteBits(0, 4);
            s.WriteBits(0, 9);
            // Puts the same 2-bit family in all three regions, so the book in use does not depend
            // on which region comes first. Family 2 gives 2 + 8 + 32 = 42.
            s.WriteBits(uint32_t(f | f << 2 | f << 4), 6);
            s.WriteBits(*missing, 16);
            s.Reset();
            TBand decoded{};
            TZodSubBand reader;
            reader.SetCoefficients(decoded);
            EXPECT_EQ(reader.ReadBand(s), TZodSubBand::TReadResult::Corrupt) << "family " << f << " resolution " << res;
            // The buffer is long enough, so without an overrun the corrupt result must come from
            // the missing code and not from truncation.
            EXPECT_FALSE(s.Overrun());
            EXPECT_EQ(reader.Resolution(), 0);
            EXPECT_TRUE(std::all_of(decoded.begin(), decoded.end(), [](float v) { return v == 0; }));
        }
    }
    if (tried == 0)
        GTEST_SKIP() << "every value book is complete: no bit pattern leads to a missing code";
}

// Reading counts each region at resolution 2 and above under its (resolution, family), only while
// counting is switched on.
TEST(ZodSubBandCoding, UsageCountersCountTheRegionsRead)
{
    std::vector<TCoded> coded;
    // Built from the writers' choices, independently of the counters. Twelve bands of three
    // regions give 36 counts at each resolution from 2 up.
    std::array<std::array<int, ZodFamilies>, TZodSubBand::MaxResolution + 1> expected{};
    for (int res = 0; res <= TZodSubBand::MaxResolution; ++res) {
        for (uint32_t seed = 1; seed <= 12; ++seed) {
            TZodSubBand writer;
            // Seeds 1 to 12 pass through each shape twice.
            coded.push_back(WriteShaped(ShapedBand(int(seed), seed), res, writer));
            for (int r = 0; r < TZodSubBand::Regions && res > 1; ++r)
                ++expected[size_t(res)][size_t(writer.RegionFamily(r))];
        }
    }
    // Takes a snapshot of the static totals, which may already hold counts from bands read earlier
    // in the same process.
    const auto usage = [] {
        std::array<std::array<int, ZodFamilies>, TZodSubBand::MaxResolution + 1> u{};
        for (int res = 2; res <= TZodSubBand::MaxResolution; ++res)
            for (int f = 0; f < ZodFamilies; ++f)
                u[size_t(res)][size_t(f)] = TZodSubBand::Usage(res, f);
        return u;
    };
    // A failed ASSERT leaves only this lambda, not the test, and requires it to return void.
    const auto readAll = [&] {
        for (TCoded& c : coded) {
            TZodBitStream s = ZodStreamOn(c.Bytes);
            TBand decoded{};
            TZodSubBand reader;
            reader.SetCoefficients(decoded);
            ASSERT_EQ(reader.ReadBand(s), TZodSubBand::TReadResult::Read);
        }
    };

    // Switched off explicitly, so the first pass does not depend on the state an earlier test left
    // behind.
    TZodSubBand::SetCountingUsage(false);
    const auto before = usage();
    readAll();
    EXPECT_EQ(usage(), before);

    TZodSubBand::SetCountingUsage(true);
    readAll();
    // Switching off again freezes the totals before the snapshot and keeps later tests from
    // counting.
    TZodSubBand::SetCountingUsage(false);
    const auto after = usage();
    // The difference removes whatever the totals held before, so the counts must match exactly and
    // not merely grow.
    for (int res = 2; res <= TZodSubBand::MaxResolution; ++res)
        for (int f = 0; f < ZodFamilies; ++f)
            EXPECT_EQ(after[size_t(res)][size_t(f)] - before[size_t(res)][size_t(f)], expected[size_t(res)][size_t(f)])
                << "resolution " << res << " family " << f;
}

}   // namespace
