// One 128-tap filter from magnitude points over one minute of 44.1 kHz samples, sample by
// sample as the band compressor and the de-esser run it, beside sox's fir effect run as a
// program on the same minute with the same taps.
// cpu_s: CPU seconds for the minute (ours: this thread; sox: the program, reading the file
// included). max_err: the largest departure from the same taps summed in double precision
// (sox: after its own delay compensation, aligned to ours).
#include <benchmark/benchmark.h>

#include "ProcessCpu.h"

#include "dsp/Faltung.h"
#include "support/Signals.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int MinuteSamples = 60 * 44100;
constexpr int Points = 64;   // 128 taps

// A band shape: low and high ends down, a peak in the middle.
TFaltung MakeFilter()
{
    std::vector<float> magnitudes(Points);
    for (int i = 0; i < Points; ++i)
        magnitudes[size_t(i)] = float(0.2 + 0.8 * std::sin(M_PI * i / Points));
    return TFaltung(magnitudes, Points, false);
}

const std::vector<float>& Minute()
{
    static const std::vector<float> x = SeededNoise(MinuteSamples, 7, 0.5f);
    return x;
}

// The filter's output, as a direct sum in double precision: coefficient 0 meets the oldest of
// the last Length samples.
const std::vector<double>& Reference()
{
    static const std::vector<double> y = [] {
        const TFaltung f = MakeFilter();
        const std::span<const float> c = f.Coefficients();
        const std::vector<float>& x = Minute();
        const int n = f.Length();
        std::vector<double> out(x.size());
        for (size_t k = 0; k < x.size(); ++k) {
            double sum = 0;
            for (int i = 0; i < n; ++i)
                if (const int64_t at = int64_t(k) - (n - 1) + i; at >= 0)
                    sum += double(c[size_t(i)]) * x[size_t(at)];
            out[k] = sum;
        }
        return out;
    }();
    return y;
}

// The largest difference to the reference when Got[k] stands for reference sample k + Lag.
double MaxError(const std::vector<float>& aGot, int aLag)
{
    const std::vector<double>& ref = Reference();
    double worst = 0;
    for (size_t k = 0; k < aGot.size(); ++k)
        if (const int64_t at = int64_t(k) + aLag; at >= 0 && at < int64_t(ref.size()))
            worst = std::max(worst, std::abs(aGot[k] - ref[size_t(at)]));
    return worst;
}

void OursFaltung(benchmark::State& aState)
{
    TFaltung f = MakeFilter();
    const std::vector<float>& x = Minute();
    std::vector<float> y(x.size());
    for (auto _ : aState) {
        f.Reset();
        const double start = ThreadCpuSeconds();
        for (size_t k = 0; k < x.size(); ++k)
            y[k] = f.Process(x[k]);
        aState.counters["cpu_s"] = ThreadCpuSeconds() - start;
        benchmark::DoNotOptimize(y.data());
    }
    aState.counters["max_err"] = MaxError(y, 0);
}

void SoxFir(benchmark::State& aState)
{
    const TTempDir dir;
    const std::string in = dir.File("minute.f32"), out = dir.File("filtered.f32"), taps = dir.File("taps.txt");
    {
        std::ofstream raw(in, std::ios::binary);
        raw.write(reinterpret_cast<const char*>(Minute().data()), std::streamsize(Minute().size() * sizeof(float)));
        // sox convolves: its first tap meets the newest sample.
        const TFaltung f = MakeFilter();
        std::ofstream list(taps);
        list.precision(9);
        for (auto c = f.Coefficients().rbegin(); c != f.Coefficients().rend(); ++c)
            list << *c << '\n';
    }
    if (!HaveTool("sox")) {
        aState.SkipWithError("sox is not installed");
        return;
    }
    const std::vector<std::string> head{"-t", "f32", "-r", "44100", "-c", "1", in};
    for (auto _ : aState) {
        std::vector<std::string> args = head;
        args.insert(args.end(), {"-n", "fir", taps});
        const double start = ChildCpuSeconds();
        const TToolResult r = RunTool("sox", args, 600000);
        aState.counters["cpu_s"] = ChildCpuSeconds() - start;
        if (r.ExitCode != 0) {
            aState.SkipWithError(("sox failed: " + r.Err).c_str());
            return;
        }
    }
    std::vector<std::string> args = head;
    args.insert(args.end(), {"-t", "f32", out, "fir", taps});
    if (RunTool("sox", args, 600000).ExitCode != 0) {
        aState.SkipWithError("sox could not write its output");
        return;
    }
    std::ifstream raw(out, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
    std::vector<float> y(bytes.size() / sizeof(float));
    std::memcpy(y.data(), bytes.data(), y.size() * sizeof(float));
    // sox takes away about half the taps' delay; ours keeps its Length / 2 - 1.
    double best = HUGE_VAL;
    for (int lag = 60; lag <= 68; ++lag)
        best = std::min(best, MaxError(y, lag));
    aState.counters["max_err"] = best;
}

}   // namespace

BENCHMARK(OursFaltung)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SoxFir)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
