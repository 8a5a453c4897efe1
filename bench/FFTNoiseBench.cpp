// The noise-profile filter against two peers on the same noisy recording: a minute of stereo at
// 44.1 kHz (left: tone chords with rests, right: a speech-like voiced signal with syllables and pauses)
// under white noise at 20 dB and at 10 dB SNR, with two seconds of noise alone at the start.
// The peers are sox (profile of those two seconds by noiseprof, then noisered) and FFmpeg's
// afftdn, both started without a shell and timed as whole processes; ours runs in-process on a
// sample store that already holds the recording, as in the editor. Every benchmark scores its
// own output: snr_gain_db is the SNR after minus the SNR before (against the clean signal, both
// channels, the whole minute), x_realtime the minute of audio over the time taken.
#include "RestorationBenchTools.h"
#include "filterengines/fftnoise/ArvFilterFFTNoiseEngine.h"
#include "support/Signals.h"
#include "support/Tools.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int Rate = 44100;
constexpr int64_t Frames = int64_t(60) * Rate;
constexpr int64_t NoiseOnly = 2 * Rate;

// Interleaved stereo.
using TSignal = TRawRecording;

TSignal CleanSignal()
{
    TSignal x(size_t(2 * Frames), 0.0f);
    const double chords[][3] = {{220, 277.2, 329.6}, {261.6, 329.6, 392}, {196, 246.9, 293.7}, {440, 554.4, 659.3}};
    // Formants of a vowel, moving slowly between two shapes.
    const double formantsA[] = {700, 1220, 2600}, formantsB[] = {300, 2300, 3000};
    double phase = 0;
    for (int64_t i = NoiseOnly; i < Frames; ++i) {
        const double t = double(i) / Rate;
        // Left: a new chord every two seconds, with attack and decay, held for 1.6 s.
        const auto& chord = chords[int64_t(t / 2) % 4];
        const double inNote = std::fmod(t, 2.0);
        const double release = std::clamp((1.6 - inNote) / 0.02, 0.0, 1.0);
        const double envelope = std::min(inNote / 0.02, 1.0) * std::exp(-0.6 * inNote) * release;
        double left = 0;
        for (int k = 0; k < 3; ++k)
            left += std::sin(2 * std::numbers::pi * chord[k] * t) * (0.25 / (k + 1));
        x[size_t(2 * i)] = float(left * envelope);

        // Right: a glottal pulse train at 110..190 Hz through three formants, four syllables a
        // second, a pause of 0.4 s every 2.5 s.
        const double f0 = 150 + 40 * std::sin(2 * std::numbers::pi * 0.3 * t);
        phase += f0 / Rate;
        const double syllable = std::pow(std::max(std::sin(2 * std::numbers::pi * 4 * t), 0.0), 0.7);
        const double speaking = std::fmod(t, 2.5) < 2.1 ? 1.0 : 0.0;
        const double mix = 0.5 + 0.5 * std::sin(2 * std::numbers::pi * 0.7 * t);
        double voice = 0;
        for (int h = 1; h * f0 < 5000; ++h) {
            double gain = 0;
            for (int f = 0; f < 3; ++f) {
                const double formant = formantsA[f] * (1 - mix) + formantsB[f] * mix;
                const double d = (h * f0 - formant) / (80.0 + 40 * f);
                gain += std::exp(-d * d) / (f + 1);
            }
            voice += gain / h * std::sin(2 * std::numbers::pi * h * phase);
        }
        x[size_t(2 * i + 1)] = float(0.3 * voice * syllable * speaking);
    }
    return x;
}

// White noise at SnrDb below the clean signal, the same on every run.
TSignal Noisy(const TSignal& aClean, double aSnrDb)
{
    const double signalRms = std::sqrt(Power(aClean) / double(aClean.size()));
    const double noiseRms = signalRms / std::pow(10.0, aSnrDb / 20);
    const std::vector<float> noise = SeededNoise(int64_t(aClean.size()), 20240601u, float(noiseRms * std::sqrt(3.0)));
    TSignal x(aClean.size());
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = aClean[i] + noise[i];
    return x;
}

struct TInput {
    TSignal Clean, Noisy;
    std::string RawFile;   // the noisy recording as raw interleaved 32-bit floats
};

const std::filesystem::path& WorkFolder()
{
    static const std::filesystem::path folder = MakeBenchFolder("arv_bench_fftnoise");
    return folder;
}

const TInput& Input(int aSnrDb)
{
    static std::map<int, TInput> inputs;
    TInput& in = inputs[aSnrDb];
    if (in.Clean.empty()) {
        in.Clean = CleanSignal();
        in.Noisy = Noisy(in.Clean, aSnrDb);
        in.RawFile = (WorkFolder() / ("noisy" + std::to_string(aSnrDb) + ".f32")).string();
        WriteRawRecording(in.RawFile, in.Noisy);
    }
    return in;
}

// Ours: the filter engine on a store holding the recording; the store is refilled between runs.
void Ours(benchmark::State& aState)
{
    const TInput& in = Input(int(aState.range(0)));
    TFFTNoiseSettings s;   // broadband hiss above the default noise limit: the whole band as measured
    s.ReductionFactor = int(aState.range(1));
    s.LowpassEnabled = false;
    s.NoiseLimitEnabled = false;
    s.NoChangeLoFrequencyEnabled = false;
    s.InterpolateLoFrequency = false;
    TFFTNoiseFilterEngine engine;
    engine.SetSampleRate(Rate);
    engine.SetSettings(s);
    engine.Profiler().SetSeed(uint32_t(aState.range(2)));
    const TSignal output = RunOnStore(aState, in.Noisy, [&engine](TFilterRun& aRun) { return engine.Run(aRun); });
    aState.counters["threshold_pct"] = engine.Profiler().Threshold() * 100;
    ScoreRestoration(aState, in.Clean, in.Noisy, output, Rate);
}

const std::vector<std::string> RawIn = {"-t", "f32", "-r", "44100", "-c", "2"};

// sox: noiseprof over the two seconds of noise, then noisered with the given amount.
void Sox(benchmark::State& aState)
{
    if (!HaveTool("sox")) {
        aState.SkipWithError("sox is not installed");
        return;
    }
    const TInput& in = Input(int(aState.range(0)));
    const std::string amount = std::to_string(aState.range(1) / 100.0);
    const std::string profile = (WorkFolder() / "sox.prof").string(), out = (WorkFolder() / "sox.f32").string();
    std::vector<std::string> prof = RawIn, red = RawIn;
    prof.insert(prof.end(), {in.RawFile, "-n", "trim", "0", "2", "noiseprof", profile});
    red.insert(red.end(), {in.RawFile, "-t", "f32", out, "noisered", profile, amount});
    for (auto _ : aState) {
        if (RunTool("sox", prof).ExitCode != 0 || RunTool("sox", red).ExitCode != 0)
            aState.SkipWithError("sox failed");
    }
    ScoreRestoration(aState, in.Clean, in.Noisy, ReadRawRecording(out), Rate);
}

// FFmpeg's afftdn: its defaults, and with a stronger reduction that tracks the noise.
void Afftdn(benchmark::State& aState)
{
    if (!HaveTool("ffmpeg")) {
        aState.SkipWithError("ffmpeg is not installed");
        return;
    }
    const TInput& in = Input(int(aState.range(0)));
    const std::string filter =
        aState.range(1) == 0 ? "afftdn" : "afftdn=nr=" + std::to_string(aState.range(1)) + ":nf=-80:tn=1";
    const std::string out = (WorkFolder() / "afftdn.f32").string();
    for (auto _ : aState) {
        const TToolResult r = FfmpegRawStereo(in.RawFile, filter, out, Rate);
        if (r.ExitCode != 0)
            aState.SkipWithError(("ffmpeg failed: " + r.Err).c_str());
    }
    ScoreRestoration(aState, in.Clean, in.Noisy, ReadRawRecording(out), Rate);
}

void Arguments(benchmark::internal::Benchmark* b, std::initializer_list<int64_t> aSettings)
{
    for (const int64_t snr : {20, 10})
        for (const int64_t s : aSettings)
            b->Args({snr, s});
    b->ArgNames({"snr", "setting"})->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
}

}   // namespace

// setting: our reduction factor in percent; sox's amount in percent; afftdn's reduction in dB
// (0: its defaults).
BENCHMARK(Ours)->Apply([](auto* b) {
    for (const int64_t snr : {20, 10})
        for (const int64_t s : {50, 75, 100})
            for (const int64_t seed : {1, 2, 3})
                b->Args({snr, s, seed});
    b->ArgNames({"snr", "setting", "seed"})->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
});
BENCHMARK(Sox)->Apply([](auto* b) { Arguments(b, {50, 80}); });
BENCHMARK(Afftdn)->Apply([](auto* b) { Arguments(b, {0, 30}); });

int main(int argc, char** argv) { return RunBenchmarksIn(argc, argv, WorkFolder()); }
