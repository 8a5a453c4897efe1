/*
 * Checks the random generator and the quantizer that turns float samples into integers of 8, 16,
 * 24 or 32 bits. The first quantizer test fixes the plain conversion; later ones add dither and
 * noise shaping through one helper, with generators of known seed so that each run gives the same
 * samples. The last test sets no generator and watches which thread's program generator moves.
 */
#include "audiofiles/WavQuantizer.h"

#include "dsp/StereoSample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <thread>

namespace {

TWavQuantizer Dithered(int aBits, bool aShaping, TArvRandom& aRandom,
                       TWavQuantizerNoiseType aType = TWavQuantizerNoiseType::ntTriangleNoise)
{
    TWavQuantizer q;
    q.SetRandom(aRandom);
    q.SetBits(aBits);
    q.SetDither(true);
    q.SetNoiseType(aType);
    q.SetNoiseShaping(aShaping);
    return q;
}

TEST(ArvRandom, IsTheLinearCongruentialSequenceOfItsSeed)
{
    TArvRandom r(1);
    EXPECT_DOUBLE_EQ(r.Next(), 134775814.0 / 4294967296.0);
    EXPECT_EQ(r.Seed(), 134775814u);
    TArvRandom a(42), b(42);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(a.Next(3), b.Next(3));
    int counts[3] = {};
    for (int i = 0; i < 30000; ++i)
        ++counts[a.Next(3)];
    // Fair draws give 30000 / 3 = 10000 per value, with a standard deviation of about 82, so 400
    // leaves ample room.
    for (int c : counts)
        EXPECT_NEAR(c, 10000, 400);
}

TEST(WavQuantizer, WithoutDitherIsThePlainConversion)
{
    TWavQuantizer q;
    EXPECT_EQ(q.Bits(), 16);
    EXPECT_FLOAT_EQ(q.Amplitude(), 1.1f / 32767.0f);
    // 2.0 and -7.0 lie beyond full scale and check clipping; 1.5 / 32768 lies halfway between two
    // steps and checks rounding.
    for (float x : {1.0f, -1.0f, 0.5f, 0.3f, 2.0f, -7.0f, 1.5f / 32768.0f})
        EXPECT_EQ(q.Quantize(x), SampleToSmallInt(x)) << x;
    q.SetBits(24);
    EXPECT_EQ(q.Quantize(1.0f), 8388607);
    q.SetBits(32);
    EXPECT_EQ(q.Quantize(1.0f), 2147483647);
    q.SetBits(12);   // not a width of its own: 8-bit unsigned
    EXPECT_EQ(q.Quantize(1.0f), 255);
    EXPECT_EQ(q.Quantize(0.0f), 128);
}

TEST(WavQuantizer, DitherStaysWithinItsAmplitudeAndRepeatsForASeed)
{
    for (auto type : {TWavQuantizerNoiseType::ntTriangleNoise, TWavQuantizerNoiseType::ntWhiteNoise}) {
        TArvRandom r1(7), r2(7);
        TWavQuantizer a = Dithered(16, false, r1, type), b = Dithered(16, false, r2, type);
        for (int i = 0; i < 10000; ++i) {
            const float x = float(i % 200 - 100) / 32768.0f + 0.37f / 32768.0f;
            const int32_t q = a.Quantize(x);
            // The dither moves a sample by up to 1.1 steps and rounding by up to half a step more.
            EXPECT_LE(std::abs(q / 32768.0 - x), 1.1 / 32767 + 0.5 / 32768);
            ASSERT_EQ(q, b.Quantize(x));
        }
    }
}

TEST(WavQuantizer, NoiseShapingKeepsTheAverageOfAConstant)
{
    TArvRandom random(12345);
    TWavQuantizer q = Dithered(16, true, random);
    double sum = 0;
    const int n = 200000;
    // Plain rounding would turn a quarter of a step into 0 every time, so the mean shows that the
    // lost part is made up over many samples.
    for (int i = 0; i < n; ++i)
        sum += q.Quantize(0.25f / 32768.0f);
    EXPECT_NEAR(sum / n, 0.25, 0.01);
}

TEST(WavQuantizer, ClippingIsNotFedBack)
{
    for (int bits : {8, 16, 24}) {
        TArvRandom random(3);
        TWavQuantizer q = Dithered(bits, true, random);
        // Each sample loses about 1.0 to clipping; were that carried over, the silence below would
        // start far from 0.
        for (int i = 0; i < 1000; ++i)
            q.Quantize(2.0f);   // a loud burst, clipped throughout
        // Silence right after it comes out as silence give or take the dither.
        for (int i = 0; i < 10; ++i)
            EXPECT_LT(std::abs(q.QuantizeToFloat(0.0f)), 4.0f * q.Amplitude()) << bits;
    }
}

TEST(WavQuantizer, SettingNoiseShapingForgetsTheError)
{
    TArvRandom random(9);
    TWavQuantizer q = Dithered(16, true, random);
    q.Quantize(0.3f / 32768.0f);
    EXPECT_NE(q.Error(), 0.0f);
    q.SetNoiseShaping(true);
    EXPECT_EQ(q.Error(), 0.0f);
}

// A saver is made on the window thread and writes on a batch worker: its dither must come from
// the worker's generator, never from the one the window thread draws from meanwhile.
TEST(WavQuantizer, DithersFromTheGeneratorOfTheThreadThatQuantises)
{
    TWavQuantizer q;
    q.SetDither(true);
    const uint32_t madeHere = ProgramRandom().Seed();
    uint32_t workerBefore = 0, workerAfter = 0;
    std::thread worker([&] {
        workerBefore = ProgramRandom().Seed();
        q.Quantize(0.1f);
        workerAfter = ProgramRandom().Seed();
    });
    // Joining first makes the two seeds the worker stored readable here without a race.
    worker.join();
    EXPECT_EQ(ProgramRandom().Seed(), madeHere);
    EXPECT_NE(workerAfter, workerBefore);
}

}   // namespace
