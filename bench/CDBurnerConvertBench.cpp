// The CD burner's conversion of a burn list to CD audio: 80 minutes of MP3 tracks (192 kbit/s,
// 48 kHz stereo) to 44.1 kHz 16-bit stereo WAV files, beside the ffmpeg program converting the
// same tracks one after the other ("ffmpeg -i t.mp3 -ar 44100 -ac 2 -c:a pcm_s16le t.wav"); both
// timed as a whole, in real time. Ours runs on one thread and on one per core, across tracks.
#include <benchmark/benchmark.h>

#include "cdburner/CdAudioConverter.h"
#include "support/Tools.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int Tracks = 16;
constexpr int TrackSeconds = 300;   // 16 x 5 minutes: 80 minutes

fs::path Folder()
{
    static const fs::path folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        fs::path p = fs::path(tmp ? tmp : "/tmp") / "aurivestra-cdburner-bench";
        fs::create_directories(p / "ours");
        fs::create_directories(p / "ffmpeg");
        return p;
    }();
    return folder;
}

// The tracks: five minutes of music-like sound (a chord over seeded pink noise) made by sox at
// 48 kHz and encoded by lame at 192 kbit/s, once; every track is a copy of it.
std::vector<std::string> Sources(uint32_t& aChecksum)
{
    const fs::path mp3 = Folder() / "t.mp3";
    if (!fs::exists(mp3)) {
        const std::string wav = (Folder() / "t-source.wav").string();
        if (RunTool("sox", {"-R",
                            "-n",
                            "-r",
                            "48000",
                            "-c",
                            "2",
                            "-b",
                            "16",
                            wav,
                            "synth",
                            std::to_string(TrackSeconds),
                            "pinknoise",
                            "sine",
                            "220",
                            "sine",
                            "277",
                            "sine",
                            "330",
                            "remix",
                            "1,2,3",
                            "1,3,4",
                            "gain",
                            "-6"},
                    600000)
                    .ExitCode != 0 ||
            RunTool("lame", {"--quiet", "-b", "192", wav, mp3.string()}, 600000).ExitCode != 0)
            return {};
        fs::remove(wav);
    }
    std::vector<std::string> sources;
    for (int i = 0; i < Tracks; ++i) {
        const fs::path track = Folder() / ("track" + std::to_string(i) + ".mp3");
        if (!fs::exists(track))
            fs::copy_file(mp3, track);
        sources.push_back(track.string());
    }
    std::ifstream in(mp3, std::ios::binary);
    uint32_t sum = 0;
    for (char c; in.get(c);)
        sum = sum * 31 + uint8_t(c);
    aChecksum = sum;
    return sources;
}

bool ConvertOurs(const std::vector<std::string>& aSources, int aThreads)
{
    TCdAudioConverter converter;
    return converter.Run(aSources, (Folder() / "ours").string(), aThreads) == TTaskOutcome::Done;
}

bool ConvertFfmpeg(const std::vector<std::string>& aSources, int)
{
    for (size_t i = 0; i < aSources.size(); ++i)
        if (RunTool("ffmpeg",
                    {"-nostdin", "-y", "-loglevel", "error", "-i", aSources[i], "-ar", "44100", "-ac", "2", "-c:a",
                     "pcm_s16le", (Folder() / "ffmpeg" / TCdAudioConverter::TrackFileName(i)).string()})
                .ExitCode != 0)
            return false;
    return true;
}

// The frames and the RMS level (dB) of the 16-bit stereo data of a WAV file written by either.
struct TWavFigures {
    int64_t Frames = 0;
    double RmsDb = -999;
};

TWavFigures Figures(const fs::path& aFile)
{
    std::ifstream in(aFile, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const size_t data = bytes.find("data");
    if (data == std::string::npos || bytes.size() < data + 8)
        return {};
    const size_t start = data + 8, count = (bytes.size() - start) / 2;
    double sum = 0;
    for (size_t i = 0; i < count; ++i) {
        int16_t v;
        std::memcpy(&v, bytes.data() + start + 2 * i, 2);
        sum += double(v) * v;
    }
    return {int64_t(count / 2), 10 * std::log10(sum / double(std::max<size_t>(count, 1)) / (32768.0 * 32768.0))};
}

template <bool (*Convert)(const std::vector<std::string>&, int)>
void Run(benchmark::State& aState)
{
    const int threads = aState.range(0) == 0 ? int(std::max(1u, std::thread::hardware_concurrency())) : 1;
    uint32_t checksum = 0;
    const std::vector<std::string> sources = Sources(checksum);
    // Both must give the same tracks before either is timed: within an MP3 frame (the decoders
    // treat the encoder's delay differently), and within 1.5 dB (the program's resampler has the
    // passband ripple of its Chebyshev anti-alias filter; rmsDiffDb tells what it was).
    if (sources.empty() || !ConvertOurs(sources, threads) || !ConvertFfmpeg(sources, 1)) {
        aState.SkipWithError("a conversion failed, or sox, lame or ffmpeg is missing");
        return;
    }
    const TWavFigures ours = Figures(Folder() / "ours" / TCdAudioConverter::TrackFileName(0));
    const TWavFigures peer = Figures(Folder() / "ffmpeg" / TCdAudioConverter::TrackFileName(0));
    if (std::abs(ours.Frames - peer.Frames) > 2 * 1152 || std::abs(ours.RmsDb - peer.RmsDb) > 1.5) {
        aState.SkipWithError("the outputs differ");
        return;
    }
    for (auto _ : aState)
        if (!Convert(sources, threads)) {
            aState.SkipWithError("conversion failed");
            return;
        }
    const double seconds = double(Tracks) * TrackSeconds;
    aState.counters["xRealTime"] = benchmark::Counter(seconds, benchmark::Counter::kIsIterationInvariantRate);
    aState.counters["threads"] = threads;
    aState.counters["frames"] = double(ours.Frames);
    aState.counters["peerFrames"] = double(peer.Frames);
    aState.counters["rmsDiffDb"] = ours.RmsDb - peer.RmsDb;
    aState.counters["checksum"] = double(checksum);
}

void Ours(benchmark::State& aState) { Run<ConvertOurs>(aState); }
void Ffmpeg(benchmark::State& aState) { Run<ConvertFfmpeg>(aState); }

}   // namespace

// Argument 0: one thread per core; 1: one thread.
BENCHMARK(Ours)->ArgName("oneThread")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(Ffmpeg)->ArgName("oneThread")->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

BENCHMARK_MAIN();
