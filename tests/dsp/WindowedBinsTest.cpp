#include "dsp/WindowedBins.h"

#include "dsp/fft.h"
#include "support/Clicks.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

namespace {

struct BinsCase {
    const char* Name;
    int Size, WindowFirst, WindowLast, FirstBin, LastBin;
    std::function<std::vector<float>(int64_t)> Signal;
};

// Some hundreds of analyses of each block.
constexpr int64_t BinsSignalLength = 8192;

std::vector<float> FullScaleSquare(int64_t n)
{
    std::vector<float> x(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i)
        x[size_t(i)] = (i / 37) % 2 == 0 ? 1.0f : -1.0f;
    return x;
}

std::vector<float> PopOnMusic(int64_t n)
{
    std::vector<float> x = MusicLikeSignal(n, 44100, 4);
    InjectPop(x, {n / 2, 500, 0.9f, true}, 44100);
    return x;
}

std::vector<float> Denormals(int64_t n)
{
    std::vector<float> x = SeededNoise(n, 6);
    for (float& v : x)
        v *= 1e3f * std::numeric_limits<float>::denorm_min();
    return x;
}

class WindowedBinsAgainstTransform : public testing::TestWithParam<BinsCase> {};

// After every step of a detector's analysis, the direct bins are the full transform's (same ring,
// scaling, window and sign) up to the rounding of another order of summation: within a millionth
// of the largest value a bin of the frame could reach, and where the products are denormal, of
// the unit of their last place once per sample.
TEST_P(WindowedBinsAgainstTransform, GivesTheTransformsBins)
{
    const BinsCase& c = GetParam();
    TFFT fft;
    fft.SetFifo(true);
    fft.SetFilter(true);
    fft.SetSize(c.Size);
    fft.SetWindowRange(c.WindowFirst, c.WindowLast);
    TWindowedBins bins;
    bins.SetSize(c.Size, c.FirstBin, c.LastBin, fft.Window());
    ASSERT_EQ(bins.Size(), c.Size);

    const std::vector<float> x = c.Signal(BinsSignalLength);
    std::vector<float> recent(size_t(c.Size), 0.0f);   // the frame, oldest first
    for (int64_t i = 0; i < BinsSignalLength; ++i) {
        fft.PushSample(x[size_t(i)]);
        bins.PushSample(x[size_t(i)]);
        recent.erase(recent.begin());
        recent.push_back(x[size_t(i)]);
        if ((i + 1) % (c.Size / 16) != 0)
            continue;
        fft.Forward(true);
        bins.Compute();
        double reach = 0;
        for (int j = 0; j < c.Size; ++j)
            reach += std::fabs(double(recent[size_t(j)]) * (fft.WindowOn() ? fft.Window()[size_t(j)] : 1.0f));
        reach *= 2.0 / c.Size;
        const double tolerance = 1e-6 * reach + c.Size * double(std::numeric_limits<float>::denorm_min());
        for (int k = c.FirstBin; k <= c.LastBin; ++k) {
            const std::complex<double> expected(fft.Re()[size_t(k)], fft.Im()[size_t(k)]);
            const std::complex<double> actual(bins.Re(k), bins.Im(k));
            ASSERT_LE(std::abs(actual - expected), tolerance) << "bin " << k << " after sample " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, WindowedBinsAgainstTransform,
    testing::Values(
        BinsCase{"Silence512", 512, 80, 432, 8, 16, [](int64_t n) { return std::vector<float>(size_t(n)); }},
        BinsCase{"Square512", 512, 80, 432, 8, 16, FullScaleSquare},
        BinsCase{"Noise512", 512, 80, 432, 8, 16, [](int64_t n) { return SeededNoise(n, 5); }},
        BinsCase{"Pop512", 512, 80, 432, 8, 16, PopOnMusic}, BinsCase{"Denormals512", 512, 80, 432, 8, 16, Denormals},
        BinsCase{"Square256", 256, 40, 216, 4, 8, FullScaleSquare}, BinsCase{"Pop256", 256, 40, 216, 4, 8, PopOnMusic},
        BinsCase{"Denormals256", 256, 40, 216, 4, 8, Denormals},
        BinsCase{"Noise32FullWindow", 32, 0, 31, 3, 12, [](int64_t n) { return SeededNoise(n, 8); }},
        BinsCase{"Square32NoWindow", 32, 0, 0, 1, 15, FullScaleSquare}),
    [](const auto& info) { return std::string(info.param.Name); });

// A block that is no power of two, or bins outside 1 .. Size/2 - 1, leave nothing to compute.
TEST(WindowedBins, RefusesWhatItCannotCompute)
{
    for (const auto& [size, first, last] : {std::tuple{500, 8, 16}, {512, 0, 16}, {512, 8, 256}, {512, 16, 8}}) {
        TWindowedBins bins;
        bins.SetSize(size, first, last, {});
        EXPECT_EQ(bins.Size(), 0) << size << " " << first << " " << last;
        bins.PushSample(1.0f);
        bins.Compute();
    }
}

}   // namespace
