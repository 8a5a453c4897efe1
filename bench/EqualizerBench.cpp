// The equalizers' engines over a minute of music-like 44.1 kHz stereo, beside the peers as
// programs on the same WAVE file: FFmpeg's firequalizer with the graphic equalizer's curve as
// gain entries, and sox's chain of ten equalizer biquads at the ten-band equalizer's bands.
// cpu_s_per_min: CPU seconds per stereo minute (ours: this thread; the peers: the program).
// max_error_db: ours, the largest distance of the steady gain of sine probes from the curve.
// The hour (the minute sixty times): the graphic equalizer's offline run from a store of
// temporary files back into it, as the filter runs over a selection, beside firequalizer reading
// the minute's file sixty times; cpu_s_per_hour: CPU seconds for the hour.
// The ten-band equalizer's offline run over one hour of stereo, store to store as the editor runs
// it, beside sox's chain reading and writing a WAVE file of the same hour (cpu_s: the whole run).
#include <benchmark/benchmark.h>

#include "QtBenchmarkMain.h"

#include "HourOfMusic.h"
#include "ProcessCpu.h"

#include "effects/equalizer/EqualizerEngine.h"
#include "effects/equalizer10/Equalizer10Engine.h"
#include "filterengines/base/ArvFilterFormRun.h"
#include "samplestore/WavTmp.h"
#include "support/FloatWav.h"
#include "support/Signals.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <cmath>
#include <ctime>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int Rate = 44100;
constexpr int64_t Minute = int64_t(60) * Rate;
constexpr int Block = 4096;

// A gentle graphic curve, the same for both modes and the peer.
TEqualizerCfg Graphic(int aMode, int aBits)
{
    TEqualizerCfg cfg;
    cfg.Mode = aMode;
    cfg.Bits = aBits;
    cfg.NumSlider = 6;
    cfg.Sliders = {{{0, -6}, {250, 4}, {1000, 6}, {4000, -3}, {10000, 4}, {22050, 0}}};
    return cfg;
}

TEqualizer10Settings TenBand() { return {{60, 30, 0, -30, -50, -60, -30, 20, 60, 90}, -50}; }

const std::vector<TStereoSample>& Music()
{
    static const std::vector<TStereoSample> frames = [] {
        const std::vector<float> x = MusicLikeStereo(Minute, Rate);
        std::vector<TStereoSample> f;
        for (size_t i = 0; i + 1 < x.size(); i += 2)
            f.push_back({x[i], x[i + 1]});
        return f;
    }();
    return frames;
}

// The steady gain in dB of a sine through a block process.
double ProbeDb(const std::function<void(std::span<TStereoSample>)>& aProcess, int aDelay, double aHz)
{
    const int settle = aDelay + 2 * Block;
    const std::vector<float> in = Sine(settle + 2 * Block, aHz, Rate, 0.25);
    std::vector<TStereoSample> frames;
    for (const float v : in)
        frames.push_back({v, v});
    for (size_t at = 0; at < frames.size(); at += Block)
        aProcess(std::span(frames).subspan(at, std::min<size_t>(Block, frames.size() - at)));
    std::vector<float> tail;
    for (size_t i = size_t(settle); i < frames.size(); ++i)
        tail.push_back(frames[i].Left);
    return 20 * std::log10(FitSine(tail, aHz, Rate).Amplitude / 0.25);
}

template <class TEngine>
void RunMinute(benchmark::State& aState, TEngine& aEngine)
{
    std::vector<TStereoSample> frames = Music();
    double cpu = 0;
    for (auto _ : aState) {
        frames = Music();
        aEngine.ResetRealTime();
        const double start = ThreadCpuSeconds();
        for (size_t at = 0; at < frames.size(); at += Block)
            aEngine.ProcessBlock(std::span(frames).subspan(at, std::min<size_t>(Block, frames.size() - at)));
        cpu += ThreadCpuSeconds() - start;
        benchmark::DoNotOptimize(frames.data());
    }
    aState.counters["cpu_s_per_min"] = cpu / double(aState.iterations());
}

constexpr std::array<double, 8> ProbeHz{100, 300, 700, 1500, 2500, 6000, 12000, 16000};

void GraphicEqualizer(benchmark::State& aState, int aMode, int aBits)
{
    TEqualizerEngine engine;
    engine.SetCfg(Graphic(aMode, aBits));
    RunMinute(aState, engine);
    const std::span<const float> curve = engine.Curve();
    double worst = 0;
    for (const double hz : ProbeHz) {
        engine.ResetRealTime();
        const double at = double(curve.size()) * hz / (Rate / 2.0);
        const size_t low = size_t(at);
        const double want = 20 * std::log10(curve[low] + (curve[low + 1] - curve[low]) * (at - double(low)));
        const double got =
            ProbeDb([&](std::span<TStereoSample> f) { engine.ProcessBlock(f); }, engine.GetSampleDelay(), hz);
        worst = std::max(worst, std::fabs(got - want));
    }
    aState.counters["max_error_db"] = worst;
}

void TenBandEqualizer(benchmark::State& aState)
{
    TEqualizer10Engine engine;
    engine.SetSettings(TenBand());
    RunMinute(aState, engine);
    const double volume = TenBand().Volume / 10.0;
    double worst = 0;
    for (const double hz : ProbeHz) {
        engine.ResetRealTime();
        const double want = 20 * std::log10(engine.Response()[size_t(std::lround(hz / 10))]) + volume;
        const double got =
            ProbeDb([&](std::span<TStereoSample> f) { engine.ProcessBlock(f); }, engine.GetSampleDelay(), hz);
        worst = std::max(worst, std::fabs(got - want));
    }
    aState.counters["max_error_db"] = worst;
}

// The minute as a float WAVE file, written once.
const std::string& MusicWav()
{
    static const TTempDir dir;
    static const std::string file = [] {
        const std::string f = dir.File("music.wav");
        return WriteStereoFloatWav(f, Rate, Music()) ? f : std::string();
    }();
    return file;
}

void Peer(benchmark::State& aState, const std::string& aProgram,
          const std::function<std::vector<std::string>(const std::string&)>& aArgs,
          const char* aCounter = "cpu_s_per_min")
{
    if (!HaveTool(aProgram) || MusicWav().empty()) {
        aState.SkipWithError((aProgram + " is missing, or the input could not be written").c_str());
        return;
    }
    double cpu = 0;
    for (auto _ : aState) {
        const double start = ChildCpuSeconds();
        const TToolResult r = RunTool(aProgram, aArgs(MusicWav()), 600000);
        cpu += ChildCpuSeconds() - start;
        if (r.ExitCode != 0) {
            aState.SkipWithError((aProgram + " failed: " + r.Err).c_str());
            return;
        }
    }
    aState.counters[aCounter] = cpu / double(aState.iterations());
}

// FFmpeg's filter with the graphic curve's points as gain entries.
std::string FirequalizerFilter()
{
    std::ostringstream entries;
    const TEqualizerCfg cfg = Graphic(1, 11);
    for (int i = 0; i < cfg.NumSlider; ++i)
        entries << (i ? ";" : "") << "entry(" << cfg.Sliders[size_t(i)].Frequency << "," << cfg.Sliders[size_t(i)].Gain
                << ")";
    return "firequalizer=gain_entry='" + entries.str() + "'";
}

void FFmpegFirequalizer(benchmark::State& aState)
{
    Peer(aState, "ffmpeg", [&](const std::string& aIn) {
        return std::vector<std::string>{"-hide_banner", "-loglevel",          "error", "-nostdin", "-i", aIn,
                                        "-af",          FirequalizerFilter(), "-f",    "null",     "-"};
    });
}

// sox's chain of ten equalizer biquads at the ten bands, from In to Out ("-n": nowhere).
std::vector<std::string> SoxChainArgs(const std::string& aIn, const std::string& aOut)
{
    std::vector<std::string> args{aIn, aOut};
    const TEqualizer10Settings s = TenBand();
    for (size_t b = 0; b < s.Sliders.size(); ++b)
        args.insert(args.end(), {"equalizer", std::to_string(int(TEqualizer10Engine::BandFrequencies[b])), "1q",
                                 std::to_string(s.Sliders[b] / 10.0)});
    return args;
}

void SoxEqualizerChain(benchmark::State& aState)
{
    Peer(aState, "sox", [](const std::string& aIn) { return SoxChainArgs(aIn, "-n"); });
}

const TTempDir& HourFolder()
{
    static const TTempDir dir;
    return dir;
}

// Ours: the hour in a sample store on temporary files, as the editor holds a file it loaded
// (filled before the clock starts), filtered over its whole length and written back into it.
void TenBandOfflineHour(benchmark::State& aState)
{
    const int64_t hour = int64_t(HourSeconds) * HourRate;
    double cpu = 0;
    for (auto _ : aState) {
        aState.PauseTiming();
        TWavTmp store;
        if (!store.Open(HourFolder().File("store"), nullptr, false)) {
            aState.SkipWithError("the sample store could not be opened");
            return;
        }
        TSignalLoader source(hour, HourRate, MusicLike(HourRate));
        std::vector<TStereoSample> block(WavTmpBlockFrames);
        for (int32_t b = 0; int64_t(b) * WavTmpBlockFrames < hour; ++b) {
            std::fill(block.begin(), block.end(), TStereoSample{0, 0});
            source.ReadSamples(block.data(), WavTmpBlockFrames);
            store.WriteBlock(b, block.data());
        }
        TEqualizer10Engine engine;
        engine.SetSettings(TenBand());
        TNoProgress quiet;
        TFilterRun run(store, {0, hour - 1}, {}, quiet);
        aState.ResumeTiming();
        const double start = ProcessCpuSeconds();
        const TTaskResult result = RunEqualizer10(run, engine, hour, "");
        cpu += ProcessCpuSeconds() - start;
        if (result.Outcome() != TTaskOutcome::Done) {
            aState.SkipWithError(("the run failed: " + result.Reason()).c_str());
            return;
        }
    }
    aState.counters["cpu_s"] = cpu / double(aState.iterations());
}

// The peer: sox reads the hour's WAVE file and writes the equalized hour as another.
void SoxEqualizerChainHour(benchmark::State& aState)
{
    const std::string source = HourOfMusicWav(HourFolder().Path());
    if (source.empty()) {
        aState.SkipWithError("the hour's WAVE file could not be written");
        return;
    }
    const std::string target = HourFolder().File("sox-equalized.wav");
    Peer(
        aState, "sox", [&](const std::string&) { return SoxChainArgs(source, target); }, "cpu_s");
}

constexpr int HourMinutes = 60;

class TEqualizerBenchSink final : public TProgressSink {
public:
    bool Report(const TTaskProgress&) override { return true; }
};

// InMemory keeps the store in memory, as the default settings do, otherwise on temporary files.
void GraphicEqualizerHour(benchmark::State& aState, int aMode, int aBits, bool aInMemory)
{
    const TTempDir dir;
    TWavTmp store;
    if (!store.Open(aInMemory ? std::string() : dir.File("~arvbench~.tmp"), nullptr, false)) {
        aState.SkipWithError("the store cannot be opened");
        return;
    }
    const int64_t hour = HourMinutes * Minute;
    TEqualizerEngine engine;
    engine.SetCfg(Graphic(aMode, aBits));
    double cpu = 0;
    for (auto _ : aState) {
        aState.PauseTiming();
        for (int64_t m = 0; m < HourMinutes; ++m)
            for (int64_t i = 0; i < Minute; ++i)
                store.PutFrame(m * Minute + i, Music()[size_t(i)]);
        engine.ResetRealTime();
        TEqualizerBenchSink sink;
        TFilterRun run(store, {0, hour - 1}, TChannelChoice{}, sink);
        aState.ResumeTiming();
        const double start = ThreadCpuSeconds();
        const TTaskResult result = RunEqualizerOver(run, engine, hour, "");
        cpu += ThreadCpuSeconds() - start;
        if (result != TTaskOutcome::Done) {
            aState.SkipWithError(("the run failed: " + result.Reason()).c_str());
            return;
        }
    }
    aState.counters["cpu_s_per_hour"] = cpu / double(aState.iterations());
}

void FFmpegFirequalizerHour(benchmark::State& aState)
{
    Peer(aState, "ffmpeg", [&](const std::string& aIn) {
        return std::vector<std::string>{"-hide_banner",
                                        "-loglevel",
                                        "error",
                                        "-nostdin",
                                        "-stream_loop",
                                        std::to_string(HourMinutes - 1),
                                        "-i",
                                        aIn,
                                        "-af",
                                        FirequalizerFilter(),
                                        "-f",
                                        "null",
                                        "-"};
    });
    if (aState.counters.count("cpu_s_per_min")) {
        aState.counters["cpu_s_per_hour"] = aState.counters["cpu_s_per_min"];
        aState.counters.erase("cpu_s_per_min");
    }
}

}   // namespace

BENCHMARK_CAPTURE(GraphicEqualizer, Transform2048, 1, 11)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(GraphicEqualizer, Convolution1024, 0, 10)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(FFmpegFirequalizer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(TenBandEqualizer)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(SoxEqualizerChain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(TenBandOfflineHour)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(SoxEqualizerChainHour)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_CAPTURE(GraphicEqualizerHour, Transform2048, 1, 11, false)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(GraphicEqualizerHour, Transform2048InMemory, 1, 11, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(GraphicEqualizerHour, Convolution1024, 0, 10, false)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(FFmpegFirequalizerHour)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv) { return RunBenchmarksWithQt(argc, argv); }
