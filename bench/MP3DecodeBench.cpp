// Decoding a one-hour MP3 file (44.1 kHz stereo, 192 kbit/s, made once by lame from a seeded
// signal) into a document's sample store, beside the mpg123 program decoding the same file to
// nothing; both timed as a whole, in real time, with the CPU seconds of each (cpu_s).
#include <benchmark/benchmark.h>

#include "ProcessCpu.h"
#include "SpawnProcess.h"

#include "audiofiles/ArvLoadSave.h"
#include "audiofiles/MP3ID3TagKeeper.h"
#include "samplestore/WavTmp.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int Seconds = 3600;

fs::path Folder()
{
    static const fs::path folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        fs::path p = fs::path(tmp ? tmp : "/tmp") / "aurivestra-mp3decode-bench";
        fs::create_directories(p);
        return p;
    }();
    return folder;
}

// The hour of tones and seeded noise as an MP3 file, made once; empty when lame fails.
std::string Source()
{
    const fs::path mp3 = Folder() / "hour-192k.mp3";
    if (fs::exists(mp3) && fs::file_size(mp3) > 80'000'000)
        return mp3.string();
    const fs::path raw = Folder() / "hour.raw";
    {
        std::ofstream out(raw, std::ios::binary);
        std::vector<int16_t> block(2 * 44100);
        uint32_t seed = 12345;
        for (int s = 0; s < Seconds; ++s) {
            for (size_t i = 0; i < block.size(); i += 2) {
                const double t = s + double(i / 2) / 44100;
                seed = seed * 1664525u + 1013904223u;
                const double noise = 1500.0 * (int32_t(seed >> 16) - 32768) / 32768.0;
                block[i] = int16_t(std::lrint(8000 * std::sin(2 * M_PI * 440 * t) + noise));
                block[i + 1] = int16_t(std::lrint(8000 * std::sin(2 * M_PI * (660 + s % 50) * t) - noise));
            }
            out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size() * 2));
        }
    }
    const int r = RunProcess({"lame", "--quiet", "-r", "-s", "44.1", "--bitwidth", "16", "--signed", "--little-endian",
                              "-b", "192", raw.string(), mp3.string()});
    fs::remove(raw);
    return r == 0 ? mp3.string() : std::string();
}

// Ours: open the file and copy every block of it into a store (in memory, or in temporary files
// in the folder), as a document load does.
bool LoadOurs(const std::string& aFile, bool aInMemory, int64_t& aFrames, double& aSum)
{
    TMP3ID3TagKeeper tags;
    TWav wav;
    InitWav(&tags, wav, "", 44100, 16, true, FileTypeRiff, 1, true);
    std::unique_ptr<TWavLoad> loader;
    if (OpenAudioFile(aFile, wav, loader) != OpenOk)
        return false;
    if (!wav.Store->Open(aInMemory ? std::string() : Folder().string(), std::move(loader), false))
        return false;
    std::vector<TStereoSample> block(65536);
    aSum = 0;
    const auto blocks = int32_t((wav.NumSamples + 65535) / 65536);
    for (int32_t b = 0; b < blocks; ++b) {
        wav.Store->ReadBlock(b, block.data());
        aSum += std::fabs(block[1000].Left);
    }
    aFrames = wav.NumSamples;
    return true;
}

// Range 0: 1 keeps the store in memory, 0 in temporary files.
void Ours(benchmark::State& aState)
{
    const std::string file = Source();
    const bool inMemory = aState.range(0) != 0;
    int64_t frames = 0;
    double sum = 0;
    if (file.empty() || !LoadOurs(file, inMemory, frames, sum)) {
        aState.SkipWithError("lame is missing, or the file does not load");
        return;
    }
    double cpu = 0;
    for (auto _ : aState) {
        const double start = ProcessCpuSeconds();
        const bool loaded = LoadOurs(file, inMemory, frames, sum);
        cpu += ProcessCpuSeconds() - start;
        if (!loaded) {
            aState.SkipWithError("load failed");
            return;
        }
    }
    aState.counters["cpu_s"] = cpu / double(aState.iterations());
    aState.counters["xRealTime"] =
        benchmark::Counter(double(frames) / 44100, benchmark::Counter::kIsIterationInvariantRate);
    aState.counters["frames"] = double(frames);
    aState.counters["probe"] = sum;   // a few decoded values, to compare runs
    aState.counters["fileMB"] = double(fs::file_size(file)) / 1e6;
}

void Mpg123(benchmark::State& aState)
{
    const std::string file = Source();
    // The peer must decode the same number of frames: its whole output, counted once.
    const std::string counted = (Folder() / "mpg123.raw").string();
    if (file.empty() || RunProcess({"mpg123", "-q", "--no-gapless", "--no-infoframe", "-s", file}, counted) != 0) {
        aState.SkipWithError("lame or mpg123 is missing");
        return;
    }
    const double frames = double(fs::file_size(counted)) / 4;
    fs::remove(counted);
    double cpu = 0;
    for (auto _ : aState) {
        const double start = ChildCpuSeconds();
        const int exitCode = RunProcess({"mpg123", "-q", "--no-gapless", "--no-infoframe", "-s", file});
        cpu += ChildCpuSeconds() - start;
        if (exitCode != 0) {
            aState.SkipWithError("mpg123 failed");
            return;
        }
    }
    aState.counters["cpu_s"] = cpu / double(aState.iterations());
    aState.counters["xRealTime"] = benchmark::Counter(frames / 44100, benchmark::Counter::kIsIterationInvariantRate);
    aState.counters["frames"] = frames;
    aState.counters["fileMB"] = double(fs::file_size(file)) / 1e6;
}

}   // namespace

BENCHMARK(Ours)->ArgName("memory")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(Mpg123)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
