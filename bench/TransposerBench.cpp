// The transposers two semitones up on a minute of stereo music-like signal at 44.1 kHz: our own
// beside sox's pitch effect, the time-stretch kit's wrapper at each quality (the argument, 0..3)
// beside the kit's own program in real-time mode with the same engine, window and pitch method.
// The peers run as processes on the same WAV file; every benchmark reports CPU seconds for the
// minute and scores a probe: a 1 kHz sine through the same path, its pitch error in cents against
// 2^(2/12) kHz, and the music's level change in dB.
#include "RestorationBenchTools.h"
#include "effects/transposer/WavTranspose.h"
#include "effects/transposer/WavTransposeDiracLE.h"
#include "support/FloatWav.h"
#include "support/Signals.h"
#include "support/Tools.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int BenchRate = 44100;
constexpr int64_t MinuteFrames = int64_t(60) * BenchRate;
const double Shift = std::pow(2.0, 2.0 / 12);

std::string BenchFile(const std::string& aName)
{
    static const std::filesystem::path folder = MakeBenchFolder("arv_bench_transposer");
    return (folder / aName).string();
}

std::vector<TStereoSample> Frames(const std::vector<float>& aInterleaved)
{
    std::vector<TStereoSample> f(aInterleaved.size() / 2);
    std::memcpy(f.data(), aInterleaved.data(), f.size() * sizeof(TStereoSample));
    return f;
}

const std::vector<TStereoSample>& Music()
{
    static const auto music = Frames(MusicLikeStereo(MinuteFrames, BenchRate));
    return music;
}

const std::vector<TStereoSample>& Probe()
{
    static const auto probe = [] {
        std::vector<TStereoSample> f;
        for (const float v : Sine(4 * BenchRate, 1000, BenchRate, 0.5))
            f.push_back({v, v});
        return f;
    }();
    return probe;
}

double LevelDb(const std::vector<TStereoSample>& aFrames, size_t aFrom)
{
    double sum = 0;
    for (size_t i = aFrom; i < aFrames.size(); ++i)
        sum += double(aFrames[i].Left) * aFrames[i].Left + double(aFrames[i].Right) * aFrames[i].Right;
    return 10 * std::log10(sum / double(2 * (aFrames.size() - aFrom)));
}

// Zero crossings of the left channel over the second half, against the expected pitch.
double PitchErrorCents(const std::vector<TStereoSample>& aFrames)
{
    const size_t from = aFrames.size() / 2, to = aFrames.size() * 15 / 16;
    size_t first = 0, last = 0;
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i)
        if ((aFrames[i - 1].Left < 0) && (aFrames[i].Left >= 0)) {
            first = first ? first : i;
            last = i;
            ++crossings;
        }
    const double frequency = (crossings - 1) / (double(last - first) / BenchRate);
    return 1200 * std::log2(frequency / (1000 * Shift));
}

std::vector<TStereoSample> ReadWav(const std::string& aFile)
{
    const std::string raw = aFile + ".f32";
    RunTool("sox", {aFile, "-t", "raw", "-e", "floating-point", "-b", "32", "-c", "2", raw});
    std::ifstream in(raw, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<TStereoSample> f(bytes.size() / sizeof(TStereoSample));
    std::memcpy(f.data(), bytes.data(), f.size() * sizeof(TStereoSample));
    return f;
}

std::vector<TStereoSample> RunOurs(TWavTransposerBaseStereo& aT, const std::vector<TStereoSample>& aIn)
{
    aT.SetFrequency(BenchRate);
    aT.SetStereo(true);
    aT.SetRatio(Shift);
    aT.Reset();
    std::vector<TStereoSample> out(aIn.size() + size_t(aT.GetSampleDelay()));
    for (size_t i = 0; i < out.size(); ++i)
        aT.ProcessFrame(i < aIn.size() ? aIn[i] : TStereoSample{}, out[i]);
    out.erase(out.begin(), out.begin() + aT.GetSampleDelay());
    return out;
}

template <class TTransposer>
void Ours(benchmark::State& aState, TWavTransposerQuality aQuality = TWavTransposerQuality::wtqPreview)
{
    const auto& music = Music();   // made before the clock runs
    std::vector<TStereoSample> out;
    for (auto _ : aState) {
        TTransposer t;
        t.SetQuality(aQuality);
        out = RunOurs(t, music);
        benchmark::DoNotOptimize(out.data());
    }
    TTransposer probe;
    probe.SetQuality(aQuality);
    aState.counters["pitch_error_cents"] = PitchErrorCents(RunOurs(probe, Probe()));
    aState.counters["level_change_db"] = LevelDb(out, 0) - LevelDb(Music(), 0);
}

double ChildCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// The kit's program set as the wrapper sets the kit at Quality: the finer engine, its short window
// for preview and good, the finer pitch method for best.
std::vector<std::string> KitProgramOptions(int aQuality)
{
    std::vector<std::string> options{"-3", "--realtime"};
    if (aQuality <= 1)
        options.push_back("--window-short");
    if (aQuality == 3)
        options.push_back("--pitch-hq");
    return options;
}

// A peer program on a WAV file: sox with its pitch effect, or the kit's program at a quality.
std::vector<TStereoSample> RunPeer(bool aSox, int aQuality, const std::string& aIn, const std::string& aOut,
                                   double* aCpu)
{
    std::vector<std::string> args =
        aSox ? std::vector<std::string>{aIn, aOut, "pitch", "200"} : KitProgramOptions(aQuality);
    if (!aSox)
        args.insert(args.end(), {"-p", "2", "-q", aIn, aOut});
    const double before = ChildCpuSeconds();
    const auto r = RunTool(aSox ? "sox" : "rubberband", args, 600000);
    if (aCpu)
        *aCpu = ChildCpuSeconds() - before;
    return r.ExitCode == 0 ? ReadWav(aOut) : std::vector<TStereoSample>{};
}

void Peer(benchmark::State& aState, bool aSox, int aQuality = 0)
{
    const std::string program = aSox ? "sox" : "rubberband";
    if (!HaveTool(program) || !HaveTool("sox")) {
        aState.SkipWithError((program + " not installed").c_str());
        return;
    }
    const std::string music = BenchFile("music.wav"), probe = BenchFile("probe.wav");
    WriteStereoFloatWav(music, BenchRate, Music());
    WriteStereoFloatWav(probe, BenchRate, Probe());
    std::vector<TStereoSample> out;
    for (auto _ : aState) {
        double cpu = 0;
        out = RunPeer(aSox, aQuality, music, BenchFile(program + "-music.wav"), &cpu);
        aState.SetIterationTime(cpu);
    }
    if (out.empty()) {
        aState.SkipWithError((program + " failed").c_str());
        return;
    }
    aState.counters["pitch_error_cents"] =
        PitchErrorCents(RunPeer(aSox, aQuality, probe, BenchFile(program + "-probe.wav"), nullptr));
    aState.counters["level_change_db"] = LevelDb(out, 0) - LevelDb(Music(), 0);
}

void OwnTransposer(benchmark::State& aState) { Ours<TWavTransposerStereo>(aState); }
void SoxPitch(benchmark::State& aState) { Peer(aState, true); }
void KitTransposer(benchmark::State& aState)
{
    Ours<TWavTransposerDiracLEStereo>(aState, TWavTransposerQuality(aState.range(0)));
}
void RubberbandProgram(benchmark::State& aState) { Peer(aState, false, int(aState.range(0))); }

}   // namespace

BENCHMARK(OwnTransposer)->Unit(benchmark::kSecond)->Iterations(1)->MeasureProcessCPUTime();
BENCHMARK(SoxPitch)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();
BENCHMARK(KitTransposer)->DenseRange(0, 3)->Unit(benchmark::kSecond)->Iterations(1)->MeasureProcessCPUTime();
BENCHMARK(RubberbandProgram)->DenseRange(0, 3)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();
BENCHMARK_MAIN();
