/*
 * These tests drive the multiband compressor with noise, impulses and tones and check its output,
 * its reported delay and its settings. Most sound tests follow one path: configure an engine, push
 * samples through it in place, then compare the result with a reference, the delayed input or a
 * level in dB. An engine keeps its past samples between calls, so a comparison starts from a fresh
 * engine or skips the part where the old state still sounds. Settings tests go through an
 * in-memory ini store, or through the lines the engine would write, to compare two engines or two
 * moments.
 */
#include "effects/multiband/MultiBandDynamicCompressor.h"

#include "platform/MemIniFile.h"
#include "effects/multiband/MultiBandTestSettings.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <span>
#include <numbers>
#include <vector>

namespace {

// Tests that set no rate rely on the engine starting at this one: the expected delay of 219 frames
// follows from 5 ms at 44.1 frames per ms.
constexpr int MbRate = 44100;

// Index and Points are filled together so that both name the same built-in curve; everything else
// in the band keeps its default.
TMultiBandBandSettings MbCurve(int aIndex)
{
    TMultiBandBandSettings s;
    s.Dynamics.Index = aIndex;
    s.Dynamics.Points = DynamicBuiltInCurve(aIndex);
    return s;
}

// The mono output of the engine for Input.
std::vector<float> MbRun(TMultiBandDynamicCompressor& aEngine, std::vector<float> aInput)
{
    // The engine overwrites the block it is given. Taking the input by value leaves the caller's
    // signal untouched, so it can serve again as the reference.
    aEngine.ProcessMonoBlock(aInput);
    return aInput;
}

// The peak in dBFS of a tone's last half second through the engine, two seconds long.
double MbTonePeakDb(TMultiBandDynamicCompressor& aEngine, double aHz, double aLevelDb)
{
    const std::vector<float> out = MbRun(aEngine, ::Sine(2 * MbRate, aHz, MbRate, std::pow(10.0, aLevelDb / 20)));
    float peak = 0;
    // Only the second half counts, from frame 44100 of 88200, so the delay, the attack and
    // anything left from an earlier run through the same engine stay out of the peak.
    for (size_t i = out.size() / 2; i < out.size(); ++i)
        peak = std::max(peak, std::fabs(out[i]));
    // Full scale is 1.0, so a peak of 0.5 gives about -6 dB. Complete silence gives minus
    // infinity, which still passes a test for an upper limit.
    return 20 * std::log10(double(peak));
}

}   // namespace

TEST(MultiBandDynamicCompressor, OneBandIsTheBandCompressorTimesTheMaster)
{
    TMultiBandDynamicCompressor engine;
    engine.SetBandCount(1);
    engine.SetBand(0, MbCurve(6));
    // Half is a power of two, so scaling by it rounds nothing at these levels and the outputs can
    // be compared for exact equality.
    engine.MasterGain = 0.5f;
    EXPECT_EQ(engine.GetSampleDelay(), 219) << "no band filter: only the look-ahead";
    TDynamicCompressor reference;
    reference.Stereo = false;
    reference.SetSettings(MbCurve(6).Dynamics);
    const std::vector<float> noise = SeededNoise(20000, 5, 0.3f);
    std::vector<float> expected = noise;
    reference.ProcessMonoBlock(expected);
    const std::vector<float> out = MbRun(engine, noise);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], expected[i] * 0.5f) << i;
}

TEST(MultiBandDynamicCompressor, IdentityRunsAreSampleExactAndBandsAddUpInStep)
{
    TMultiBandDynamicCompressor engine;
    EXPECT_EQ(engine.GetSampleDelay(), 282) << "the 219-frame look-ahead and the filters' 63";
    engine.SetBandCount(1);
    const std::vector<float> noise = SeededNoise(3000, 7, 0.9f);
    // With a single band there is no filter, so the output is the input 219 frames late, bit for
    // bit; the frames before that have no input to match.
    const std::vector<float> bypass = MbRun(engine, noise);
    for (size_t i = 219; i < noise.size(); ++i)
        ASSERT_EQ(bypass[i], noise[i - 219]) << i;

    // Three bands of identity curves: the impulse response is the band filters' sum, its peak
    // where the latency says; the slowest band sets the latency for all.
    for (const int slowAttack : {5, 10}) {
        TMultiBandDynamicCompressor bands;
        TMultiBandBandSettings slow;
        // Only the middle band is changed. At 10 ms it looks further ahead than its neighbours,
        // which must then be held back to stay in step with it.
        slow.Dynamics.Attack = slowAttack;
        bands.SetBand(1, slow);
        const int latency = bands.GetSampleDelay();
        // The rounding is half to even: 5 * 44.1 = 220.5 becomes 220, giving 220 - 1 + 63 = 282.
        // For 10 ms it is 441 - 1 + 63 = 503.
        EXPECT_EQ(latency, int(std::nearbyint(slowAttack * 44.1)) - 1 + 63);
        // The 200 frames past the latency leave room for the filters' tail behind the peak.
        std::vector<float> impulse(size_t(latency) + 200, 0.0f);
        impulse[0] = 1;
        const std::vector<float> response = MbRun(bands, impulse);
        // Magnitudes are compared, so a negative peak would be found as well.
        const auto peak = std::max_element(response.begin(), response.end(),
                                           [](float a, float b) { return std::fabs(a) < std::fabs(b); });
        EXPECT_EQ(peak - response.begin(), latency) << "attack " << slowAttack;
        double worst = 0, worstHz = 0;
        for (int k = 1; k < 200; ++k) {   // 110 Hz .. 21.9 kHz
            // This sum is the response's Fourier transform at k/400 of the rate; its magnitude is
            // the gain there, since the impulse has height 1.
            std::complex<double> sum;
            for (size_t n = 0; n < response.size(); ++n)
                sum += double(response[n]) * std::polar(1.0, -2 * std::numbers::pi * k * double(n) / 400);
            // The absolute value lets a dip count as much as a bump.
            if (const double db = std::fabs(20 * std::log10(std::abs(sum))); db > worst) {
                worst = db;
                worstHz = k * MbRate / 400.0;
            }
        }
        std::printf("band sum ripple (attack %d ms): %.2f dB at %.0f Hz\n", slowAttack, worst, worstHz);
        EXPECT_LT(worst, 6.0) << "a band missing from the sum would leave a hole";
    }
}

// Wherever the blocks end, three compressing bands in stereo give the frame-by-frame result,
// sample for sample.
TEST(MultiBandDynamicCompressor, BlocksOfAnyLengthGiveTheFramesResult)
{
    const std::vector<float> l = SeededNoise(20000, 7, 0.9f), r = SeededNoise(20000, 8, 0.3f);
    // Each run needs an engine of its own: frames left in a used one would change the start of the
    // next output.
    const auto engine = [] {
        auto e = std::make_unique<TMultiBandDynamicCompressor>();
        e->SetStereo(true);
        e->SetSampleRate(MbRate);
        e->ApplyPreset(4, false);
        return e;
    };
    const auto byFrame = engine();
    std::vector<TStereoSample> expected = StereoFrames(l, r);
    for (TStereoSample& f : expected)
        byFrame->ProcessFrame(f);
    // 20000 frames are 78 blocks of 256 with 32 left over, so uneven lengths also try a short
    // block at the end. A length of 1 is the block path's closest match to the frame path.
    for (const size_t length : {1u, 100u, 256u, 257u, 4096u}) {
        const auto e = engine();
        std::vector<TStereoSample> frames = StereoFrames(l, r);
        ProcessInBlocks(frames, length, [&e](std::span<TStereoSample> aBlock) { e->ProcessBlock(aBlock); });
        EXPECT_EQ(DifferingFrames(frames, expected), 0u) << "blocks of " << length;
    }
}

TEST(MultiBandDynamicCompressor, WhiteNoiseThroughIdentityBandsKeepsItsPower)
{
    TMultiBandDynamicCompressor engine;
    const std::vector<float> noise = SeededNoise(MbRate, 9, 0.5f);
    const std::vector<float> out = MbRun(engine, noise);
    double in = 0, sum = 0;
    // Starting at 1000 skips the filters' run-in and keeps i - 282 from going below zero. Input
    // and output are summed over the same stretch of sound, the input read 282 frames earlier to
    // undo the delay.
    for (size_t i = 1000; i < noise.size(); ++i) {
        in += double(noise[i - 282]) * noise[i - 282];
        sum += double(out[i]) * out[i];
    }
    // These are sums of squares, hence 10 and not 20 times the logarithm. The ratio averages over
    // the spectrum, so narrow ripples can be larger than the 1 dB allowed here.
    const double rippleDb = 10 * std::log10(sum / in);
    std::printf("white noise through identity bands: %.3f dB\n", rippleDb);
    EXPECT_NEAR(rippleDb, 0, 1.0);
}

// "None" on every band with the levels at 0 dB leaves every frequency as it was: what a band
// lets fall at its edge the neighbour takes, at any band count, edge, order and rate. Each tone
// is measured once the filters and followers have settled; the worst tone of a case is named.
TEST(MultiBandDynamicCompressor, NoneOnEveryBandLeavesEveryFrequencyAsItWas)
{
    struct TCase {
        int Rate, Bands, Order;
        std::vector<int> Edges;   // none: the defaults of the band count
    };
    const TCase cases[] = {
        {44100, 3, 8, {}}, {44100, 3, 2, {}}, {44100, 3, 1, {}},  {44100, 3, 16, {}},
        {44100, 2, 4, {}}, {44100, 4, 2, {}}, {44100, 5, 8, {}},  {44100, 5, 16, {}},
        {48000, 5, 3, {}}, {96000, 3, 2, {}}, {22050, 4, 12, {}}, {44100, 4, 6, {60, 9000, 9500}},
    };
    for (const TCase& c : cases) {
        TMultiBandDynamicCompressor engine;
        // The rate comes first because half of it bounds the edges, and the band count before the
        // edges because there is one edge fewer than there are bands.
        engine.SetSampleRate(c.Rate);
        engine.SetBandCount(c.Bands);
        engine.SetFilterOrder(c.Order);
        // From the top down, so that each edge lies below the one above it as it is set.
        for (size_t band = c.Edges.size(); band-- > 0;)
            ASSERT_TRUE(engine.SetBandFrequency(int(band), c.Edges[band]));
        for (int band = 0; band < c.Bands; ++band)
            engine.SetBand(band, MbCurve(0));
        std::vector<double> tones{2095};
        // The steps are a third of an octave from 20 Hz. The last would be 20480 Hz, so the top is
        // cut to 20 kHz or 0.45 of the rate, 9922.5 Hz at 22050; the repeated tones this gives do
        // no harm.
        for (int third = 0; third <= 30; ++third)
            tones.push_back(std::min(20.0 * std::pow(2.0, third / 3.0), std::min(20000.0, c.Rate * 0.45)));
        // The edges themselves are added because there two neighbours share the tone and an error
        // in their sum would show.
        for (int band = 0; band + 1 < c.Bands; ++band)
            tones.push_back(engine.GetBandFrequency(band));
        // The halving before the engine and the doubling after it cancel, so the measured gain is
        // the engine's own at half the level.
        const auto process = [&engine](double aX) {
            float x = float(aX * 0.5);
            engine.ProcessMonoBlock(std::span(&x, 1));
            return double(x) * 2;
        };
        double worst = 0, worstHz = 0;
        for (const double hz : tones) {
            const double db = ToneGainDb(process, hz, c.Rate, engine.GetSampleDelay() + 256, c.Rate / 10);
            // The signed value is kept, so a failure tells a loss from a boost. With >= a tone is
            // named even when every gain is exactly 0 dB.
            if (std::fabs(db) >= std::fabs(worst)) {
                worst = db;
                worstHz = hz;
            }
        }
        EXPECT_LT(std::fabs(worst), 0.1) << c.Bands << " bands, order " << c.Order << " at " << c.Rate
                                         << " frames/s: " << worst << " dB at " << worstHz << " Hz";
    }
}

TEST(MultiBandDynamicCompressor, ADisabledBandDropsItsRange)
{
    TMultiBandDynamicCompressor engine;
    // The level with all bands on is taken first, as the measure for the drop once the middle band
    // is off.
    const double on = MbTonePeakDb(engine, 700, -6);
    TMultiBandBandSettings off;
    off.Enabled = false;
    engine.SetBand(1, off);
    EXPECT_LE(MbTonePeakDb(engine, 700, -6), on - 30) << "700 Hz lies in the middle band";
    EXPECT_NEAR(MbTonePeakDb(engine, 8000, -6), -6, 0.5) << "the top band still sounds";
}

TEST(MultiBandDynamicCompressor, BadSettingsAreHeldToTheirRanges)
{
    // A band's own keys live in a section with its number in front, such as "0.S". Edge0 is what
    // the first edge must read afterwards; with one band there is no edge and it reads 0.
    struct TBadCase {
        const char* Key;
        const char* Section;
        int Value;
        int Bands, Order, Edge0;
    };
    // Counts and orders are pulled to the nearest limit: 9 bands become 5, order 99 becomes 16. An
    // edge that does not fit falls back to its default instead: 3000 lies above the second edge at
    // 2000, so 150 stays, while 400 fits and is taken.
    const TBadCase cases[] = {
        {"NumBands", "S", 9, 5, 2, 150},           {"NumBands", "S", 0, 1, 2, 0},
        {"FilterOrder", "S", -4, 3, 1, 150},       {"FilterOrder", "S", 99, 3, 16, 150},
        {"BandFrequency", "0.S", -5, 3, 2, 150},   {"BandFrequency", "0.S", 30000, 3, 2, 150},
        {"BandFrequency", "0.S", 3000, 3, 2, 150}, {"BandFrequency", "0.S", 400, 3, 2, 400},
    };
    for (const TBadCase& c : cases) {
        TMemIniFile ini;
        ini.WriteInteger(c.Section, c.Key, c.Value);
        TMultiBandDynamicCompressor engine;
        engine.ReadSettings(ini, "S");
        EXPECT_EQ(engine.BandCount(), c.Bands) << c.Key << "=" << c.Value;
        EXPECT_EQ(engine.FilterOrder(), c.Order) << c.Key << "=" << c.Value;
        EXPECT_EQ(engine.GetBandFrequency(0), c.Edge0) << c.Key << "=" << c.Value;
    }

    TMemIniFile ini;
    ini.WriteInteger("S", "Gain", -3);
    ini.WriteInteger("0.S", "Index", DynamicUserCurve);   // and not one point
    ini.WriteInteger("0.S", "Gain", -1000);
    ini.WriteInteger("0.S", "Attack", 500);
    ini.WriteInteger("1.S", "Decay", 1);
    TMultiBandDynamicCompressor engine;
    engine.ReadSettings(ini, "S");
    EXPECT_EQ(engine.MasterGain, 0.0f);
    const TMultiBandBandSettings& user = *engine.GetBand(0, 0);
    EXPECT_EQ(user.Dynamics.Points, DynamicBuiltInCurve(0)) << "a user curve without points is the identity";
    EXPECT_EQ(user.Gain, 0.0f);
    EXPECT_EQ(user.Dynamics.Attack, 100);
    EXPECT_EQ(engine.GetBand(0, 1)->Dynamics.Decay, 10);
    EXPECT_EQ(engine.GetBand(0, 2)->Dynamics.Index, 4) << "the default curve of a band";
    EXPECT_NEAR(TMultiBandDynamicCompressor().MasterGain, 1.0f, 0);
}

// An edge must lie above the band below's, below the band above's and below half the rate; one
// that does not is refused and the edges stay as they were, so that they are saved and read back.
TEST(MultiBandDynamicCompressor, AnEdgeThatWouldMakeBandsOverlapIsRefused)
{
    TMultiBandDynamicCompressor engine;   // 3 bands: 150 and 2000 Hz at 44.1 kHz
    // The rows share one engine, so their order matters: the refused ones come first and are
    // judged against 150 and 2000. The limits themselves are excluded, so 2000 is refused for edge
    // 0 and 1999 taken. Three bands have only edges 0 and 1, hence the refusal of 2 and -1.
    struct TEdgeCase {
        int Band, Hz;
        bool Taken;
    } rows[] = {{0, 2000, false}, {0, 0, false},    {1, 150, false},  {1, 22050, false},
                {2, 5000, false}, {-1, 100, false}, {1, 22049, true}, {0, 1999, true}};
    for (const TEdgeCase& row : rows) {
        const std::vector<int> before{engine.GetBandFrequency(0), engine.GetBandFrequency(1)};
        EXPECT_EQ(engine.SetBandFrequency(row.Band, row.Hz), row.Taken) << row.Band << ": " << row.Hz;
        if (!row.Taken) {
            EXPECT_EQ(engine.GetBandFrequency(0), before[0]) << row.Band << ": " << row.Hz;
            EXPECT_EQ(engine.GetBandFrequency(1), before[1]) << row.Band << ": " << row.Hz;
        }
    }
    // Both ends of the range are exclusive: edge 1 may go from 2000 to 22049.
    EXPECT_EQ(engine.BandFrequencyRange(1).Above, 1999);
    EXPECT_EQ(engine.BandFrequencyRange(1).Below, 22050);
    TMemIniFile ini;
    engine.WriteSettings(ini, "S");
    TMultiBandDynamicCompressor again;
    again.ReadSettings(ini, "S");
    EXPECT_EQ(again.GetBandFrequency(0), 1999);
    EXPECT_EQ(again.GetBandFrequency(1), 22049);
}

TEST(MultiBandDynamicCompressor, PresetsSetThreeBandsOnTheirCurve)
{
    TMultiBandDynamicCompressor engine;
    // Starting from five bands shows that the preset itself brings the count back to three.
    engine.SetBandCount(5);
    engine.ApplyPreset(3, false);
    EXPECT_EQ(engine.BandCount(), 3);
    // This is -3 dB as a factor: 10 to the power of -3/20.
    EXPECT_NEAR(engine.MasterGain, 0.707946f, 1e-6);
    for (int band = 0; band < 3; ++band) {
        const TDynamicSettings& d = engine.GetBand(0, band)->Dynamics;
        EXPECT_EQ(d.Index, 5) << "Compress 2:3";
        EXPECT_EQ(d.Points, DynamicBuiltInCurve(5));
        EXPECT_EQ(std::tie(d.Attack, d.Hold, d.Decay), std::make_tuple(5, 10, 100));
    }
    for (const auto& [preset, curve] : {std::pair{0, 2}, {1, 3}, {7, 9}, {8, 2}, {9, 2}}) {
        engine.ApplyPreset(preset, false);
        EXPECT_EQ(engine.GetBand(0, 1)->Dynamics.Index, curve) << "preset " << preset;
    }
}

// Each band alone brings its tone from -40 to -26 dBFS (1:2 and -3 dB). In the sum the other
// bands add their compressors' view of the tone: what leaks through their filters lies far
// below and the 1:2 curve raises it by up to 35 dB, so the sum strays further; it is reported.
TEST(MultiBandDynamicCompressor, TonesInEveryBandAreCompressedAlike)
{
    TMultiBandDynamicCompressor engine;
    engine.ApplyPreset(4, false);   // compress 1:2, master -3 dB
    engine.SetFilterOrder(16);
    const std::pair<double, int> tones[] = {{50.0, 0}, {550.0, 1}, {8000.0, 2}};
    // These levels are only printed, and must be taken before the loop below starts to switch
    // bands off.
    for (const auto& [hz, band] : tones)
        std::printf("%5.0f Hz at -40 dBFS through all bands: %.2f dBFS\n", hz, MbTonePeakDb(engine, hz, -40));
    for (const auto& [hz, band] : tones) {
        for (int other = 0; other < 3; ++other) {
            // Copying the band's present settings keeps the preset's curve; only Enabled changes,
            // which also turns a band back on that an earlier round had switched off.
            TMultiBandBandSettings s = *engine.GetBand(0, other);
            s.Enabled = other == band;
            engine.SetBand(other, s);
        }
        EXPECT_NEAR(MbTonePeakDb(engine, hz, -40), -26, 1.0) << hz << " Hz";
    }
}

TEST(MultiBandDynamicCompressor, StereoCopiesTheBandsAndTheRestorePointGoesBack)
{
    TMultiBandDynamicCompressor engine;
    engine.ApplyPreset(2, true);
    // A band unlike the preset's makes the comparison below tell a real copy from a second channel
    // merely filled by the preset.
    TMultiBandBandSettings odd = MbCurve(8);
    odd.Gain = 0.25f;
    odd.Enabled = false;
    engine.SetBand(2, odd);
    engine.StoreBandsToCache();
    engine.SetStereo(true);
    for (int band = 0; band < 3; ++band)
        EXPECT_EQ(*engine.GetBand(1, band), *engine.GetBand(0, band)) << band;
    // The first argument is the channel; beyond the two of stereo there is none, and the answer is
    // null.
    EXPECT_EQ(engine.GetBand(2, 0), nullptr);

    const std::vector<std::string> before = MultiBandWritten(engine);
    TMemIniFile ini;
    // The section name differs from the one the snapshot uses, so the settings must read back
    // under whatever name they were written with.
    engine.WriteSettings(ini, "X");
    TMultiBandDynamicCompressor copy;
    copy.ReadSettings(ini, "X");
    EXPECT_EQ(MultiBandWritten(copy), before) << "what is written reads back alike";

    // Band count, master gain and filter order all change after this point, and the final
    // comparison holds only if every one of them is restored.
    engine.SaveRestorePoint();
    engine.SetBandCount(5);
    engine.MasterGain = 0.1f;
    engine.SetFilterOrder(12);
    engine.RestoreRestorePoint();
    EXPECT_EQ(MultiBandWritten(engine), before);
}
