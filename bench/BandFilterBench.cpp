// The band filters over a minute of 44.1 kHz stereo noise in a sample store, as the editor runs
// them: the default band-pass (100 Hz .. 16 kHz, 60 dB per octave) and high-pass (100 Hz), and a
// high-pass at 1 kHz. x_realtime is the minute of audio over the time taken (an hour takes 60
// times the time shown).
#include "RestorationBenchTools.h"
#include "filterengines/band/ArvFilterBandEngine.h"
#include "support/Signals.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int Rate = 44100;
constexpr int64_t Frames = int64_t(60) * Rate;

void BandFilter(benchmark::State& aState, TBandFilterShape aShape, TBandFilterSettings aSettings)
{
    const TRawRecording input = SeededNoise(2 * Frames, 11, 0.5f);
    const TBandResponse response = BandFilterResponse(aShape, aSettings, Rate);
    RunOnStore(aState, input, [&](TFilterRun& aRun) { return TBandFilterEngine(response).Run(aRun, ""); });
    const double seconds = double(Frames) / Rate;
    aState.counters["x_realtime"] =
        benchmark::Counter(seconds * double(aState.iterations()), benchmark::Counter::kIsRate);
}

}   // namespace

BENCHMARK_CAPTURE(BandFilter, DefaultBandPass, TBandFilterShape{true, true, false}, TBandFilterSettings{100, 16000, 10})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BandFilter, HighPass100Hz, TBandFilterShape{true, false, false}, TBandFilterSettings{100, 0, 10})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BandFilter, HighPass1kHz, TBandFilterShape{true, false, false}, TBandFilterSettings{1000, 0, 10})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return RunBenchmarksIn(argc, argv, MakeBenchFolder("bench_band")); }
