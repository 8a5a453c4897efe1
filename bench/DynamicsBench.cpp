// The dynamics filter's offline run (compress 1:2, attack 5 ms) over one hour of music-like
// 44.1 kHz stereo, from the sample store back into it, beside FFmpeg's acompressor and sox's
// compand as programs on the same hour as a WAVE file: acompressor set to the same ratio, attack
// and release with the threshold at its floor and the make-up gain that puts its curve onto ours,
// compand to the same times and curve.
// cpu_s: CPU seconds of the whole hour (ours: this process; the peer: the program).
// rms_db, peak_db: level of the processed hour, both channels together.
#include <benchmark/benchmark.h>

#include "QtBenchmarkMain.h"

#include "EffectHour.h"

#include "effects/dynamics/ArvFilterDynamicRun.h"

#include <cmath>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int AttackMs = 5, DecayMs = 100;
// Compress 1:2 gives out = in / 2 - 3 dB everywhere; acompressor above a threshold T gives
// T + (in - T) / 2, so a make-up of -3 - T / 2 dB (T = -60 dB, its floor) matches.
constexpr double PeerThresholdDb = -60;

fs::path Folder()
{
    static const fs::path folder = HourBenchFolder("aurivestra-dynamics-bench");
    return folder;
}

TDynamicSettings CompressOneToTwo()
{
    TDynamicSettings s;
    s.Attack = AttackMs;
    s.Decay = DecayMs;
    s.Index = 6;
    s.Points = DynamicBuiltInCurve(6);
    return s;
}

void DynamicsOffline(benchmark::State& aState)
{
    RunOursOverHour(aState, Folder(), [](TFilterRun& aRun) {
        TDynamicCompressor engine;
        engine.SetSampleRate(HourRate);
        engine.SetSettings(CompressOneToTwo());
        return RunDynamicFilter(aRun, engine, EffectHourFrames, "");
    });
}

std::vector<std::string> PeerArgs(const std::string& aSource, const std::string& aMoreFilters)
{
    const double makeup = std::pow(10, (-3 - PeerThresholdDb / 2) / 20);
    const std::string compressor = "acompressor=threshold=" + std::to_string(std::pow(10, PeerThresholdDb / 20)) +
                                   ":ratio=2:attack=" + std::to_string(AttackMs) +
                                   ":release=" + std::to_string(DecayMs) + ":makeup=" + std::to_string(makeup);
    return {"-hide_banner", "-nostdin", "-i", aSource, "-af", compressor + aMoreFilters, "-f", "null", "-"};
}

void FFmpegAcompressor(benchmark::State& aState) { RunFFmpegHourPeer(aState, HourOfMusicWav(Folder()), PeerArgs); }

// sox's compand on the same curve (out = in / 2 - 3 dB from -90 dB up) and times; its stats for
// the levels, in a run of their own.
void SoxCompand(benchmark::State& aState)
{
    const std::string source = HourOfMusicWav(Folder());
    if (!HaveTool("sox") || source.empty()) {
        aState.SkipWithError("sox is missing, or the hour could not be written");
        return;
    }
    const auto args = [&](bool aStats) {
        std::vector<std::string> a{source, "-n", "compand",
                                   std::to_string(AttackMs / 1000.0) + "," + std::to_string(DecayMs / 1000.0),
                                   "-90,-48,0,-3"};
        if (aStats)
            a.push_back("stats");
        return a;
    };
    double cpu = 0;
    for (auto _ : aState) {
        const double start = ChildCpuSeconds();
        const TToolResult r = RunTool("sox", args(false), 3600000);
        cpu += ChildCpuSeconds() - start;
        if (r.ExitCode != 0) {
            aState.SkipWithError(("sox failed: " + r.Err).c_str());
            return;
        }
    }
    const TToolResult levels = RunTool("sox", args(true), 3600000);
    aState.counters["cpu_s"] = cpu / double(aState.iterations());
    aState.counters["rms_db"] = SoxStatsOverall(levels.Err, "RMS lev dB");
    aState.counters["peak_db"] = SoxStatsOverall(levels.Err, "Pk lev dB");
}

}   // namespace

BENCHMARK(DynamicsOffline)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(FFmpegAcompressor)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(SoxCompand)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv) { return RunBenchmarksWithQt(argc, argv); }
