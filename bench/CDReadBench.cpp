// Reading a whole 74-minute audio CD through the CD track loader and the simulated drive (its
// image in memory), beside cd-paranoia reading the same image as a .cue/.bin from the page
// cache into /dev/null; both once, in real time. The figures: multiples of real time and the
// READ CD commands per second of audio.
#include <benchmark/benchmark.h>

#include "cdtools/WavLoadAspiCD.h"
#include "support/SimulatedCDDrive.h"
#include "support/Tools.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int32_t DiscSectors = 74 * 60 * 75;

fs::path Folder()
{
    static const fs::path folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        fs::path p = fs::path(tmp ? tmp : "/tmp") / "aurivestra-cdread-bench";
        fs::create_directories(p);
        return p;
    }();
    return folder;
}

// Twenty tracks of uneven lengths.
std::vector<int32_t> TrackStarts()
{
    std::vector<int32_t> starts;
    for (int32_t i = 0, s = 0; i < 20; ++i, s += DiscSectors / 20 + (i % 3 - 1) * 731)
        starts.push_back(s);
    return starts;
}

// The sox-made disc image (made once) and its cue sheet; the image's bytes.
const std::vector<uint8_t>& Disc()
{
    static const std::vector<uint8_t> image = [] {
        const fs::path bin = Folder() / "disc.bin";
        if (!fs::exists(bin) || fs::file_size(bin) != uint64_t(DiscSectors) * 2352) {
            const std::string samples = std::to_string(int64_t(DiscSectors) * 588) + "s";
            if (RunTool("sox", {"-r", "44100", "-c", "2", "-n", "-b", "16", "-e", "signed-integer", "-L", "-t", "raw",
                                bin.string(), "synth", samples, "pinknoise", "sine", "50-15000", "gain", "-6"},
                        600000)
                    .ExitCode != 0)
                return std::vector<uint8_t>{};
        }
        WriteCueSheet((Folder() / "disc.cue").string(), TrackStarts());
        std::ifstream in(bin, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }();
    return image;
}

uint64_t Checksum(const uint8_t* aBytes, size_t aCount, uint64_t aSum = 0)
{
    for (size_t i = 0; i < aCount; i += 509)
        aSum = aSum * 31 + aBytes[i];
    return aSum;
}

void Ours(benchmark::State& aState)
{
    const std::vector<uint8_t>& image = Disc();
    if (image.empty()) {
        aState.SkipWithError("sox could not make the disc");
        return;
    }
    TSimulatedCDMachine machine;
    TSimulatedCDDrive& drive = machine.Add({});
    std::vector<TSimulatedCDDrive::TTrack> tracks;
    for (const int32_t s : TrackStarts())
        tracks.push_back({s});
    drive.SetDisc(image, tracks);
    std::vector<TStereoSample> block(65536);
    std::vector<uint8_t> bytes(block.size() * 4);
    bool same = true;
    int readCommands = 0;
    for (auto _ : aState) {
        drive.ClearLog();
        TWavLoadAspiCD loader;
        if (!loader.Open("CD1")) {
            aState.SkipWithError("the disc does not open");
            return;
        }
        int64_t at = 0;
        for (int64_t n; (n = loader.ReadSamples(block.data(), int64_t(block.size()))) > 0; at += n) {
            aState.PauseTiming();   // the check of every frame is not part of the read
            for (int64_t i = 0; i < n; ++i) {
                const auto l = int16_t(std::lrint(block[size_t(i)].Left * 32768)), r = int16_t(std::lrint(block[size_t(i)].Right * 32768));
                std::memcpy(&bytes[size_t(i) * 4], &l, 2);
                std::memcpy(&bytes[size_t(i) * 4 + 2], &r, 2);
            }
            same = same && std::memcmp(bytes.data(), image.data() + at * 4, size_t(n) * 4) == 0;
            aState.ResumeTiming();
        }
        readCommands = drive.Count(0xBE);
        if (at != int64_t(DiscSectors) * 588 || !same) {
            aState.SkipWithError("the frames read differ from the disc");
            return;
        }
    }
    const double seconds = DiscSectors / 75.0;
    aState.counters["xRealTime"] = benchmark::Counter(seconds, benchmark::Counter::kIsIterationInvariantRate);
    aState.counters["READCD/s audio"] = readCommands / seconds;
    aState.counters["checksum"] = double(Checksum(image.data(), image.size()) % 1000000007);
}

void CdParanoia(benchmark::State& aState)
{
    const std::vector<uint8_t>& image = Disc();
    if (image.empty() || !HaveTool("cd-paranoia")) {
        aState.SkipWithError("cd-paranoia or the disc is missing");
        return;
    }
    const std::string cue = (Folder() / "disc.cue").string();
    std::vector<std::string> args{"cd-paranoia", "-Z", "-r", "-d", cue, "1-", "-"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto _ : aState) {
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int spawned = posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&files);
        int status = 0;
        if (spawned != 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            aState.SkipWithError("cd-paranoia failed");
            return;
        }
    }
    const double seconds = DiscSectors / 75.0;
    aState.counters["xRealTime"] = benchmark::Counter(seconds, benchmark::Counter::kIsIterationInvariantRate);
    aState.counters["checksum"] = double(Checksum(image.data(), image.size()) % 1000000007);
}

} // namespace

BENCHMARK(Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(CdParanoia)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
