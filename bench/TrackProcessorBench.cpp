// The track processor's run of one hour of 44.1 kHz stereo cut into 12 tracks, each scaled to a
// final 95 %, resampled to 48 kHz and saved as a 16-bit WAV file, from the document's store in
// temporary files, beside sox doing the same per track (trim, rate, norm -0.45) one after another
// on the hour's WAV file. Counters: CPU seconds, each step's share of our run (from the times of
// its log lines), the frames written and a checksum of the input.
#include "HourOfMusic.h"
#include "ProcessCpu.h"
#include "QtBenchmarkMain.h"
#include "foundation/Txtrsc.h"
#include "trackprocessor/ArvTrackProcessorDefaults.h"
#include "trackprocessor/ArvTrackProcessorSettings.h"
#include "trackprocessor/ArvTrackProcessorTrack.h"
#include "trackprocessor/TrackProcessorJob.h"
#include "support/Tools.h"

#include <chrono>
#include <filesystem>
#include <map>

namespace {

namespace fs = std::filesystem;

constexpr int RunTracks = 12;
constexpr int64_t TrackFrames = int64_t(HourSeconds) * HourRate / RunTracks;
constexpr int RunToolTimeoutMs = 3600 * 1000;

fs::path RunFolder()
{
    static const fs::path folder = BenchFolder("aurivestra-trackprocessor-bench");
    return folder;
}

// The step texts the shares are told apart by.
const char* const StepTexts = "#Loading\nLade\nload\n#finalvolumescale\nSkaliere\nscale\n"
                              "#Resampling\nKonvertiere\nresample\n#saveas\nSpeichere\nsave\n";

void OursTrackRunHour(benchmark::State& aState)
{
    const TSampleBufferSettings buffers{1, 0, false, RunFolder().string()};
    TCfg cfg;
    cfg.TempFiles = 1;
    cfg.PathTemp = RunFolder().string();
    TTxtRsc texts;
    texts.SetLanguage(1);
    texts.LoadFromText(StepTexts);
    TTrackProcessorSettings settings;
    settings.TargetFolder = (RunFolder() / "ours").string() + "/";
    fs::create_directories(settings.TargetFolder);
    settings.Resample = true;
    settings.ResampleFrequency = 48000;
    settings.ResampleBits = 16;
    settings.FromTrack = 1;
    settings.ToTrack = RunTracks;
    TTrackProcessorTracks tracks;
    tracks.SetTrackCount(RunTracks, TTrackProcessorDefaults());
    for (int i = 1; i <= RunTracks; ++i) {
        TTrackProcessorTrack& t = *tracks.Track(i);
        t.Start = (i - 1) * TrackFrames;
        t.Stop = i * TrackFrames - 1;
        t.Filters.clear();
        t.Options.FinalScale = true;
        t.Options.FinalVolume = 95;
    }
    const TTrackOutputFormat wavFormat{"WAV PCM RIFF", false, 1, 1, ".wav"};

    double cpu = 0;
    std::map<std::string, double> stepSeconds;
    int64_t written = 0;
    // One run only: the document's store is filled before the timing begins.
    TWav wav;
    if (!StoreHourOfMusic(wav, buffers)) {
        aState.SkipWithError("the hour could not be stored");
        return;
    }
    for (auto _ : aState) {
        // Each step begins with its log line; the time up to the next line is the step's.
        using TClock = std::chrono::steady_clock;
        TClock::time_point since = TClock::now();
        std::string step;
        const auto lap = [&](const std::string& aNext) {
            const TClock::time_point now = TClock::now();
            if (!step.empty())
                stepSeconds[step] += std::chrono::duration<double>(now - since).count();
            since = now;
            step = aNext;
        };
        TTrackProcessorRunner::TEvents events;
        events.OnLog = [&](const std::string& aLine) {
            for (const char* key : {"Loading", "finalvolumescale", "Resampling", "saveas"})
                if (aLine.find(" : " + texts.GetText(key)) != std::string::npos)
                    return lap(texts.GetText(key));
        };
        TTrackProcessorRunner runner(settings, tracks, wavFormat, cfg, texts, &wav, std::move(events));
        const double before = ProcessCpuSeconds();
        since = TClock::now();
        const TTaskResult result = runner.Run();
        lap({});
        cpu += ProcessCpuSeconds() - before;
        if (result != TTaskOutcome::Done) {
            aState.SkipWithError(("the run failed: " + result.Reason()).c_str());
            return;
        }
        aState.PauseTiming();
        written = 0;
        for (const fs::directory_entry& e : fs::directory_iterator(settings.TargetFolder))
            written += int64_t((e.file_size() - 44) / 4);
        aState.ResumeTiming();
    }
    FreeWav(wav);
    double total = 0;
    for (const auto& [name, seconds] : stepSeconds)
        total += seconds;
    for (const auto& [name, seconds] : stepSeconds)
        aState.counters["share_" + name] = total > 0 ? seconds / total : 0;
    aState.counters["cpu_s"] = cpu / double(aState.iterations());
    aState.counters["frames_out"] = double(written);
}

void SoxTrackRunHour(benchmark::State& aState)
{
    const std::string source = HourOfMusicWav(RunFolder());
    if (source.empty() || !HaveTool("sox")) {
        aState.SkipWithError("sox or the hour's WAV file is missing");
        return;
    }
    const fs::path target = RunFolder() / "sox";
    fs::create_directories(target);
    double cpu = 0;
    for (auto _ : aState) {
        const double before = ChildCpuSeconds();
        for (int i = 0; i < RunTracks; ++i) {
            const std::string file = (target / ("track" + std::to_string(i + 1) + ".wav")).string();
            const TToolResult r = RunTool("sox",
                                          {source, "-b", "16", file, "trim", std::to_string(i * TrackFrames) + "s",
                                           std::to_string(TrackFrames) + "s", "rate", "48000", "norm", "-0.45"},
                                          RunToolTimeoutMs);
            if (r.ExitCode != 0) {
                aState.SkipWithError(r.Err.c_str());
                return;
            }
        }
        cpu += ChildCpuSeconds() - before;
    }
    aState.counters["cpu_s"] = cpu / double(aState.iterations());
    aState.counters["input_checksum"] = FileChecksum(source);
}

}   // namespace

BENCHMARK(OursTrackRunHour)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(SoxTrackRunHour)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv) { return RunBenchmarksWithQt(argc, argv); }
