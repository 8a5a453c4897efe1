// Opening a long 16-bit stereo WAV file into a document's sample store and saving it again as
// 16-bit WAV, beside sox doing the same conversion; both timed as a whole, in real time, with the
// CPU seconds of each (cpu_s: this process's, or the sox program's). Ours runs
// with the default settings (write cache off: the file does not stay in the system's cache) and
// with the write cache on, as sox writes.
#include <benchmark/benchmark.h>

#include "ProcessCpu.h"
#include "SpawnProcess.h"

#include "audiofiles/ArvLoadSave.h"
#include "audiofiles/MP3ID3TagKeeper.h"
#include "foundation/ArvCfgRecord.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path Folder()
{
    static const fs::path folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        fs::path p = fs::path(tmp ? tmp : "/tmp") / "aurivestra-wavfile-bench";
        fs::create_directories(p);
        return p;
    }();
    return folder;
}

void Put32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s += char(v >> (8 * i));
}

// A 16-bit stereo 44,100 Hz file of Seconds seconds of seeded noise (made once per length);
// its checksum goes into the figures so that runs stay comparable.
std::string Source(int aSeconds, uint32_t& aChecksum)
{
    const fs::path file = Folder() / ("source-" + std::to_string(aSeconds) + ".wav");
    const uint64_t frames = uint64_t(aSeconds) * 44100, bytes = frames * 4;
    std::vector<char> block(1 << 20);
    uint32_t seed = 12345, sum = 0;
    const bool exists = fs::exists(file) && fs::file_size(file) == bytes + 44;
    std::ofstream out;
    if (!exists) {
        out.open(file, std::ios::binary);
        std::string header = "RIFF";
        Put32(header, uint32_t(bytes + 36));
        header += "WAVEfmt ";
        Put32(header, 16);
        Put32(header, 0x00020001);
        Put32(header, 44100);
        Put32(header, 44100 * 4);
        Put32(header, 0x00100004);
        header += "data";
        Put32(header, uint32_t(bytes));
        out.write(header.data(), std::streamsize(header.size()));
    }
    for (uint64_t done = 0; done < bytes; done += block.size()) {
        const size_t n = size_t(std::min<uint64_t>(block.size(), bytes - done));
        for (size_t i = 0; i < n; i += 2) {
            seed = seed * 1664525u + 1013904223u;
            const int16_t v = int16_t(int32_t(seed >> 16) - 32768) / 4;
            std::memcpy(block.data() + i, &v, 2);
        }
        for (size_t i = 0; i < n; i += 4096)
            sum = sum * 31 + uint8_t(block[i]);
        if (!exists)
            out.write(block.data(), std::streamsize(n));
    }
    aChecksum = sum;
    return file.string();
}

class TNoProgress final : public TProgressSink {
public:
    bool Report(const TTaskProgress&) override { return true; }
};

// Ours: open into the store (lazily, in memory mode), then save the whole document.
bool SaveOurs(const std::string& aSource, const std::string& aTarget, bool aWriteCache)
{
    TMP3ID3TagKeeper tags;
    TWav wav;
    InitWav(&tags, wav, "", 44100, 16, true, FileTypeRiff, 1, true);
    std::unique_ptr<TWavLoad> loader;
    if (OpenAudioFile(aSource, wav, loader) != OpenOk)
        return false;
    wav.Store->Open("", std::move(loader), false);
    TCfg cfg;
    cfg.WindowsWriteCache = aWriteCache;
    TNoProgress sink;
    TSaveRequest request{aTarget, nullptr, &wav, 0, wav.NumSamples - 1, FileTypeRiff, 1, false, &cfg, nullptr, nullptr};
    return SaveAudioFileRun(request, sink) == TTaskOutcome::Done;
}

bool SaveSox(const std::string& aSource, const std::string& aTarget, bool)
{
    return RunProcess({"sox", aSource, "-b", "16", "-e", "signed-integer", aTarget}) == 0;
}

std::string DataOf(const std::string& aFile)
{
    std::ifstream in(aFile, std::ios::binary);
    in.seekg(0, std::ios::end);
    const auto size = int64_t(in.tellg());
    std::string tail(size_t(std::min<int64_t>(size, 1 << 20)), '\0');
    in.seekg(size - int64_t(tail.size()));
    in.read(tail.data(), std::streamsize(tail.size()));
    return std::to_string(size) + ":" + tail;
}

template <bool (*Save)(const std::string&, const std::string&, bool)>
void Convert(benchmark::State& aState)
{
    const int seconds = int(aState.range(0));
    const bool writeCache = aState.range(1) != 0;
    uint32_t checksum = 0;
    const std::string source = Source(seconds, checksum);
    const std::string ours = (Folder() / "ours.wav").string(), sox = (Folder() / "sox.wav").string();
    // Both must give the same file before either is timed.
    if (!SaveOurs(source, ours, writeCache) || !SaveSox(source, sox, true) || DataOf(ours) != DataOf(sox)) {
        aState.SkipWithError("the outputs differ, or sox is missing");
        return;
    }
    const std::string target = (Folder() / "out.wav").string();
    // Ours runs in this process, sox in a child: each side's clock counts only its own work.
    const auto cpuNow = [] { return ProcessCpuSeconds() + ChildCpuSeconds(); };
    double cpu = 0;
    for (auto _ : aState) {
        const double start = cpuNow();
        const bool saved = Save(source, target, writeCache);
        cpu += cpuNow() - start;
        if (!saved) {
            aState.SkipWithError("save failed");
            return;
        }
    }
    aState.counters["cpu_s"] = cpu / double(aState.iterations());
    aState.counters["xRealTime"] = benchmark::Counter(double(seconds), benchmark::Counter::kIsIterationInvariantRate);
    aState.counters["MB/s"] =
        benchmark::Counter(double(seconds) * 44100 * 4 / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    aState.counters["checksum"] = double(checksum);
}

void Ours(benchmark::State& aState) { Convert<SaveOurs>(aState); }
void Sox(benchmark::State& aState) { Convert<SaveSox>(aState); }

}   // namespace

BENCHMARK(Ours)
    ->ArgNames({"seconds", "cache"})
    ->Args({3600, 0})
    ->Args({3600, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(Sox)
    ->ArgNames({"seconds", "cache"})
    ->Args({3600, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

BENCHMARK_MAIN();
