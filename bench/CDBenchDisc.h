#pragma once
// The 74-minute audio CD of the CD benchmarks: a sox-made image of twenty tracks of uneven
// lengths, made once in the temporary folder beside its cue sheet, for the simulated drive and the
// outside CD tools alike.
#include "support/SimulatedCDDrive.h"
#include "support/Tools.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace benchdisc {

namespace fs = std::filesystem;

inline constexpr int32_t DiscSectors = 74 * 60 * 75;

inline fs::path Folder()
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
inline std::vector<int32_t> TrackStarts()
{
    std::vector<int32_t> starts;
    for (int32_t i = 0, s = 0; i < 20; ++i, s += DiscSectors / 20 + (i % 3 - 1) * 731)
        starts.push_back(s);
    return starts;
}

// The sox-made disc image (made once) and its cue sheet; the image's bytes.
inline const std::vector<uint8_t>& Disc()
{
    static const std::vector<uint8_t> image = [] {
        const fs::path bin = Folder() / "disc.bin";
        if (!fs::exists(bin) || fs::file_size(bin) != uint64_t(DiscSectors) * 2352) {
            const std::string samples = std::to_string(int64_t(DiscSectors) * 588) + "s";
            if (RunTool("sox", {"-r",    "44100",          "-c",   "2",        "-n",   "-b",         "16",
                                "-e",    "signed-integer", "-L",   "-t",       "raw",  bin.string(), "synth",
                                samples, "pinknoise",      "sine", "50-15000", "gain", "-6"},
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

// The disc in the simulated drive with its tracks; false, with the benchmark skipped, when there
// is no image.
inline bool InsertDisc(TSimulatedCDDrive& aDrive, benchmark::State& aState)
{
    if (Disc().empty()) {
        aState.SkipWithError("sox could not make the disc");
        return false;
    }
    std::vector<TSimulatedCDDrive::TTrack> tracks;
    for (const int32_t s : TrackStarts())
        tracks.push_back({s});
    aDrive.SetDisc(Disc(), tracks);
    return true;
}

// A sample of the image's bytes, so that runs on different images can be told apart.
inline uint64_t Checksum(const uint8_t* aBytes, size_t aCount, uint64_t aSum = 0)
{
    for (size_t i = 0; i < aCount; i += 509)
        aSum = aSum * 31 + aBytes[i];
    return aSum;
}

// cd-paranoia on the disc's cue sheet with Args (the cue sheet's place marked by "%cue"), run in
// Folder without a shell; its error output, and its standard output unless it writes files
// there, thrown away. Skips the benchmark when the tool, the disc or the run fails; true when it
// ran.
inline bool RunCdParanoia(benchmark::State& aState, std::vector<std::string> aArgs, const fs::path& aFolder,
                          bool aKeepOutput)
{
    if (Disc().empty() || !HaveTool("cd-paranoia")) {
        aState.SkipWithError("cd-paranoia or the disc is missing");
        return false;
    }
    aArgs.insert(aArgs.begin(), "cd-paranoia");
    std::vector<char*> argv;
    for (std::string& a : aArgs) {
        if (a == "%cue")
            a = (Folder() / "disc.cue").string();
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    for (auto _ : aState) {
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addchdir_np(&files, aFolder.c_str());
        if (!aKeepOutput)
            posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int spawned = posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&files);
        int status = 0;
        if (spawned != 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            aState.SkipWithError("cd-paranoia failed");
            return false;
        }
    }
    return true;
}

// The figures of a run over the whole disc: multiples of real time and the image's checksum.
inline void SetDiscCounters(benchmark::State& aState, const std::vector<uint8_t>& aImage)
{
    const double seconds = DiscSectors / 75.0;
    aState.counters["xRealTime"] = benchmark::Counter(seconds, benchmark::Counter::kIsIterationInvariantRate);
    aState.counters["checksum"] = double(Checksum(aImage.data(), aImage.size()) % 1000000007);
}

}   // namespace benchdisc
