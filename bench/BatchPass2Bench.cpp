// Pass 2 of the batch wizard on the worker pool beside the peer programs, in one run: the 8
// record sides of 20 minutes, each cut into four tracks of 5 minutes and handed over as one job,
// whose tracks the pool runs as tasks of their own.
// (a) The rumble filter (a high-pass) and the final scale to a peak of 95 %, saved as 16-bit WAV,
//     beside `sox in.wav t.wav trim … highpass 25 norm -0.45` per track;
// (b) the default chain (click and crackle, rumble, noise profile) saved as MP3 at 192 kbit/s,
//     beside `ffmpeg -threads 1 … -af adeclick,highpass=f=25,afftdn -c:a libmp3lame -b:a 192k`
//     per track.
// The peers run one process per track, as many at once as we have threads. Figures: minutes of
// audio per second by the clock, CPU seconds per minute of audio, and our scaling from 1 thread
// to the machine's N (run under taskset to hold N to the cores given), also over only three
// sides, whose twelve tracks must spread over more workers than there are sides; for ours also
// the page faults and the system's share of the CPU time, which fresh memory for every track
// drives up.
// Our saves write through to the disk unless the write cache is switched on, and a finished file
// is on the disk before it takes its name; the peers leave their files in the system's cache. So
// the clock is also read once the file system has put everything on the disk (on_disk_...), which
// for the peers adds the writing they left behind.
#include <benchmark/benchmark.h>

#include "ProcessCpu.h"
#include "QtBenchmarkMain.h"
#include "RecordSideJob.h"
#include "RecordSides.h"
#include "SpawnProcess.h"

#include "audiofiles/ArvLoadSave.h"
#include "audiofiles/ArvPluginManager.h"
#include "filters/catalogue/ArvFilter.h"
#include "platform/MP3Encoder.h"
#include "samplestore/WavLoad.h"
#include "samplestore/WavTmp.h"
#include "trackprocessor/TrackProcessorBatchJobPool.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchCfg.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int TracksPerSide = 4;
constexpr int WavFormat = 0;   // the output formats' WAV entry
constexpr int Mp3Format = 1;   // the MP3 encoder library's entry

using TClock = std::chrono::steady_clock;

// This process's minor page faults and system CPU seconds so far.
struct TMemoryCost {
    double Faults = 0;
    double SystemSeconds = 0;
};

TMemoryCost MemoryCostSoFar()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return {double(u.ru_minflt), double(u.ru_stime.tv_sec) + double(u.ru_stime.tv_usec) * 1e-6};
}

double SecondsSince(TClock::time_point aStart) { return std::chrono::duration<double>(TClock::now() - aStart).count(); }

// Waits until the file system that holds Folder has everything written to it on the disk.
void SyncFileSystem(const std::filesystem::path& aFolder)
{
    const int fd = ::open(aFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
}

// The clock of one run writing into Folder. It starts once nothing written before waits for the
// disk, so that the run does not pay for the one before.
class TRunClock {
public:
    explicit TRunClock(std::filesystem::path aFolder) : folder(std::move(aFolder))
    {
        SyncFileSystem(folder);
        start = TClock::now();
    }
    double Seconds() const { return SecondsSince(start); }
    // Once the files written are on the disk.
    double SecondsOnDisk() const
    {
        SyncFileSystem(folder);
        return SecondsSince(start);
    }

private:
    std::filesystem::path folder;
    TClock::time_point start;
};

struct TPass2Kind {
    const char* Name;
    std::vector<std::string> Template;   // {"(default)"}: the default chain
    bool FinalScale;
    int Format;
};

const TPass2Kind HighPassWav{"highpass_wav", {"fiRumpel"}, true, WavFormat};
const TPass2Kind DefaultChainMp3{"default_chain_mp3", {"(default)"}, false, Mp3Format};

// The frames of a side and the first frame of each of its tracks, and one past the last.
struct TSideCut {
    int32_t Rate = 44100;
    int64_t Frames = 0;
    std::vector<int64_t> Bounds;
};

TSideCut CutSide(const std::string& aFile)
{
    TWav wav;
    std::unique_ptr<TWavLoad> loader;
    TSideCut cut;
    if (OpenAudioFile(aFile, wav, loader) != OpenOk)
        return cut;
    cut.Rate = wav.Frequency;
    cut.Frames = wav.NumSamples;
    for (int t = 0; t <= TracksPerSide; ++t)
        cut.Bounds.push_back(cut.Frames * t / TracksPerSide);
    return cut;
}

// The cuts of every side; none, with the benchmark skipped, when the sides could not be made.
std::vector<TSideCut> CutSides(benchmark::State& aState)
{
    std::vector<TSideCut> cuts;
    for (const std::string& f : RecordSideFileNames())
        cuts.push_back(CutSide(f));
    if (cuts.empty())
        aState.SkipWithError("the record sides could not be made");
    return cuts;
}

double AudioMinutes(const std::vector<TSideCut>& aCuts)
{
    double minutes = 0;
    for (const TSideCut& c : aCuts)
        minutes += double(c.Frames) / c.Rate / 60;
    return minutes;
}

std::filesystem::path FreshFolder(const std::string& aName)
{
    const std::filesystem::path folder = BenchFolder("arv-bench-batch") / aName;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// The job an element hands over for one side, its store reading the side lazily into memory.
std::unique_ptr<TTrackProcessorBatchCfgProcessParams>
SideJob(const std::string& aFile, const TSideCut& aCut, const TPass2Kind& aKind, const std::string& aTarget, int aSide)
{
    auto job = RecordSideJob(aFile, TSampleBufferSettings{}, aTarget, aKind.Format);
    if (!job)
        return nullptr;
    for (const std::string& name : aKind.Template)
        job->Template.AddFilter(name, "");
    for (int t = 0; t < TracksPerSide; ++t)
        AddRecordSideTrack(*job, aSide, aCut.Bounds[size_t(t)], aCut.Bounds[size_t(t) + 1] - 1);
    return job;
}

TBatchFilterRun BenchFilterRun(const TTrackProcessorChainEntry& aEntry, int32_t aRate, bool aStereo)
{
    TBatchFilterRun run;
    run.LogName = aEntry.FilterName;
    run.Engine = CreateFilterEngine(aEntry.FilterName, aEntry.UserProfile, aRate, aStereo, &run.Why);
    return run;
}

// Sides: how many of the record sides the run takes, from the first.
void Ours(benchmark::State& aState, const TPass2Kind& aKind, int aThreads, int aSides)
{
    const std::vector<std::string>& files = RecordSideFileNames();
    std::vector<TSideCut> cuts = CutSides(aState);
    if (cuts.empty())
        return;
    cuts.resize(std::min(cuts.size(), size_t(aSides)));
    // The program binds the encoder library when it starts.
    if (aKind.Format == Mp3Format && !LoadMP3EncoderDll(1)) {
        aState.SkipWithError("the MP3 encoder library cannot be loaded");
        return;
    }
    TTrackProcessorSettings settings;
    settings.Options.FinalScale = aKind.FinalScale;
    settings.Options.FinalVolume = 95;
    TCfg cfg;
    cfg.MP3Encoder.kbps = 192;
    const std::vector<TTrackOutputFormat> formats = TrackOutputFormats(CodecPluginManager());
    const TTxtRsc texts;
    for (auto _ : aState) {
        const std::string target = FreshFolder(std::string("ours-") + aKind.Name).string();
        int done = 0;
        std::string failure;
        // Waits without spinning, so that the window thread takes no core from the workers.
        QEventLoop allDone;
        std::vector<std::unique_ptr<QObject>> elements;
        TTrackProcessorBatchJobPool pool(aThreads);
        std::vector<std::pair<std::unique_ptr<TTrackProcessorBatchCfgProcessParams>, TBatchJobPlan>> jobs;
        for (size_t i = 0; i < cuts.size(); ++i) {
            auto job = SideJob(files[i], cuts[i], aKind, target, int(i));
            if (!job) {
                aState.SkipWithError("a side does not open");
                return;
            }
            job->OnDone = [&](const TTaskResult& aResult) {
                if (aResult != TTaskOutcome::Done)
                    failure = aResult.Reason();
                if (++done == int(cuts.size()))
                    allDone.quit();
            };
            TBatchJobPlan plan = MakeBatchJobPlan(*job, settings, formats, cfg, texts, BenchFilterRun);
            jobs.emplace_back(std::move(job), std::move(plan));
        }
        const TRunClock clock(target);
        const double cpu0 = ProcessCpuSeconds();
        const TMemoryCost cost0 = MemoryCostSoFar();
        for (auto& [job, plan] : jobs) {
            elements.push_back(std::make_unique<QObject>());
            pool.Start(elements.back().get(), std::move(job), std::move(plan));
        }
        allDone.exec();
        const double seconds = clock.Seconds();
        aState.SetIterationTime(seconds);
        const double minutes = AudioMinutes(cuts);
        aState.counters["on_disk_audio_min_per_s"] = minutes / clock.SecondsOnDisk();
        if (!failure.empty()) {
            aState.SkipWithError(("a job failed: " + failure).c_str());
            return;
        }
        aState.counters["audio_min_per_s"] = minutes / seconds;
        const double cpu = ProcessCpuSeconds() - cpu0;
        const TMemoryCost cost = MemoryCostSoFar();
        aState.counters["cpu_s_per_audio_min"] = cpu / minutes;
        aState.counters["faults_per_audio_min"] = (cost.Faults - cost0.Faults) / minutes;
        aState.counters["system_cpu_share"] = (cost.SystemSeconds - cost0.SystemSeconds) / cpu;
    }
    aState.counters["threads"] = aThreads;
    aState.counters["sides"] = double(cuts.size());
    aState.counters["input_crc"] = RecordSidesChecksum();
}

// Runs the commands, at most Parallel at once; false when one could not run or failed.
bool RunQueued(const std::vector<std::vector<std::string>>& aCommands, int aParallel)
{
    std::set<pid_t> running;
    bool ok = true;
    size_t next = 0;
    while (next < aCommands.size() || !running.empty()) {
        while (next < aCommands.size() && int(running.size()) < aParallel) {
            const pid_t pid = SpawnProcess(aCommands[next++]);
            if (pid <= 0)
                return false;
            running.insert(pid);
        }
        int status = 0;
        const pid_t ended = waitpid(-1, &status, 0);
        if (ended <= 0)
            return false;
        running.erase(ended);
        ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return ok;
}

std::string Seconds(int64_t aFrames, int32_t aRate)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", double(aFrames) / aRate);
    return text;
}

void Peer(benchmark::State& aState, const TPass2Kind& aKind, int aParallel)
{
    const std::vector<std::string>& files = RecordSideFileNames();
    const std::vector<TSideCut> cuts = CutSides(aState);
    if (cuts.empty())
        return;
    for (auto _ : aState) {
        const std::filesystem::path target = FreshFolder(std::string("peer-") + aKind.Name);
        std::vector<std::vector<std::string>> commands;
        for (size_t i = 0; i < files.size(); ++i)
            for (int t = 0; t < TracksPerSide; ++t) {
                const TSideCut& c = cuts[i];
                const std::string start = Seconds(c.Bounds[size_t(t)], c.Rate);
                const std::string length = Seconds(c.Bounds[size_t(t) + 1] - c.Bounds[size_t(t)], c.Rate);
                const std::string out = (target / ("side" + std::to_string(i) + "-" + std::to_string(t + 1))).string();
                if (aKind.Format == WavFormat)
                    commands.push_back({"sox", files[i], "-b", "16", out + ".wav", "trim", start, length, "highpass",
                                        "25", "norm", "-0.45"});
                else
                    commands.push_back({"ffmpeg", "-hide_banner", "-nostdin", "-y", "-threads", "1", "-ss", start, "-t",
                                        length, "-i", files[i], "-af", "adeclick,highpass=f=25,afftdn", "-c:a",
                                        "libmp3lame", "-b:a", "192k", out + ".mp3"});
            }
        const TRunClock clock(target);
        const double cpu0 = ChildCpuSeconds();
        if (!RunQueued(commands, aParallel)) {
            aState.SkipWithError("a peer process failed");
            return;
        }
        const double seconds = clock.Seconds();
        aState.SetIterationTime(seconds);
        const double minutes = AudioMinutes(cuts);
        aState.counters["audio_min_per_s"] = minutes / seconds;
        aState.counters["on_disk_audio_min_per_s"] = minutes / clock.SecondsOnDisk();
        aState.counters["cpu_s_per_audio_min"] = (ChildCpuSeconds() - cpu0) / minutes;
    }
    aState.counters["processes"] = aParallel;
    aState.counters["input_crc"] = RecordSidesChecksum();
}

}   // namespace

int main(int argc, char** argv)
{
    // The filters are made as the program makes them, through their windows, which never show.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const int n = QThread::idealThreadCount();
    std::vector<int> counts;
    for (int t = 1; t < n; t *= 2)
        counts.push_back(t);
    counts.push_back(n);
    for (const TPass2Kind* kind : {&HighPassWav, &DefaultChainMp3}) {
        for (const int threads : counts)
            benchmark::RegisterBenchmark(
                (std::string("Ours/") + kind->Name + "/threads:" + std::to_string(threads)).c_str(),
                [kind, threads](benchmark::State& s) { Ours(s, *kind, threads, RecordSideFiles); })
                ->Unit(benchmark::kSecond)
                ->UseManualTime()
                ->Iterations(1);
        // Fewer sides than threads: the tracks, not the sides, have to fill the machine.
        for (const int threads : {1, n})
            benchmark::RegisterBenchmark(
                (std::string("Ours/") + kind->Name + "/sides:3/threads:" + std::to_string(threads)).c_str(),
                [kind, threads](benchmark::State& s) { Ours(s, *kind, threads, 3); })
                ->Unit(benchmark::kSecond)
                ->UseManualTime()
                ->Iterations(1);
        // The high-pass peer on one process too: how far the machine lets such work spread over
        // its cores. (The default chain's would take a quarter of an hour.)
        const std::vector<int> peerCounts = kind == &HighPassWav ? std::vector{1, n} : std::vector{n};
        for (const int processes : peerCounts)
            benchmark::RegisterBenchmark(
                (std::string("Peer/") + kind->Name + "/processes:" + std::to_string(processes)).c_str(),
                [kind, processes](benchmark::State& s) { Peer(s, *kind, processes); })
                ->Unit(benchmark::kSecond)
                ->UseManualTime()
                ->Iterations(1);
    }
    return RunBenchmarksWithQt<QApplication>(argc, argv);
}
