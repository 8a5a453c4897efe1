// The record pre-processing (inverse RIAA, 45 -> 78 rpm, scale to 90 %) over one hour of 44.1 kHz
// stereo, store to store in temporary files as the editor holds a document, beside sox running
// the same chain on the hour's WAV file into a new one. Counters: CPU seconds of the run (ours in
// this process, sox as a child) and the frames the speed change left.
#include "HourOfMusic.h"
#include "ProcessCpu.h"
#include "QtBenchmarkMain.h"
#include "editor/ArvEditorPreProcess.h"
#include "samplestore/WavTmp.h"
#include "support/Tools.h"

#include <QApplication>

#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

constexpr int PreToolTimeoutMs = 3600 * 1000;

fs::path PreFolder()
{
    static const fs::path folder = BenchFolder("aurivestra-preprocess-bench");
    return folder;
}

void OursPreProcessHour(benchmark::State& aState)
{
    const TSampleBufferSettings buffers{1, 0, false, PreFolder().string()};
    TCfg cfg;
    cfg.TempFiles = 1;
    cfg.PathTemp = PreFolder().string();
    cfg.FilterWindowsVisible = false;
    double cpu = 0;
    int64_t frames = 0;
    for (auto _ : aState) {
        aState.PauseTiming();
        TWav wav;
        if (!StoreHourOfMusic(wav, buffers)) {
            aState.SkipWithError("the hour could not be stored");
            return;
        }
        TWavEditorPreProcess pre;
        pre.Document = &wav;
        pre.Cfg = &cfg;
        pre.Settings.iRIAA = true;
        pre.Settings.Resample = true;
        pre.Settings.ResampleIndex = 9;
        pre.Settings.AutoScale = true;
        aState.ResumeTiming();
        const double before = ProcessCpuSeconds();
        const TTaskResult result = pre.Run();
        cpu += ProcessCpuSeconds() - before;
        if (result != TTaskOutcome::Done) {
            aState.SkipWithError(("the pre-processing failed: " + result.Reason()).c_str());
            return;
        }
        frames = wav.NumSamples;
    }
    aState.counters["cpu_s"] = cpu / double(aState.iterations());
    aState.counters["frames"] = double(frames);
}

void SoxRiaaSpeedGainHour(benchmark::State& aState)
{
    const std::string source = HourOfMusicWav(PreFolder());
    const std::string target = (PreFolder() / "sox-out.wav").string();
    if (source.empty() || !HaveTool("sox")) {
        aState.SkipWithError("sox or the hour's WAV file is missing");
        return;
    }
    double cpu = 0;
    for (auto _ : aState) {
        const double before = ChildCpuSeconds();
        const TToolResult r =
            RunTool("sox", {source, target, "riaa", "speed", "1.7333333", "rate", "44100", "gain", "-n", "-0.915"},
                    PreToolTimeoutMs);
        cpu += ChildCpuSeconds() - before;
        if (r.ExitCode != 0) {
            aState.SkipWithError(r.Err.c_str());
            return;
        }
    }
    aState.counters["cpu_s"] = cpu / double(aState.iterations());
}

}   // namespace

BENCHMARK(OursPreProcessHour)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(SoxRiaaSpeedGainHour)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);   // the plug-in's window is never shown
    return RunBenchmarksWithQt<QApplication>(argc, argv);
}
