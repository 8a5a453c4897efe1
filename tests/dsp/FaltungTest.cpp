#include "dsp/Faltung.h"
#include "dsp/FaltungBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <sstream>
#include <numbers>
#include <vector>

#include "support/Python.h"
#include "support/Signals.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

namespace {

std::vector<float> ImpulseResponse(TFaltung& f, int aCount)
{
    std::vector<float> h;
    for (int n = 0; n < aCount; ++n)
        h.push_back(f.Process(n == 0 ? 1.0f : 0.0f));
    return h;
}

TEST(TFaltung, FlatResponsePassesTheSignalSevenSamplesLate)
{
    const std::vector<float> ones(8, 1.0f);
    TFaltung f(ones, 8, false);
    EXPECT_EQ(f.Length(), 16);
    const std::vector<float> h = ImpulseResponse(f, 32);
    for (int n = 0; n < 32; ++n)
        EXPECT_NEAR(h[size_t(n)], n == 7 ? 1.0f : 0.0f, 1e-6) << n;

    // Reset forgets the past: the same impulse gives the same answer again.
    f.Process(0.5f);
    f.Reset();
    EXPECT_EQ(ImpulseResponse(f, 32), h);
}

TEST(TFaltung, ScaleMultipliesByTheLength)
{
    const std::vector<float> ones(8, 1.0f);
    TFaltung f(ones, 8, true);
    const std::vector<float> h = ImpulseResponse(f, 16);
    EXPECT_NEAR(h[7], 16.0f, 1e-5);
}

// The block loop is the same filter as the sample loop: blocks of any length, and single
// samples between them, give what sample after sample gives but for the rounding of the sums.
TEST(TFaltung, BlocksGiveWhatSamplesGive)
{
    const std::vector<float> m = SeededNoise(64, 5), x = SeededNoise(5000, 6);
    TFaltung bySample(m, 64, false);
    std::vector<float> expected;
    for (const float v : x)
        expected.push_back(bySample.Process(v));
    for (const size_t length : {1u, 3u, 64u, 100u, 256u, 257u, 1000u}) {
        TFaltung f(m, 64, false);
        std::vector<float> y(x.size());
        for (size_t at = 0; at < x.size();) {
            // Every other block a single sample through Process: both loops share the history.
            const size_t n = std::min(length, x.size() - at);
            f.ProcessBlock(std::span(x).subspan(at, n), std::span(y).subspan(at, n));
            at += n;
            if (at < x.size()) {
                y[at] = f.Process(x[at]);
                ++at;
            }
        }
        double worst = 0;
        for (size_t i = 0; i < x.size(); ++i)
            worst = std::max(worst, double(std::fabs(y[i] - expected[i])));
        EXPECT_LT(worst, 1e-5) << "blocks of " << length;
    }
}

// A caller's own past gives the block loop's outputs exactly, for runs of whole kernel groups,
// of a few samples and of groups and a rest, and leaves the filter's own past alone.
TEST(TFaltung, LineGivesWhatBlocksGive)
{
    const std::vector<float> m = SeededNoise(64, 7), x = SeededNoise(3000, 8);
    TFaltung blocks(m, 64, false), lines(m, 64, false);
    const size_t before = size_t(lines.Length() - 1);
    std::vector<float> past(before, 0.0f);
    past.insert(past.end(), x.begin(), x.end());
    size_t at = 0;
    for (const size_t length : {64u, 1u, 7u, 256u, 300u, 63u, 129u}) {
        std::vector<float> expected(length), got(length, 9.0f);
        blocks.ProcessBlock(std::span(x).subspan(at, length), expected);
        lines.ProcessLine(std::span(past).subspan(at, before + length), got);
        EXPECT_EQ(got, expected) << "a run of " << length;
        at += length;
    }
    EXPECT_EQ(lines.Process(0.0f), TFaltung(m, 64, false).Process(0.0f)) << "its own past is still silence";
}

TEST(TFaltung, CoefficientsAreSymmetricAboutTheMiddle)
{
    const std::vector<float> m = SeededNoise(64, 3);
    TFaltung f(m, 64, false);
    ASSERT_EQ(f.Length(), 128);
    const auto c = f.Coefficients();
    for (int d = 1; d < 64; ++d)
        EXPECT_NEAR(c[size_t(64 + d)], c[size_t(64 - d)], 1e-6) << d;
}

// A design of Count points has taps N = 2 Count; point i stands for i * Rate / N, and the filter
// passes each point's frequency with that point's magnitude (mirrored half a point off, it passed
// the mean of the point and the one below); the phase is linear with a delay of N/2 - 1 samples.
TEST(TFaltung, SinesComeThroughWithTheDesignedGainAndDelay)
{
    constexpr int Count = 64, N = 128;
    constexpr double Rate = N;   // one hertz per point
    std::vector<float> m(Count, 0.0f);
    for (int i = 0; i < 16; ++i)
        m[size_t(i)] = 1.0f;
    for (int i = 16; i < 24; ++i)
        m[size_t(i)] = 0.25f;
    TFaltung f(m, Count, false);

    struct Probe {
        int Point;
        double Gain;
    };
    for (const Probe p :
         {Probe{3, 1.0}, Probe{15, 1.0}, Probe{16, 0.25}, Probe{23, 0.25}, Probe{24, 0.0}, Probe{40, 0.0}}) {
        f.Reset();
        const std::vector<float> x = Sine(4 * N, p.Point, Rate);
        std::vector<float> y;
        for (float v : x)
            y.push_back(f.Process(v));
        const std::vector<float> steady(y.begin() + N, y.end());
        const TSineFit fit = FitSine(steady, p.Point, Rate);
        EXPECT_NEAR(fit.Amplitude, p.Gain, 1e-4) << p.Point;
        if (p.Gain > 0) {
            // Output sample t is input sample t - 63 (the fit's phase counts from sample N).
            const double expected = 2 * std::numbers::pi * p.Point * (N - (N / 2 - 1)) / Rate;
            EXPECT_NEAR(std::remainder(fit.Phase - expected, 2 * std::numbers::pi), 0.0, 1e-3) << p.Point;
        }
    }
}

// A reference low-pass, sampled at the design's points, comes out with its corner where the
// reference has it: scipy's firwin and sox's sinc filter, each -6 dB at 5 kHz. Points half a point
// off put the corner about 172 Hz high.
TEST(TFaltung, CornerOfAReferenceFilterStaysWhereTheReferenceHasIt)
{
    const std::string python = PythonWith("numpy, scipy.signal");
    if (python.empty())
        GTEST_SKIP() << "no python3 with numpy and scipy (scripts/setup installs python3-scipy)";
    if (!HaveTool("sox"))
        GTEST_SKIP() << "sox is not installed";
    constexpr int Count = 64, Rate = 44100, Corner = 5000;
    const TTempDir dir;
    const std::string impulse = (dir.Path() / "impulse.f32").string(), sinc = (dir.Path() / "sinc.f32").string();
    std::vector<float> one(1 << 16, 0.0f);
    one[one.size() / 2] = 1.0f;
    WriteFileBytes(impulse, std::string(reinterpret_cast<const char*>(one.data()), one.size() * sizeof(float)));
    const TToolResult sox = RunTool("sox", {"-t", "f32", "-r", std::to_string(Rate), "-c", "1", impulse, "-t", "f32",
                                            sinc, "sinc", "-t", "500", "-" + std::to_string(Corner)});
    ASSERT_EQ(sox.ExitCode, 0) << sox.Err;

    // The references' magnitudes at the Count points, and the frequency where each falls to -6 dB.
    const std::string script = R"(
import sys, numpy as np, scipy.signal as s
count, rate, corner, sinc = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3]), sys.argv[4]
points = np.arange(count) / count * rate / 2
refs = [s.firwin(255, corner, fs=rate), np.fromfile(sinc, dtype=np.float32).astype(float)]
for h in refs:
    _, r = s.freqz(h, worN=points, fs=rate)
    print(' '.join(repr(float(v)) for v in np.abs(r)))
)";
    const TToolResult r =
        RunTool(python, {"-c", script, std::to_string(Count), std::to_string(Rate), std::to_string(Corner), sinc});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    std::istringstream lines(r.Out);
    for (const char* reference : {"firwin", "sox sinc"}) {
        SCOPED_TRACE(reference);
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        std::istringstream values(line);
        std::vector<float> m;
        for (double v; values >> v;)
            m.push_back(float(v));
        ASSERT_EQ(m.size(), size_t(Count));
        const TFaltung f(m, Count, false);
        // The -6 dB point of the filter's own response, found on a 1 Hz grid.
        double minus6 = 0;
        for (double hz = Corner / 2.0; hz < Corner * 1.5 && minus6 == 0; hz += 1) {
            std::complex<double> sum = 0;
            const auto c = f.Coefficients();
            for (size_t n = 0; n < c.size(); ++n)
                sum += double(c[n]) * std::polar(1.0, -2 * std::numbers::pi * hz / Rate * double(n));
            if (20 * std::log10(std::abs(sum)) < -6.02)
                minus6 = hz;
        }
        EXPECT_NEAR(minus6, Corner, 25);
    }
}

// Run a block at a time by fast convolution, the FIR gives what it gives sample by sample, for
// short and long filters and blocks of any length.
TEST(TFaltungBlocks, EqualsTheFirSampleBySample)
{
    for (const int count : {8, 64, 4096}) {
        SCOPED_TRACE(count);
        const std::vector<float> m = SeededNoise(size_t(count), 5);
        TFaltung direct(m, count, false);
        TFaltungBlocks blocks(direct.Coefficients());
        const int taps = blocks.Length();
        ASSERT_EQ(taps, 2 * count);
        const std::vector<float> x = SeededNoise(size_t(3 * blocks.MaxInput()), 7);
        std::vector<float> expected;
        for (const float v : x)
            expected.push_back(direct.Process(v));
        // Outputs from the one that has heard Taps samples on; blocks of uneven length.
        std::vector<float> got;
        for (size_t start = 0, step = 1; start + size_t(taps) <= x.size(); step = step * 7 + 3) {
            const size_t in = std::min({x.size() - start, size_t(blocks.MaxInput()), size_t(taps) - 1 + step});
            std::vector<float> out(in - size_t(taps) + 1);
            blocks.Filter(std::span(x).subspan(start, in), out);
            got.insert(got.end(), out.begin(), out.end());
            start += out.size();
        }
        ASSERT_EQ(got.size(), x.size() - size_t(taps) + 1);
        for (size_t k = 0; k < got.size(); ++k)
            ASSERT_NEAR(got[k], expected[k + size_t(taps) - 1], 1e-4) << k;
    }
}

}   // namespace
