// A record side of 20 minutes (and three sides, one after another) through the track processor as
// a user takes a side through it: the side's file opened into a store as the settings choose one
// (by default in memory while memory lasts), its tracks found by the scan with the default scan
// settings, every track through the default filter chain (clicks and crackle, rumble, noise
// profile) and saved as a 16-bit WAV file, all on one thread. Beside it sox does the same work per
// side as closely as it has it: a noise profile of the side's lead-in groove (noiseprof), then one
// process that removes the rumble (a steep high-pass at the rumble filter's 30 Hz), reduces the
// noise by that profile (noisered) and splits the side at its silences into numbered 16-bit WAV
// files (silence ... newfile : restart). sox has no click filter, so its chain does one step less.
// Counters: CPU seconds per side of both from the same run, and whether our tracks are the right
// ones: the pauses of each side are known from how it was made, so pauses_found must be 7 per side
// and false_cuts 0, every track is a file, and the files hold every frame of the tracks.
#include <benchmark/benchmark.h>

#include "ProcessCpu.h"
#include "QtBenchmarkMain.h"
#include "RecordSideJob.h"
#include "RecordSides.h"
#include "SpawnProcess.h"

#include "audiofiles/ArvPluginManager.h"
#include "trackprocessor/TrackProcessorBatchJob.h"
#include "trackprocessor/TrackScan.h"
#include "trackprocessor/TrackSplit.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int WavFormat = 0;             // the output formats' WAV entry
constexpr double PauseTolerance = 0.5;   // seconds beside a pause for a cut that found it
constexpr double LeadInNoiseSeconds = 0.9;

fs::path FreshFolder(const std::string& aName)
{
    const fs::path folder = BenchFolder("arv-bench-recordside") / aName;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// The 16-bit stereo WAV files in Folder that hold any frames (sox's split leaves an empty one
// behind), and the sum of their frames.
struct TWrittenTracks {
    int Files = 0;
    int64_t Frames = 0;
};

TWrittenTracks WrittenTracks(const fs::path& aFolder)
{
    TWrittenTracks written;
    for (const fs::directory_entry& e : fs::directory_iterator(aFolder))
        if (e.path().extension() == ".wav" && e.file_size() > 44) {
            ++written.Files;
            written.Frames += int64_t((e.file_size() - 44) / 4);
        }
    return written;
}

// The tracks a side was cut into: the cuts (the first frames of the tracks after the first) and
// the frames of all tracks.
struct TSideTracks {
    std::vector<int64_t> Cuts;
    int64_t Frames = 0;
};

// The sides' files; none, with the benchmark skipped, when they could not be made.
const std::vector<std::string>& SideFiles(benchmark::State& aState)
{
    const std::vector<std::string>& files = RecordSideFileNames();
    if (files.empty())
        aState.SkipWithError("the record sides could not be made");
    return files;
}

// One side through the scan and the run of its tracks, which go to Tracks.
TTaskResult RunSide(const std::string& aFile, int aSide, const std::string& aTarget, const TCfg& aCfg,
                    TSideTracks& aTracks)
{
    auto job = RecordSideJob(aFile, {aCfg.TempFiles, aCfg.TempFileLimit, aCfg.WindowsWriteCache, aCfg.PathTemp},
                             aTarget, WavFormat);
    if (!job)
        return TTaskResult::Failed("the side does not open");
    const int64_t frames = job->NumFrames;

    const TTrackProcessorSettings settings;
    TTrackSplit split;
    split.GridSeconds = 1;
    split.GridDivisions = aCfg.TimeGrid;
    split.SetSampleRate(job->SourceRate);
    split.Stereo = job->Stereo;
    split.SetPauseLength(settings.ScanPause);
    split.MinTrackLength = settings.ScanMinTrackLen * 1000;
    split.SetTriggerLevel(settings.ScanTriggerDB);
    split.AutoTrigger = settings.ScanTriggerAuto;
    TNoProgress sink;
    if (TTaskResult scanned = ScanTracks(*job->Samples, frames, split, sink); scanned != TTaskOutcome::Done)
        return scanned;

    job->Template.AddFilter(TTrackProcessorBatchTemplate::DefaultEntry, "");
    for (int32_t t = 0; t < split.GetTrackCount(); ++t) {
        const int64_t first = split.GetTrackStart(t), last = std::min(split.GetTrackStop(t), frames - 1);
        AddRecordSideTrack(*job, aSide, first, last);
        if (t > 0)
            aTracks.Cuts.push_back(first);
        aTracks.Frames += last - first + 1;
    }
    TBatchJobPlan plan = MakeBatchJobPlan(*job, settings, TrackOutputFormats(CodecPluginManager()), aCfg, TTxtRsc(),
                                          CatalogueBatchFilterRun);
    const std::atomic<bool> cancel{false};
    return RunBatchJobPlan(plan, cancel, {});
}

void Ours(benchmark::State& aState, int aSides)
{
    const std::vector<std::string>& files = SideFiles(aState);
    if (files.empty())
        return;
    const TCfg cfg;
    TSplitScore score;
    TWrittenTracks written;
    int64_t frames = 0;   // in the tracks found
    for (auto _ : aState) {
        const fs::path target = FreshFolder("ours");
        std::vector<TSideTracks> tracks(static_cast<size_t>(aSides));
        const double cpu0 = ProcessCpuSeconds();
        for (int s = 0; s < aSides; ++s)
            if (const TTaskResult r = RunSide(files[size_t(s)], s, target.string(), cfg, tracks[size_t(s)]);
                r != TTaskOutcome::Done) {
                aState.SkipWithError(("side " + std::to_string(s) + ": " + r.Reason()).c_str());
                return;
            }
        aState.counters["cpu_s_per_side"] = (ProcessCpuSeconds() - cpu0) / aSides;
        aState.PauseTiming();
        score = {};
        frames = 0;
        for (int s = 0; s < aSides; ++s) {
            const TRecordSide side = MakeRecordSide(RecordSideRecipe(s));
            const TSplitScore one = ScoreCuts(side, tracks[size_t(s)].Cuts, PauseTolerance);
            score.Found += one.Found;
            score.Missed += one.Missed;
            score.FalseCuts += one.FalseCuts;
            frames += tracks[size_t(s)].Frames;
        }
        written = WrittenTracks(target);
        aState.ResumeTiming();
    }
    aState.counters["pauses_found"] = score.Found;
    aState.counters["pauses_missed"] = score.Missed;
    aState.counters["false_cuts"] = score.FalseCuts;
    aState.counters["tracks"] = written.Files;
    aState.counters["frames_unwritten"] = double(frames - written.Frames);
    aState.counters["input_crc"] = RecordSidesChecksum();
}

void Sox(benchmark::State& aState, int aSides)
{
    const std::vector<std::string>& files = SideFiles(aState);
    if (files.empty())
        return;
    TWrittenTracks written;
    for (auto _ : aState) {
        const fs::path target = FreshFolder("sox");
        const double cpu0 = ChildCpuSeconds();
        for (int s = 0; s < aSides; ++s) {
            const std::string profile = (target / ("side" + std::to_string(s) + ".noise")).string();
            const std::string tracks = (target / ("side" + std::to_string(s) + "-.wav")).string();
            // Without dither, as ours rounds to 16 bits; a silence of a second below -55 dBFS ends a
            // track and the next begins after 0.2 s above it, which finds the 7 pauses of each
            // side once the noise is reduced.
            if (RunProcess({"sox", files[size_t(s)], "-n", "trim", "0", std::to_string(LeadInNoiseSeconds), "noiseprof",
                            profile}) != 0 ||
                RunProcess({"sox",    "-D",      files[size_t(s)],
                            "-b",     "16",      tracks,
                            "sinc",   "30",      "noisered",
                            profile,  "0.21",    "silence",
                            "1",      "0.2",     "-55d",
                            "1",      "1.0",     "-55d",
                            ":",      "newfile", ":",
                            "restart"}) != 0) {
                aState.SkipWithError("sox failed");
                return;
            }
        }
        aState.counters["cpu_s_per_side"] = (ChildCpuSeconds() - cpu0) / aSides;
        aState.PauseTiming();
        written = WrittenTracks(target);
        aState.ResumeTiming();
    }
    aState.counters["tracks"] = written.Files;
    aState.counters["input_crc"] = RecordSidesChecksum();
}

}   // namespace

int main(int argc, char** argv)
{
    using TRun = void (*)(benchmark::State&, int);
    for (const int sides : {1, 3})
        for (const auto& [name, run] : {std::pair<const char*, TRun>{"Ours", Ours}, {"Sox", Sox}})
            benchmark::RegisterBenchmark((std::string(name) + "/sides:" + std::to_string(sides)).c_str(),
                                         [run, sides](benchmark::State& s) { run(s, sides); })
                ->Unit(benchmark::kSecond)
                ->UseRealTime()
                ->Iterations(1);
    return RunBenchmarksWithQt(argc, argv);
}
