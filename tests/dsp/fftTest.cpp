/*
 * Holds the float transforms and the TFFT component to independent results. Up to 2048 points the
 * reference is a plain double sum; from 4096 on, where such sums grow too slow, it is FFTW. The
 * routine tests share one path: seeded noise goes in, the output is compared with the reference
 * within a bound that grows with the size, and where a transform has an inverse the block is
 * turned back and its leftover scale checked. The TFFT tests then cover what the component adds:
 * ring input, window, amplitude scaling, and per-bin magnitude and phase.
 */
#include "dsp/fft.h"

#include <gtest/gtest.h>

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <span>
#include <vector>

#include "support/Signals.h"

namespace {

using cd = std::complex<double>;
constexpr double fftPi = std::numbers::pi;

// The transforms written out as sums, in double.
std::vector<cd> DirectDft(const std::vector<cd>& x, double aSign)
{
    const size_t n = x.size();
    std::vector<cd> X(n);
    // The product j * k is reduced modulo n before it becomes an angle, because whole turns change
    // nothing and a small argument keeps the sine and cosine accurate. With n = 8, j = 3 and k =
    // 5, 15 becomes 7, so the angle is 7/8 of a turn instead of 15/8.
    for (size_t k = 0; k < n; ++k)
        for (size_t j = 0; j < n; ++j)
            X[k] += x[j] * std::polar(1.0, aSign * 2.0 * fftPi * double((j * k) % n) / double(n));
    return X;
}

// Type-II cosine sum without any scale factor: y[0] is the plain sum of the samples. FFTW's
// version carries a factor of 2, which the FFTW test below has to take out before comparing.
std::vector<double> DirectCosine(const std::vector<float>& x)
{
    const size_t n = x.size();
    std::vector<double> y(n);
    for (size_t k = 0; k < n; ++k)
        for (size_t j = 0; j < n; ++j)
            y[k] += x[j] * std::cos(fftPi * double(k) * (double(j) + 0.5) / double(n));
    return y;
}

// Reads real parts from even and imaginary parts from odd positions, so 2n floats give n values.
std::vector<cd> ToComplex(const std::vector<float>& aInterleaved)
{
    std::vector<cd> x(aInterleaved.size() / 2);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = {aInterleaved[2 * i], aInterleaved[2 * i + 1]};
    return x;
}

// Float transforms of noise carry rounding of about 1e-7 times the spectrum's size.
double Tolerance(int n) { return 2e-6 * std::sqrt(double(n)) * std::log2(double(n) + 1); }

// Our packing of a real spectrum, built from a full complex spectrum.
std::vector<double> Pack(const std::vector<cd>& aX)
{
    // Real input gives a spectrum whose upper half mirrors the lower, so bins 0 to n/2 say
    // everything. Bins 0 and n/2 are purely real and share the first two slots. For n = 8 the
    // order is X0, X4, Re X1, Im X1, Re X2, Im X2, Re X3, Im X3; for n = 2 the loop is empty and
    // only the first two slots exist.
    const size_t n = aX.size();
    std::vector<double> p(n);
    p[0] = aX[0].real();
    p[1] = aX[n / 2].real();
    for (size_t k = 1; k < n / 2; ++k) {
        p[2 * k] = aX[k].real();
        p[2 * k + 1] = aX[k].imag();
    }
    return p;
}

// Largest absolute difference, taken in double so that float results can be set against double
// references. The length comes from a, so b must be at least as long.
template <class A, class B>
double MaxDiff(const A& a, const B& b)
{
    double m = 0;
    for (size_t i = 0; i < a.size(); ++i)
        m = std::max(m, std::fabs(double(a[i]) - double(b[i])));
    return m;
}

// The parameter is the transform length n. Each test adds n to its own base seed, so a failure
// repeats with the same data.
class TransformSize : public testing::TestWithParam<int> {};

// The transform works in place, so x is kept as the untouched original for the check after the way
// back.
TEST_P(TransformSize, RealFftMatchesTheDirectSumAndTurnsBack)
{
    const int n = GetParam();
    const std::vector<float> x = SeededNoise(n, 1000 + n);
    std::vector<cd> xc(x.begin(), x.end());
    const std::vector<double> expected = Pack(DirectDft(xc, +1));

    std::vector<float> data = x;
    ASSERT_TRUE(RealFft(data, n, +1));
    EXPECT_LT(MaxDiff(data, expected), Tolerance(n));

    // The inverse starts from the packed spectrum that the forward call left in data. Neither
    // direction normalises fully: the pair returns the input times n / 2, so at n = 8 a sample of
    // 0.5 comes back as 2.
    ASSERT_TRUE(RealFft(data, n, -1));
    for (int i = 0; i < n; ++i)
        ASSERT_NEAR(data[size_t(i)], x[size_t(i)] * n / 2, Tolerance(n)) << i;
}

TEST_P(TransformSize, InterleavedComplexFftMatchesTheDirectSumInBothDirections)
{
    const int n = GetParam();
    const std::vector<float> x = SeededNoise(2 * n, 2000 + n);
    for (int sign : {+1, -1}) {
        const std::vector<cd> expected = DirectDft(ToComplex(x), sign);
        // Taken afresh for each sign, since the transform overwrites its input.
        std::vector<float> data = x;
        ASSERT_TRUE(ComplexFftRadix2(data, n, sign));
        const std::vector<cd> got = ToComplex(data);
        for (int k = 0; k < n; ++k)
            ASSERT_LT(std::abs(got[size_t(k)] - expected[size_t(k)]), Tolerance(n)) << sign << " " << k;
    }
}

// Input and output are separate arrays of real and imaginary parts here, so re and im can serve
// both calls.
TEST_P(TransformSize, SplitComplexFftFollowsItsAngleAndScale)
{
    const int n = GetParam();
    const std::vector<float> re = SeededNoise(n, 3000 + n), im = SeededNoise(n, 4000 + n);
    std::vector<cd> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        x[size_t(i)] = {re[size_t(i)], im[size_t(i)]};
    std::vector<float> outRe(static_cast<size_t>(n)), outIm(static_cast<size_t>(n));

    // ComplexFftForward turns with e^(-i...), the opposite of RealFft's +1 direction, hence the
    // sum with sign -1.
    const std::vector<cd> forward = DirectDft(x, -1);
    ASSERT_TRUE(ComplexFftForward(n, re, im, outRe, outIm, false));
    for (int k = 0; k < n; ++k)
        ASSERT_LT(std::abs(cd(outRe[size_t(k)], outIm[size_t(k)]) - forward[size_t(k)]), Tolerance(n));

    const std::vector<cd> backward = DirectDft(x, +1);
    // An angle of +2 pi selects the e^(+i...) sum, and the final true asks for division by n. The
    // check multiplies by n again to compare with the unscaled sum.
    ASSERT_TRUE(ComplexFft(n, re, float(2 * fftPi), im, outRe, outIm, true));
    for (int k = 0; k < n; ++k)
        ASSERT_LT(std::abs(cd(outRe[size_t(k)], outIm[size_t(k)]) * double(n) - backward[size_t(k)]), Tolerance(n));
}

TEST_P(TransformSize, CosineTransformMatchesTheDirectSumAndTurnsBack)
{
    const int n = GetParam();
    const std::vector<float> x = SeededNoise(n, 5000 + n);
    const std::vector<double> expected = DirectCosine(x);
    std::vector<float> data = x;
    ASSERT_TRUE(CosineTransform(data, n, +1));
    EXPECT_LT(MaxDiff(data, expected), Tolerance(n));
    // As with RealFft, forward and back together leave a factor of n / 2, which is 1 at n = 2 and
    // 1024 at n = 2048.
    ASSERT_TRUE(CosineTransform(data, n, -1));
    for (int i = 0; i < n; ++i)
        ASSERT_NEAR(data[size_t(i)], x[size_t(i)] * n / 2.0, Tolerance(n)) << i;
}

INSTANTIATE_TEST_SUITE_P(PowersOfTwo, TransformSize, testing::Values(2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048),
                         [](const auto& info) { return std::to_string(info.param); });

// Large sizes against FFTW, which shares none of our code.
class FftwSize : public testing::TestWithParam<int> {};

TEST_P(FftwSize, RealFftAgreesWithFftw)
{
    const int n = GetParam();
    std::vector<float> in = SeededNoise(n, 6000 + n);
    // FFTW stores bins 0 to n/2 as separate complex values, one more than n/2, where our packing
    // folds the last bin into slot 1.
    std::vector<fftwf_complex> out(size_t(n / 2 + 1));
    // FFTW_ESTIMATE plans without touching the arrays. A measuring plan would overwrite the noise
    // already in them, and data is copied from in only afterwards.
    fftwf_plan p = fftwf_plan_dft_r2c_1d(n, in.data(), out.data(), FFTW_ESTIMATE);
    fftwf_execute(p);
    fftwf_destroy_plan(p);

    std::vector<float> data = in;
    ASSERT_TRUE(RealFft(data, n, +1));
    // FFTW turns with e^(-i...); ours with e^(+i...), so its imaginary parts change sign.
    double worst = std::max(std::fabs(data[0] - out[0][0]), std::fabs(data[1] - out[size_t(n / 2)][0]));
    for (int k = 1; k < n / 2; ++k)
        worst = std::max({worst, std::fabs(double(data[size_t(2 * k)]) - out[size_t(k)][0]),
                          std::fabs(double(data[size_t(2 * k + 1)]) + out[size_t(k)][1])});
    EXPECT_LT(worst, Tolerance(n));
}

TEST_P(FftwSize, CosineTransformAgreesWithFftw)
{
    const int n = GetParam();
    std::vector<float> in = SeededNoise(n, 7000 + n), out(static_cast<size_t>(n));
    // FFTW_REDFT10 is FFTW's name for the type-II cosine transform, the same sum as DirectCosine
    // apart from its scale.
    fftwf_plan p = fftwf_plan_r2r_1d(n, in.data(), out.data(), FFTW_REDFT10, FFTW_ESTIMATE);
    fftwf_execute(p);
    fftwf_destroy_plan(p);
    std::vector<float> data = in;
    ASSERT_TRUE(CosineTransform(data, n, +1));
    for (float& v : out)
        v *= 0.5f;   // FFTW's type-II cosine transform is twice ours
    EXPECT_LT(MaxAbsDiff(data, out), Tolerance(n));
}

INSTANTIATE_TEST_SUITE_P(Large, FftwSize, testing::Values(4096, 16384, 65536, 1 << 20),
                         [](const auto& info) { return std::to_string(info.param); });

// A refused call must return false before it writes: the last check finds all 24 values still at
// 1.
TEST(FftRoutines, RefuseSizesThatAreNotPowersOfTwoOrArraysTooShort)
{
    std::vector<float> data(24, 1.0f);
    EXPECT_FALSE(RealFft(data, 12, +1));
    // 32 is a power of two but exceeds the 24 values present.
    EXPECT_FALSE(RealFft(data, 32, +1));
    EXPECT_FALSE(RealFft(data, 1, +1));
    // 16 complex values need 32 floats, so the array is too short although 16 is less than 24.
    EXPECT_FALSE(ComplexFftRadix2(data, 16, +1));
    EXPECT_FALSE(CosineTransform(data, 0, +1));
    EXPECT_FALSE(ComplexFftForward(3, data, data, data, data, false));
    EXPECT_EQ(data, std::vector<float>(24, 1.0f));
}

// TFFT --------------------------------------------------------------------------------------

TEST(TFFTComponent, SizeRoundsDownAndZeroReleases)
{
    TFFT fft;
    fft.SetFifo(true);
    fft.SetFilter(true);
    // The ring and window are switched on while the size is still 0 and must take effect once
    // there is one. 1000 rounds down to 512, with the window spanning samples 0 to 511.
    fft.SetSize(1000);
    EXPECT_EQ(fft.Size(), 512);
    EXPECT_EQ(fft.HSize(), 256);
    EXPECT_EQ(fft.TimeBuffer().size(), 512u);
    EXPECT_EQ(fft.Re().size(), 256u);
    EXPECT_TRUE(fft.WindowOn());
    EXPECT_EQ(fft.WindowLast(), 511);
    fft.SetSize(0);
    EXPECT_EQ(fft.Size(), 0);
    EXPECT_EQ(fft.HSize(), 0);
    EXPECT_TRUE(fft.TimeBuffer().empty());
    EXPECT_TRUE(fft.Re().empty());
    EXPECT_TRUE(fft.Window().empty());
    fft.PushSample(1.0f);   // nothing to push into
    fft.Forward(true);
    EXPECT_EQ(fft.GetMagnitude(0), 0.0f);
}

// Samples pushed one by one or in runs of any length, longer than the ring too, fill it alike.
TEST(TFFTComponent, TheRingIsReadOldestFirst)
{
    TFFT direct;
    direct.SetSize(512);
    const std::vector<float> x = SeededNoise(600, 8);
    std::copy(x.begin() + 88, x.end(), direct.TimeBuffer().begin());   // samples 89 .. 600
    direct.Forward(false);
    // The lengths cover different ways round a ring of 512: single samples, a sixth run of 100
    // that crosses the end, a run one short of the ring, and 700, which the min below cuts to all
    // 600 samples in one call.
    for (const size_t run : {1u, 100u, 511u, 700u}) {
        TFFT fromRing;
        fromRing.SetSize(512);
        fromRing.SetFifo(true);
        for (size_t at = 0; at < x.size(); at += run) {
            if (run == 1)
                fromRing.PushSample(x[at]);
            else
                fromRing.PushSamples(std::span(x).subspan(at, std::min(run, x.size() - at)));
        }
        fromRing.Forward(true);
        for (int k = 0; k < 256; ++k) {
            // Exact equality is right here: both objects transform the same 512 samples in the
            // same order, so even the rounding agrees.
            ASSERT_EQ(fromRing.Re()[size_t(k)], direct.Re()[size_t(k)]) << run;
            ASSERT_EQ(fromRing.Im()[size_t(k)], direct.Im()[size_t(k)]) << run;
        }
    }
}

TEST(TFFTComponent, WindowRangeShapesAHannWindowInsideIt)
{
    TFFT fft;
    fft.SetSize(512);
    fft.SetWindowRange(100, 199);
    ASSERT_TRUE(fft.WindowOn());
    const auto w = fft.Window();
    EXPECT_FLOAT_EQ(w[99], 0.0001f);
    EXPECT_FLOAT_EQ(w[100], 0.0001f);
    EXPECT_FLOAT_EQ(w[200], 0.0001f);
    EXPECT_NEAR(w[150], 1.0, 5e-4);   // the centre of 100 .. 199 falls between two samples
    // Samples 149 and 150 lie equally far from the centre at 149.5, so their weights match.
    EXPECT_NEAR(w[149], w[150], 1e-3);
    fft.SetWindowRange(600, 700);   // past the end: clipped to nothing, so no window
    EXPECT_FALSE(fft.WindowOn());
    fft.SetWindowRange(511, 900);   // one sample left after clipping
    EXPECT_FALSE(fft.WindowOn());
    fft.SetWindowRange(0, 512);
    EXPECT_TRUE(fft.WindowOn());
    EXPECT_NEAR(fft.Window()[256], 1.0f, 1e-4);
}

TEST(TFFTComponent, ScalesToAmplitudes)
{
    TFFT fft;
    fft.SetSize(1024);
    std::ranges::fill(fft.TimeBuffer(), 0.5f);
    fft.Forward(false);
    // Sums are scaled by 2 / n, so a constant reads as twice its value at bin 0: 1024 * 0.5 * 2 /
    // 1024 = 1. The same scale makes a full-scale sine read 1 at its own bin.
    EXPECT_FLOAT_EQ(fft.Re()[0], 1.0f);
    for (int k = 1; k < 512; ++k)
        ASSERT_NEAR(fft.GetMagnitude(k), 0.0f, 1e-6);

    const std::vector<float> s = Sine(1024, 37, 1024, 1.0, 0.3);   // exactly on bin 37
    std::ranges::copy(s, fft.TimeBuffer().begin());
    fft.Forward(false);
    EXPECT_NEAR(fft.GetMagnitude(37), 1.0f, 1e-5);
    EXPECT_NEAR(fft.GetMagnitude(36), 0.0f, 1e-5);
    // Our transform turns with e^(+i...): a sine with phase 0.3 sits at pi/2 - 0.3.
    EXPECT_NEAR(fft.GetPhase(37), fftPi / 2 - 0.3, 1e-5);
}

TEST(TFFTComponent, ForwardThenInverseGivesTheBlockBackWithAndWithoutWindow)
{
    for (bool window : {false, true}) {
        TFFT fft;
        fft.SetSize(2048);
        fft.SetFilter(window);
        const std::vector<float> x = SeededNoise(2048, 9);
        std::ranges::copy(x, fft.TimeBuffer().begin());
        fft.Forward(false);
        // Clears the block so that a match can only come from Inverse writing it.
        std::ranges::fill(fft.TimeBuffer(), 0.0f);
        fft.Inverse();
        // Dividing by a window of 0.0001 at the ends magnifies rounding there.
        EXPECT_LT(MaxAbsDiff(fft.TimeBuffer(), x), window ? 2e-3 : 1e-6) << window;
    }
}

TEST(TFFTComponent, MagnitudesAndPhases)
{
    TFFT fft;
    fft.SetSize(16);
    fft.Re()[3] = 3.0f;
    fft.Im()[3] = -4.0f;
    EXPECT_FLOAT_EQ(fft.GetPower(3), 25.0f);
    EXPECT_FLOAT_EQ(fft.GetMagnitude(3), 5.0f);
    // The pair is scaled by 10 / 5 = 2, so (3, -4) becomes (6, -8).
    fft.SetMagnitude(3, 10.0f);   // keeps the phase
    EXPECT_NEAR(fft.Re()[3], 6.0f, 1e-5);
    EXPECT_NEAR(fft.Im()[3], -8.0f, 1e-5);
    EXPECT_NEAR(fft.GetMagnitude(3), 10.0f, 1e-5);
    fft.SetMagnitude(3, 0.0f);
    EXPECT_EQ(fft.Re()[3], 0.0f);
    EXPECT_EQ(fft.GetMagnitude(3), 0.0f);
    // Near the imaginary axis the phase is pinned to +-pi/2; a zero bin reads pi/2.
    fft.Re()[4] = 1e-13f;
    fft.Im()[4] = -2.0f;
    EXPECT_FLOAT_EQ(fft.GetPhase(4), -float(fftPi / 2));
    EXPECT_FLOAT_EQ(fft.GetPhase(5), float(fftPi / 2));
    // Size 16 has bins 0 to 7, so 8 is the first index past the end. Reads there give 0 and
    // SetMagnitude must do nothing.
    for (int k : {-1, 8, 100}) {
        EXPECT_EQ(fft.GetPower(k), 0.0f);
        EXPECT_EQ(fft.GetMagnitude(k), 0.0f);
        EXPECT_EQ(fft.GetPhase(k), 0.0f);
        fft.SetMagnitude(k, 1.0f);
    }
}

}   // namespace
