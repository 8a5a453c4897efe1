// The notch, rumble and FFT dynamic noise reduction filters beside FFmpeg on the same damaged
// recordings: a minute of music-like and of speech-like stereo at 44.1 kHz (tests/support/Signals)
// with a known clean version, damaged by
// - hum: 50 Hz and its first 11 harmonics, -30 dBFS in all; ours: the notch filter with 11
//   harmonics; FFmpeg: a chain of 12 bandreject filters, one per harmonic, 10 Hz wide;
// - rumble: noise below 25 Hz and a slow drift of the zero line, -20 dBFS in all; ours: the rumble
//   filter at its default 30 Hz; FFmpeg: highpass=f=30;
// - broadband noise at 20 and at 10 dB SNR; ours: the FFT dynamic noise reduction with its
//   defaults; FFmpeg: afftdn with its defaults.
// Ours runs in-process on a sample store that holds the recording, as in the editor; ffmpeg is
// started without a shell and timed as a whole process. snr_gain_db is the SNR against the clean
// signal after minus before (both channels, the whole minute, the output aligned first),
// x_realtime the minute of audio over the time taken, input_crc a checksum of the damaged input.
#include "RestorationBenchTools.h"
#include "filterengines/fftdnr/ArvFilterFFTDNREngine.h"
#include "filterengines/rumble/ArvFilterRumbleEngine.h"
#include "support/Signals.h"
#include "support/Tools.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int Rate = 44100;
constexpr int64_t Frames = int64_t(60) * Rate;

// Interleaved stereo.
using TSignal = TRawRecording;

enum TDamage : int64_t { Hum, Rumble, Noise20, Noise10 };
const char* const DamageNames[] = {"hum", "rumble", "noise20", "noise10"};

// Adds D scaled to the given RMS.
void AddAtRms(TSignal& x, const TSignal& d, double aRms)
{
    const double scale = aRms / std::sqrt(Power(d) / double(d.size()));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] += float(d[i] * scale);
}

TSignal Damage(const TSignal& aClean, TDamage aDamage)
{
    TSignal x = aClean, d(aClean.size());
    switch (aDamage) {
    case Hum:
        for (int64_t i = 0; i < Frames; ++i) {
            double v = 0;
            for (int h = 1; h <= 12; ++h)
                v += std::sin(2 * std::numbers::pi * 50 * h * double(i) / Rate + h) / h;
            d[size_t(2 * i)] = d[size_t(2 * i + 1)] = float(v);
        }
        AddAtRms(x, d, std::pow(10.0, -30 / 20.0));
        break;
    case Rumble: {
        // White noise through four one-pole low-passes at 25 Hz, and a drift of 0.2 Hz.
        const std::vector<float> white = SeededNoise(2 * Frames, 4711, 1.0f);
        const double a = std::exp(-2 * std::numbers::pi * 25 / Rate);
        double s[2][4] = {};
        for (int64_t i = 0; i < Frames; ++i)
            for (int c = 0; c < 2; ++c) {
                double v = white[size_t(2 * i + c)];
                for (double& st : s[c])
                    v = st = (1 - a) * v + a * st;
                d[size_t(2 * i + c)] = float(v * 400 + 0.5 * std::sin(2 * std::numbers::pi * 0.2 * double(i) / Rate));
            }
        AddAtRms(x, d, std::pow(10.0, -20 / 20.0));
        break;
    }
    case Noise20:
    case Noise10: {
        const double snr = aDamage == Noise20 ? 20 : 10;
        AddAtRms(x, SeededNoise(2 * Frames, 20240601u, 1.0f),
                 std::sqrt(Power(aClean) / double(aClean.size())) / std::pow(10.0, snr / 20));
        break;
    }
    }
    return x;
}

const std::filesystem::path& WorkFolder()
{
    static const std::filesystem::path folder = MakeBenchFolder("arv_bench_restoration2");
    return folder;
}

struct TInput {
    TSignal Clean, Damaged;
    std::string RawFile;   // the damaged recording as raw interleaved 32-bit floats
};

const TInput& Input(int64_t aSpeech, int64_t aDamage)
{
    static std::map<std::pair<int64_t, int64_t>, TInput> inputs;
    TInput& in = inputs[{aSpeech, aDamage}];
    if (in.Clean.empty()) {
        in.Clean = aSpeech ? SpeechLikeStereo(Frames, Rate) : MusicLikeStereo(Frames, Rate);
        in.Damaged = Damage(in.Clean, TDamage(aDamage));
        in.RawFile =
            (WorkFolder() / (std::string(aSpeech ? "speech-" : "music-") + DamageNames[aDamage] + ".f32")).string();
        WriteRawRecording(in.RawFile, in.Damaged);
    }
    return in;
}

// Ours: the filter's engine on a store holding the recording; the store is refilled between runs.
void Ours(benchmark::State& aState)
{
    const TInput& in = Input(aState.range(0), aState.range(1));
    const TDamage damage = TDamage(aState.range(1));
    TFFTDNRFilter dnr;
    const TSignal output = RunOnStore(aState, in.Damaged, [&](TFilterRun& aRun) {
        if (damage == Hum)
            return ClearBinsPass(aRun, NotchMdctSize, NotchBins({45, 55, 11}, Rate, NotchMdctSize), "");
        if (damage == Rumble)
            return ClearBinsPass(aRun, RumbleMdctSize, {RumbleBins(TRumbleSettings().Frequency, Rate, RumbleMdctSize)},
                                 "");
        return RunFFTDNR(dnr, aRun, Rate, "");
    });
    ScoreRestoration(aState, in.Clean, in.Damaged, output, Rate);
}

std::string PeerFilter(TDamage aDamage)
{
    if (aDamage == Rumble)
        return "highpass=f=30";
    if (aDamage != Hum)
        return "afftdn";
    std::string chain;
    for (int h = 1; h <= 12; ++h)
        chain += (h > 1 ? "," : "") + std::string("bandreject=f=") + std::to_string(50 * h) + ":width_type=h:w=10";
    return chain;
}

void FFmpeg(benchmark::State& aState)
{
    if (!HaveTool("ffmpeg")) {
        aState.SkipWithError("ffmpeg is not installed");
        return;
    }
    const TInput& in = Input(aState.range(0), aState.range(1));
    const std::string out = (WorkFolder() / "ffmpeg.f32").string();
    for (auto _ : aState) {
        const TToolResult r = FfmpegRawStereo(in.RawFile, PeerFilter(TDamage(aState.range(1))), out, Rate);
        if (r.ExitCode != 0)
            aState.SkipWithError(("ffmpeg failed: " + r.Err).c_str());
    }
    ScoreRestoration(aState, in.Clean, in.Damaged, ReadRawRecording(out), Rate);
}

void Arguments(benchmark::internal::Benchmark* b)
{
    for (const int64_t speech : {0, 1})
        for (const int64_t damage : {Hum, Rumble, Noise20, Noise10})
            b->Args({speech, damage});
    b->ArgNames({"speech", "damage"})->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
}

}   // namespace

BENCHMARK(Ours)->Apply(Arguments);
BENCHMARK(FFmpeg)->Apply(Arguments);

int main(int argc, char** argv) { return RunBenchmarksIn(argc, argv, WorkFolder()); }
