// The dynamics filter's offline run (compress 1:2, attack 5 ms) over one hour of music-like
// 44.1 kHz stereo, from the sample store back into it, beside FFmpeg's acompressor as a program
// on the same hour as a WAVE file, set to the same ratio, attack and release with the threshold
// at its floor and the make-up gain that puts its curve onto ours.
// cpu_s: CPU seconds of the whole hour (ours: this process; the peer: the program).
// rms_db, peak_db: level of the processed hour, both channels together.
#include <benchmark/benchmark.h>

#include "QtBenchmarkMain.h"

#include "HourOfMusic.h"
#include "ProcessCpu.h"

#include "effects/dynamics/ArvFilterDynamicRun.h"
#include "samplestore/WavTmp.h"
#include "support/Tools.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int64_t HourFrames = int64_t(HourSeconds) * HourRate;
constexpr int AttackMs = 5, DecayMs = 100;
// Compress 1:2 gives out = in / 2 - 3 dB everywhere; acompressor above a threshold T gives
// T + (in - T) / 2, so a make-up of -3 - T / 2 dB (T = -60 dB, its floor) matches.
constexpr double PeerThresholdDb = -60;

fs::path Folder()
{
    static const fs::path folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        fs::path p = fs::path(tmp ? tmp : "/tmp") / "aurivestra-dynamics-bench";
        fs::create_directories(p);
        return p;
    }();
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
    TWavTmp store;
    if (!store.Open(Folder().string(), nullptr, false)) {
        aState.SkipWithError("the sample store could not be opened");
        return;
    }
    const TSignalLoader::TFrameFunction music = MusicLike(HourRate);
    for (int64_t i = 0; i < HourFrames; ++i)
        store.PutFrame(i, music(i));
    double cpu = 0;
    for (auto _ : aState) {
        TDynamicCompressor engine;
        engine.SetSampleRate(HourRate);
        engine.SetSettings(CompressOneToTwo());
        TNoProgress sink;
        TFilterRun run(store, {0, HourFrames - 1}, {true, {true, true}}, sink);
        const double start = ProcessCpuSeconds();
        const TTaskResult result = RunDynamicFilter(run, engine, HourFrames, "");
        cpu += ProcessCpuSeconds() - start;
        if (result != TTaskOutcome::Done) {
            aState.SkipWithError(("the run failed: " + result.Reason()).c_str());
            return;
        }
    }
    double sum = 0, peak = 0;
    for (int64_t i = 0; i < HourFrames; ++i) {
        const TStereoSample f = store.GetFrame(i);
        sum += double(f.Left) * f.Left + double(f.Right) * f.Right;
        peak = std::max({peak, double(std::fabs(f.Left)), double(std::fabs(f.Right))});
    }
    aState.counters["cpu_s"] = cpu / double(aState.iterations());
    aState.counters["rms_db"] = 10 * std::log10(sum / double(2 * HourFrames));
    aState.counters["peak_db"] = 20 * std::log10(peak);
}

std::vector<std::string> PeerArgs(const std::string& aSource, const std::string& aMoreFilters)
{
    const double makeup = std::pow(10, (-3 - PeerThresholdDb / 2) / 20);
    const std::string compressor = "acompressor=threshold=" + std::to_string(std::pow(10, PeerThresholdDb / 20)) +
                                   ":ratio=2:attack=" + std::to_string(AttackMs) + ":release=" +
                                   std::to_string(DecayMs) + ":makeup=" + std::to_string(makeup);
    return {"-hide_banner", "-nostdin", "-i", aSource, "-af", compressor + aMoreFilters, "-f", "null", "-"};
}

// The overall figure Name (such as "RMS level dB") of astats' report.
double AstatsOverall(const std::string& aLog, const std::string& aName)
{
    const size_t overall = aLog.rfind("Overall");
    std::smatch m;
    const std::string tail = overall == std::string::npos ? std::string() : aLog.substr(overall);
    return std::regex_search(tail, m, std::regex(aName + ": *(-?[0-9.]+|-inf)")) ? std::atof(m[1].str().c_str())
                                                                                  : NAN;
}

void FFmpegAcompressor(benchmark::State& aState)
{
    const std::string source = HourOfMusicWav(Folder());
    if (!HaveTool("ffmpeg") || source.empty()) {
        aState.SkipWithError("ffmpeg is missing, or the hour could not be written");
        return;
    }
    double cpu = 0;
    for (auto _ : aState) {
        const double start = ChildCpuSeconds();
        const TToolResult r = RunTool("ffmpeg", PeerArgs(source, ""), 3600000);
        cpu += ChildCpuSeconds() - start;
        if (r.ExitCode != 0) {
            aState.SkipWithError(("ffmpeg failed: " + r.Err).c_str());
            return;
        }
    }
    // The levels in a run of their own, so that the measuring is not counted.
    const TToolResult levels = RunTool("ffmpeg", PeerArgs(source, ",astats=measure_perchannel=none"), 3600000);
    aState.counters["cpu_s"] = cpu / double(aState.iterations());
    aState.counters["rms_db"] = AstatsOverall(levels.Err, "RMS level dB");
    aState.counters["peak_db"] = AstatsOverall(levels.Err, "Peak level dB");
}

}   // namespace

BENCHMARK(DynamicsOffline)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(FFmpegAcompressor)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv) { return RunBenchmarksWithQt(argc, argv); }
