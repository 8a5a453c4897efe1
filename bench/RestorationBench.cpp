// The restoration filters beside FFmpeg on recordings with a known clean version: a minute of
// music-like and a minute of speech-like stereo at 44.1 kHz (tests/support/Signals).
// - Dnr*: broadband white noise at 20 and 10 dB SNR through the dynamic noise reduction, beside
//   FFmpeg's afftdn.
// - DCOffset*: an offset of 0.1 through the DC offset filter, beside FFmpeg's dcshift=-0.1 (told
//   the exact offset) and a 2-pole highpass.
// Ours runs in-process on a sample store that already holds the recording, as in the editor; the
// store is refilled outside the timed loop. FFmpeg is started without a shell and timed as a
// whole process. Every benchmark scores its own output against the clean signal over both
// channels and the whole minute: snr_gain_db is the SNR after minus the SNR before, x_realtime
// the minute of audio over the time taken, input_crc a checksum of the damaged recording, lag the
// frames by which an output was moved back to meet the clean signal.
#include "RestorationBenchTools.h"
#include "filterengines/dcoffset/ArvFilterDCOffsetEngine.h"
#include "filterengines/dnr/ArvFilterDnrEngine.h"
#include "support/Signals.h"
#include "support/Tools.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int Rate = 44100;
constexpr int64_t Frames = int64_t(60) * Rate;
constexpr double Seconds = double(Frames) / Rate;
constexpr int Music = 0, Speech = 1;

// Interleaved stereo.
using TSignal = TRawRecording;

const TSignal& Clean(int aSignal)
{
    static const TSignal music = MusicLikeStereo(Frames, Rate), speech = SpeechLikeStereo(Frames, Rate);
    return aSignal == Music ? music : speech;
}

const std::filesystem::path& WorkFolder()
{
    static const std::filesystem::path folder = MakeBenchFolder("arv_bench_restoration");
    return folder;
}

// A damaged recording, also as a raw file of interleaved 32-bit floats for FFmpeg.
struct TInput {
    const TSignal* Clean = nullptr;
    TSignal Damaged;
    double SnrBefore = 0;
    uint32_t Crc = 0;
    std::string RawFile;
};

// Damage: "noise<snr>" adds white noise at that SNR, "dc" adds an offset of 0.1.
const TInput& Input(int aSignal, const std::string& aDamage, int aSnrDb = 0)
{
    static std::map<std::string, TInput> inputs;
    const std::string name = std::to_string(aSignal) + aDamage + std::to_string(aSnrDb);
    TInput& in = inputs[name];
    if (in.Clean)
        return in;
    in.Clean = &Clean(aSignal);
    in.Damaged = *in.Clean;
    if (aDamage == "dc") {
        for (float& v : in.Damaged)
            v += 0.1f;
    } else {
        const double noiseRms = std::sqrt(Power(*in.Clean) / double(in.Clean->size())) / std::pow(10.0, aSnrDb / 20.0);
        const std::vector<float> noise =
            SeededNoise(int64_t(in.Damaged.size()), 20241214u, float(noiseRms * std::sqrt(3.0)));
        for (size_t i = 0; i < noise.size(); ++i)
            in.Damaged[i] += noise[i];
    }
    in.SnrBefore = SnrDb(*in.Clean, in.Damaged);
    in.Crc = RecordingChecksum(in.Damaged);
    in.RawFile = (WorkFolder() / (name + ".f32")).string();
    WriteRawRecording(in.RawFile, in.Damaged);
    return in;
}

// A peer may delay its output: it is scored at the lag where it meets the clean signal. Our
// filters hold no frames back and are scored as they are.
void Score(benchmark::State& aState, const TInput& aInput, const TSignal& aOutput, bool aFindLag)
{
    const int64_t lag = aFindLag ? RecordingLag(*aInput.Clean, aOutput, 10 * Rate, Rate / 4, 4096) : 0;
    aState.counters["lag"] = double(lag);
    aState.counters["snr_before_db"] = aInput.SnrBefore;
    aState.counters["snr_gain_db"] =
        SnrDb(*aInput.Clean, AlignedRecording(aOutput, lag, aInput.Clean->size())) - aInput.SnrBefore;
    aState.counters["x_realtime"] = benchmark::Counter(Seconds, benchmark::Counter::kIsIterationInvariantRate);
    aState.counters["input_crc"] = double(aInput.Crc);
}

// Ours: Run filters a store holding the damaged recording over its whole length.
void Ours(benchmark::State& aState, const TInput& aInput, const std::function<TTaskResult(TFilterRun&)>& aRun)
{
    Score(aState, aInput, RunOnStore(aState, aInput.Damaged, aRun), false);
}

// FFmpeg with one audio filter on the raw recording.
void Ffmpeg(benchmark::State& aState, const TInput& aInput, const std::string& aFilter)
{
    if (!HaveTool("ffmpeg")) {
        aState.SkipWithError("ffmpeg is not installed");
        return;
    }
    const std::string out = (WorkFolder() / "ffmpeg.f32").string();
    for (auto _ : aState) {
        const TToolResult r = FfmpegRawStereo(aInput.RawFile, aFilter, out, Rate);
        if (r.ExitCode != 0)
            aState.SkipWithError(("ffmpeg failed: " + r.Err).c_str());
    }
    Score(aState, aInput, ReadRawRecording(out), true);
}

// setting: the trigger level in thousandths of full scale (50 is the default).
void DnrOurs(benchmark::State& aState)
{
    const TInput& in = Input(int(aState.range(0)), "noise", int(aState.range(1)));
    TDNRSettings s;
    s.TriggerLevel = double(aState.range(2)) / 1000.0;
    TDNRFilterEngine engine;
    engine.SetSampleRate(Rate);
    engine.SetSettings(s);
    Ours(aState, in, [&engine](TFilterRun& aRun) { return engine.Run(aRun); });
}

// setting: 0 for afftdn's defaults, else its reduction in dB with a tracked noise floor.
void DnrAfftdn(benchmark::State& aState)
{
    const TInput& in = Input(int(aState.range(0)), "noise", int(aState.range(1)));
    Ffmpeg(aState, in,
           aState.range(2) == 0 ? "afftdn" : "afftdn=nr=" + std::to_string(aState.range(2)) + ":nf=-80:tn=1");
}

// setting: the corner frequency in Hz (10 is the default).
void DCOffsetOurs(benchmark::State& aState)
{
    const TInput& in = Input(int(aState.range(0)), "dc");
    TDCOffsetEngine engine;
    engine.SetSampleRate(Rate);
    engine.SetSettings({int(aState.range(1))});
    Ours(aState, in, [&engine](TFilterRun& aRun) { return engine.Run(aRun); });
}

void DCOffsetDcshift(benchmark::State& aState) { Ffmpeg(aState, Input(int(aState.range(0)), "dc"), "dcshift=-0.1"); }

// setting: the highpass frequency in Hz.
void DCOffsetHighpass(benchmark::State& aState)
{
    Ffmpeg(aState, Input(int(aState.range(0)), "dc"), "highpass=f=" + std::to_string(aState.range(1)));
}

void DnrArguments(benchmark::internal::Benchmark* b, std::initializer_list<int64_t> aSettings)
{
    for (const int64_t signal : {Music, Speech})
        for (const int64_t snr : {20, 10})
            for (const int64_t s : aSettings)
                b->Args({signal, snr, s});
    b->ArgNames({"speech", "snr", "setting"})->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
}

void DCArguments(benchmark::internal::Benchmark* b, std::initializer_list<int64_t> aSettings)
{
    for (const int64_t signal : {Music, Speech})
        for (const int64_t s : aSettings)
            b->Args({signal, s});
    b->ArgNames({"speech", "setting"})->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
}

}   // namespace

BENCHMARK(DnrOurs)->Apply([](auto* b) { DnrArguments(b, {50, 100, 200}); });
BENCHMARK(DnrAfftdn)->Apply([](auto* b) { DnrArguments(b, {0, 30}); });
BENCHMARK(DCOffsetOurs)->Apply([](auto* b) { DCArguments(b, {5, 10}); });
BENCHMARK(DCOffsetDcshift)->Apply([](auto* b) { DCArguments(b, {0}); });
BENCHMARK(DCOffsetHighpass)->Apply([](auto* b) { DCArguments(b, {5, 10}); });

int main(int argc, char** argv) { return RunBenchmarksIn(argc, argv, WorkFolder()); }
