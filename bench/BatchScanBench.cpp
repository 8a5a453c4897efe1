// The batch wizard's two worker threads beside the ffmpeg program, in one run.
// Overview: a one-hour WAV and MP3 file of the music-like test signal; ours reports the time to
// the first pass (the whole overview painted with one level), to a 600-pixel window's worth of
// measured points, and to the end (every cell measured), beside `ffmpeg -i x -filter_complex
// showwavespic -frames:v 1` drawing its one picture of the same file.
// Scan: 8 record sides of 20 minutes (16-bit WAV), scanned at once with one scan thread each
// (its own loader, data object and splitter), beside 8 ffmpeg silencedetect processes at once;
// also 1, 2 and 4 files at once for our scaling. Figures are files per minute by the clock, and
// CPU seconds per file, which a machine busy with other work does not blur; levels_crc sums the
// level words and track starts found, so that a change of the scan's speed shows whether its
// result stayed the same.
// The whole process runs at the overview thread's idle niceness, which the ffmpeg children
// inherit, so that both sides stand in the same place among the machine's other work.
#include <benchmark/benchmark.h>

#include "HourOfMusic.h"
#include "ProcessCpu.h"
#include "QtBenchmarkMain.h"
#include "RecordSides.h"
#include "SpawnProcess.h"

#include "audiofiles/ArvLoadSave.h"
#include "samplestore/WavTmpDocument.h"
#include "trackprocessor/TrackSplit.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchScanThread.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormData.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormThread.h"
#include "trackprocessor/batch/CountingWavLoad.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int OverviewWidth = 600;
constexpr int ScanFiles = RecordSideFiles;

using TClock = std::chrono::steady_clock;

double SecondsSince(TClock::time_point aStart) { return std::chrono::duration<double>(TClock::now() - aStart).count(); }

// Starts every command at once and waits for all; false when one could not run or failed.
bool RunAtOnce(const std::vector<std::vector<std::string>>& aCommands)
{
    std::vector<pid_t> pids;
    for (const auto& c : aCommands)
        pids.push_back(SpawnProcess(c));
    bool ok = true;
    for (const pid_t pid : pids) {
        ok = WaitProcess(pid) == 0 && ok;
    }
    return ok;
}

// The hour as WAV and as a 192 kbit/s MP3 made from it by lame, once; empty when it cannot be made.
std::string HourFile(bool aMp3)
{
    static const std::string wav = HourOfMusicWav(BenchFolder("arv-bench-batch"));
    if (!aMp3 || wav.empty())
        return wav;
    static const std::string mp3 = [] {
        const std::string file = (BenchFolder("arv-bench-batch") / "source-3600.mp3").string();
        if (!std::filesystem::exists(file) && !RunAtOnce({{"lame", "--quiet", "-b", "192", wav, file}}))
            return std::string();
        return file;
    }();
    return mp3;
}

void Overview(benchmark::State& aState, bool aMp3)
{
    const std::string file = HourFile(aMp3);
    if (file.empty()) {
        aState.SkipWithError("the hour's file could not be made");
        return;
    }
    double firstPass = 0, window = 0, end = 0;
    int64_t cells = 0;
    for (auto _ : aState) {
        TWav wav;
        std::unique_ptr<TWavLoad> opened;
        if (OpenAudioFile(file, wav, opened) != OpenOk) {
            aState.SkipWithError("the hour's file does not open");
            return;
        }
        TCountingWavLoad loader(std::move(opened));
        TTrackProcessorBatchWaveFormData data;
        data.Loader = &loader;
        const TClock::time_point start = TClock::now();
        loader.OnRead = [&](int aReads) {
            if (aReads == 1)
                firstPass = SecondsSince(start);
            if (aReads == OverviewWidth)
                window = SecondsSince(start);
        };
        TTrackProcessorBatchWaveFormThread thread(data, OverviewWidth);
        thread.Start();
        thread.WaitFor();
        end = SecondsSince(start);
        aState.SetIterationTime(end);
        cells = int64_t(data.Overview.size());
    }
    aState.counters["first_pass_ms"] = firstPass * 1000;
    aState.counters["window_600_ms"] = window * 1000;
    aState.counters["end_ms"] = end * 1000;
    aState.counters["cells"] = double(cells);
    aState.counters["input_crc"] = FileChecksum(file);
}

void ShowWavesPic(benchmark::State& aState, bool aMp3)
{
    const std::string file = HourFile(aMp3);
    if (file.empty()) {
        aState.SkipWithError("the hour's file could not be made");
        return;
    }
    const std::string picture = (BenchFolder("arv-bench-batch") / "waves.png").string();
    for (auto _ : aState) {
        const TClock::time_point start = TClock::now();
        if (!RunAtOnce({{"ffmpeg", "-y", "-hide_banner", "-nostdin", "-i", file, "-filter_complex",
                         "showwavespic=s=600x120", "-frames:v", "1", picture}})) {
            aState.SkipWithError("ffmpeg failed");
            return;
        }
        aState.SetIterationTime(SecondsSince(start));
    }
    aState.counters["input_crc"] = FileChecksum(file);
}

// One file's scan as the scan form runs it: its own loader, data object and splitter.
struct TScanJob {
    TWav Wav;
    std::unique_ptr<TWavLoad> Loader;
    TTrackProcessorBatchWaveFormData Data;
    TTrackSplit Split;
    std::unique_ptr<TTrackProcessorBatchScanThread> Thread;
};

void Scan(benchmark::State& aState, int aFiles)
{
    const std::vector<std::string>& files = RecordSideFileNames();
    if (files.empty()) {
        aState.SkipWithError("the record sides could not be made");
        return;
    }
    double tracks = 0;
    uint32_t levels = 0;
    for (auto _ : aState) {
        std::vector<std::unique_ptr<TScanJob>> jobs;
        for (int i = 0; i < aFiles; ++i) {
            auto job = std::make_unique<TScanJob>();
            if (OpenAudioFile(files[size_t(i)], job->Wav, job->Loader) != OpenOk) {
                aState.SkipWithError("a side does not open");
                return;
            }
            job->Data.Loader = job->Loader.get();
            job->Split.SetSampleRate(job->Loader->Frequency());
            job->Split.AutoTrigger = true;
            job->Thread = std::make_unique<TTrackProcessorBatchScanThread>(job->Data, job->Split);
            jobs.push_back(std::move(job));
        }
        const TClock::time_point start = TClock::now();
        const double cpu0 = ProcessCpuSeconds();
        for (const auto& job : jobs)
            job->Thread->Start(TTrackProcessorBatchScanThread::TPriority::Normal);
        for (const auto& job : jobs)
            job->Thread->WaitFor();
        const double seconds = SecondsSince(start);
        aState.SetIterationTime(seconds);
        aState.counters["cpu_s_per_file"] = (ProcessCpuSeconds() - cpu0) / aFiles;
        tracks = 0;
        for (const auto& job : jobs) {
            if (job->Thread->Result() != TTaskOutcome::Done) {
                aState.SkipWithError(("a scan failed: " + job->Thread->Result().Reason()).c_str());
                return;
            }
            tracks += job->Split.GetTrackCount();
            for (const uint32_t word : job->Split.Levels())
                levels = levels * 31 + word;
            for (int32_t t = 0; t < job->Split.GetTrackCount(); ++t)
                levels = levels * 31 + uint32_t(job->Split.GetTrackStart(t));
        }
        aState.counters["files_per_min"] = aFiles / seconds * 60;
    }
    aState.counters["tracks_per_file"] = tracks / aFiles;
    aState.counters["levels_crc"] = double(levels);
    aState.counters["input_crc"] = RecordSidesChecksum();
}

void SilenceDetect(benchmark::State& aState, int aFiles)
{
    const std::vector<std::string>& files = RecordSideFileNames();
    if (files.empty()) {
        aState.SkipWithError("the record sides could not be made");
        return;
    }
    for (auto _ : aState) {
        std::vector<std::vector<std::string>> commands;
        for (int i = 0; i < aFiles; ++i)
            commands.push_back({"ffmpeg", "-hide_banner", "-nostdin", "-i", files[size_t(i)], "-af",
                                "silencedetect=n=-50dB:d=2", "-f", "null", "-"});
        const TClock::time_point start = TClock::now();
        const double cpu0 = ChildCpuSeconds();
        if (!RunAtOnce(commands)) {
            aState.SkipWithError("ffmpeg failed");
            return;
        }
        const double seconds = SecondsSince(start);
        aState.SetIterationTime(seconds);
        aState.counters["cpu_s_per_file"] = (ChildCpuSeconds() - cpu0) / aFiles;
        aState.counters["files_per_min"] = aFiles / seconds * 60;
    }
    aState.counters["input_crc"] = RecordSidesChecksum();
}

}   // namespace

int main(int argc, char** argv)
{
    setpriority(PRIO_PROCESS, 0, 19);
    for (const bool mp3 : {false, true}) {
        const std::string kind = mp3 ? "mp3" : "wav";
        benchmark::RegisterBenchmark(("Overview/hour_" + kind).c_str(),
                                     [mp3](benchmark::State& s) { Overview(s, mp3); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(2);
        benchmark::RegisterBenchmark(("FfmpegShowWavesPic/hour_" + kind).c_str(),
                                     [mp3](benchmark::State& s) { ShowWavesPic(s, mp3); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1);
    }
    for (const int files : {1, 2, 4, ScanFiles})
        benchmark::RegisterBenchmark(("ScanThreads/" + std::to_string(files)).c_str(),
                                     [files](benchmark::State& s) { Scan(s, files); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1);
    for (const int files : {1, ScanFiles})
        benchmark::RegisterBenchmark(("FfmpegSilenceDetect/" + std::to_string(files)).c_str(),
                                     [files](benchmark::State& s) { SilenceDetect(s, files); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1);
    return RunBenchmarksWithQt(argc, argv);
}
