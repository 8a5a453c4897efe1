// The multiband compressor's offline run (three bands at 150 Hz and 2 kHz, each compress 1:2,
// attack 5 ms, decay 100 ms, master -3 dB) over one hour of music-like 44.1 kHz stereo, from the
// sample store back into it, beside FFmpeg's and sox's mcompand as programs on the same hour as a
// WAVE file, with the same crossovers, times and curve (out = in / 2 - 3 dB in every band, then the
// master's -3 dB).
// cpu_s: CPU seconds of the whole hour (ours: this process; the peer: the program).
// band0_db .. band2_db: RMS level of the output's first minute in each band, both sides split by
// the same band filters, so that a faster but different result shows.
#include <benchmark/benchmark.h>

#include "QtBenchmarkMain.h"

#include "HourOfMusic.h"
#include "ProcessCpu.h"

#include "effects/dynamics/ArvFilterDynamicRun.h"
#include "effects/multiband/MultiBandDynamicCompressor.h"
#include "support/Tools.h"

#include <cmath>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int64_t HourFrames = int64_t(HourSeconds) * HourRate;
constexpr int64_t MeasuredFrames = int64_t(60) * HourRate;
constexpr int Bands = 3;
constexpr int CompressOneToTwo = 6;

fs::path Folder()
{
    static const fs::path folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        fs::path p = fs::path(tmp ? tmp : "/tmp") / "aurivestra-multiband-bench";
        fs::create_directories(p);
        return p;
    }();
    return folder;
}

// Three bands on compress 1:2 at -3 dB: the engine's preset 4 with its default edges.
void SetUpEngine(TMultiBandDynamicCompressor& aEngine)
{
    aEngine.SetStereo(true);
    aEngine.SetSampleRate(HourRate);
    aEngine.ApplyPreset(4, false);
    aEngine.SetFilterOrder(8);
}

// The RMS level in dB of each band of Frames, split by identity bands of the engine.
void CountBandLevels(benchmark::State& aState, const std::vector<TStereoSample>& aFrames)
{
    for (int band = 0; band < Bands; ++band) {
        TMultiBandDynamicCompressor split;
        split.SetStereo(true);
        split.SetSampleRate(HourRate);
        split.MasterGain = 1;
        for (int b = 0; b < Bands; ++b) {
            TMultiBandBandSettings s;
            s.Enabled = b == band;
            split.SetBand(b, s);
        }
        std::vector<TStereoSample> part = aFrames;
        split.ProcessBlock(part);
        double sum = 0;
        for (const TStereoSample& f : part)
            sum += double(f.Left) * f.Left + double(f.Right) * f.Right;
        aState.counters["band" + std::to_string(band) + "_db"] = 10 * std::log10(sum / double(2 * part.size()));
    }
}

void MultiBandOffline(benchmark::State& aState)
{
    TWavTmp store;
    if (!FillHourOfMusic(store, Folder())) {
        aState.SkipWithError("the sample store could not be opened");
        return;
    }
    double cpu = 0;
    for (auto _ : aState) {
        TMultiBandDynamicCompressor engine;
        SetUpEngine(engine);
        TNoProgress sink;
        TFilterRun run(store, {0, HourFrames - 1}, {true, {true, true}}, sink);
        const double start = ProcessCpuSeconds();
        const TTaskResult result = RunDelayedEffect(
            run, engine.GetSampleDelay(), 4096,
            [&engine](std::span<TStereoSample> aFrames) { engine.ProcessBlock(aFrames); }, HourFrames, "");
        cpu += ProcessCpuSeconds() - start;
        if (result != TTaskOutcome::Done) {
            aState.SkipWithError(("the run failed: " + result.Reason()).c_str());
            return;
        }
    }
    std::vector<TStereoSample> first(static_cast<size_t>(MeasuredFrames));
    for (int64_t i = 0; i < MeasuredFrames; ++i)
        first[size_t(i)] = store.GetFrame(i);
    aState.counters["cpu_s"] = cpu / double(aState.iterations());
    CountBandLevels(aState, first);
}

// The band times of both peers, and the same curve (1:2, in dB) as each writes its points: in/out
// pairs joined by slashes for FFmpeg, a plain list for sox.
constexpr char PeerTimes[] = "0.005,0.1";
constexpr char FFmpegCurve[] = "-90/-51,-40/-26,0/-6";
constexpr char SoxCurve[] = "-90,-51,-40,-26,0,-6";

std::vector<std::string> FFmpegArgs(const std::string& aSource, const std::vector<std::string>& aOutput)
{
    std::string bands;
    for (const int edge : {150, 2000, 22000}) {   // mcompand wants its last edge below half the rate
        if (!bands.empty())
            bands += " | ";
        bands += std::string(PeerTimes) + " 6 " + FFmpegCurve + " " + std::to_string(edge);
    }
    // Quoted: the commas of the bands are not the filter graph's.
    std::vector<std::string> args{
        "-hide_banner", "-nostdin", "-y", "-i", aSource, "-af", "mcompand=args='" + bands + "'"};
    args.insert(args.end(), aOutput.begin(), aOutput.end());
    return args;
}

// sox reads the hour and writes to Output (its type and name, or -n), then Effects after the bands.
std::vector<std::string> SoxArgs(const std::string& aSource, const std::vector<std::string>& aOutput,
                                 const std::vector<std::string>& aEffects = {})
{
    const std::string band = std::string(PeerTimes) + " 6:" + SoxCurve;
    std::vector<std::string> args{aSource};
    args.insert(args.end(), aOutput.begin(), aOutput.end());
    args.insert(args.end(), {"mcompand", band, "150", band, "2000", band});
    args.insert(args.end(), aEffects.begin(), aEffects.end());
    return args;
}

// Program over the hour as Args makes them, timed, then its first minute once more into a file
// of floats, so that the measuring is not counted.
void RunPeer(benchmark::State& aState, const std::string& aProgram,
             const std::function<std::vector<std::string>(const std::string& aSource, bool aMinute,
                                                          const std::string& aMinuteFile)>& aArgs)
{
    const std::string source = HourOfMusicWav(Folder());
    if (!HaveTool(aProgram) || source.empty()) {
        aState.SkipWithError((aProgram + " is missing, or the hour could not be written").c_str());
        return;
    }
    double cpu = 0;
    for (auto _ : aState) {
        const double start = ChildCpuSeconds();
        const TToolResult r = RunTool(aProgram, aArgs(source, false, ""), 3600000);
        cpu += ChildCpuSeconds() - start;
        if (r.ExitCode != 0) {
            aState.SkipWithError((aProgram + " failed: " + r.Err).c_str());
            return;
        }
    }
    const std::string minute = (Folder() / (aProgram + "-minute.f32")).string();
    const TToolResult r = RunTool(aProgram, aArgs(source, true, minute), 600000);
    std::vector<TStereoSample> first(static_cast<size_t>(MeasuredFrames));
    std::ifstream in(minute, std::ios::binary);
    in.read(reinterpret_cast<char*>(first.data()), std::streamsize(first.size() * sizeof(TStereoSample)));
    if (r.ExitCode != 0 || in.gcount() != std::streamsize(first.size() * sizeof(TStereoSample))) {
        aState.SkipWithError("the peer's first minute could not be read back");
        return;
    }
    aState.counters["cpu_s"] = cpu / double(aState.iterations());
    CountBandLevels(aState, first);
}

void FFmpegMcompand(benchmark::State& aState)
{
    RunPeer(aState, "ffmpeg", [](const std::string& aSource, bool aMinute, const std::string& aMinuteFile) {
        return aMinute ? FFmpegArgs(aSource, {"-t", "60", "-f", "f32le", "-ac", "2", aMinuteFile})
                       : FFmpegArgs(aSource, {"-f", "null", "-"});
    });
}

void SoxMcompand(benchmark::State& aState)
{
    RunPeer(aState, "sox", [](const std::string& aSource, bool aMinute, const std::string& aMinuteFile) {
        return aMinute ? SoxArgs(aSource, {"-t", "f32", "-c", "2", aMinuteFile}, {"trim", "0", "60"})
                       : SoxArgs(aSource, {"-n"});
    });
}

}   // namespace

BENCHMARK(MultiBandOffline)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(FFmpegMcompand)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(SoxMcompand)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv) { return RunBenchmarksWithQt(argc, argv); }
