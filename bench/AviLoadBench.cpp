// Opening and reading the sound track of a one-hour AVI file (44.1 kHz stereo, made once by
// ffmpeg from seeded pink noise: 16-bit PCM, and MP3 at 128 kbit/s) through the AVI loader,
// beside the ffmpeg program decoding the same file to nothing; both timed as a whole, in real
// time. Before timing, the MD5 of our frames as 16-bit samples must equal ffmpeg's of its decode.
#include <benchmark/benchmark.h>

#include "audiofiles/WavLoadAVI.h"
#include "support/Tools.h"

#include <QCryptographicHash>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int HourMs = 3600 * 1000;   // no run of the tool takes longer

fs::path Folder()
{
    static const fs::path folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        fs::path p = fs::path(tmp ? tmp : "/tmp") / "aurivestra-aviload-bench";
        fs::create_directories(p);
        return p;
    }();
    return folder;
}

struct TTrack {
    const char* Name;
    std::vector<std::string> Codec;
};
const TTrack Tracks[] = {{"pcm16", {"-c:a", "pcm_s16le"}}, {"mp3-128k", {"-c:a", "libmp3lame", "-b:a", "128k"}}};

// The hour as an AVI file of that sound, made once; empty when ffmpeg fails.
std::string Source(const TTrack& aTrack)
{
    const fs::path avi = Folder() / (std::string("hour-") + aTrack.Name + ".avi");
    const fs::path done = fs::path(avi).replace_extension(".done");
    if (fs::exists(done))
        return avi.string();
    std::vector<std::string> args{"-v",
                                  "error",
                                  "-y",
                                  "-f",
                                  "lavfi",
                                  "-i",
                                  "anoisesrc=duration=3600:color=pink:sample_rate=44100:amplitude=0.3:seed=42",
                                  "-ac",
                                  "2"};
    args.insert(args.end(), aTrack.Codec.begin(), aTrack.Codec.end());
    args.push_back(avi.string());
    if (RunTool("ffmpeg", args, HourMs).ExitCode != 0)
        return {};
    std::ofstream(done) << "made\n";
    return avi.string();
}

// Ours: open the file and read every frame, in the blocks a document load reads. With a hash,
// the frames go into it as 16-bit samples.
int64_t ReadOurs(const std::string& aFile, QCryptographicHash* aHash)
{
    TWavLoadAVI loader;
    if (!loader.Open(aFile))
        return -1;
    std::vector<TStereoSample> block(65536);
    std::vector<int16_t> pcm(block.size() * 2);
    int64_t frames = 0;
    for (int64_t n; (n = loader.ReadSamples(block.data(), int64_t(block.size()))) > 0; frames += n)
        if (aHash) {
            const int64_t bytes = StereoSamplesToPcm(block.data(), n, 16, 2, pcm.data(), int64_t(pcm.size()) * 2);
            aHash->addData(QByteArrayView(reinterpret_cast<const char*>(pcm.data()), qsizetype(bytes)));
        }
    return frames;
}

// ffmpeg's MD5 of its 16-bit decode.
std::string FfmpegMd5(const std::string& aFile)
{
    const TToolResult r =
        RunTool("ffmpeg", {"-v", "error", "-i", aFile, "-map", "0:a", "-c:a", "pcm_s16le", "-f", "md5", "-"}, HourMs);
    return r.ExitCode == 0 && r.Out.rfind("MD5=", 0) == 0 ? r.Out.substr(4, 32) : std::string();
}

void Ours(benchmark::State& aState)
{
    const TTrack& track = Tracks[aState.range(0)];
    aState.SetLabel(track.Name);
    const std::string file = Source(track);
    QCryptographicHash hash(QCryptographicHash::Md5);
    const int64_t frames = file.empty() ? -1 : ReadOurs(file, &hash);
    if (frames <= 0) {
        aState.SkipWithError("ffmpeg is missing, or the file does not open");
        return;
    }
    if (hash.result().toHex().toStdString() != FfmpegMd5(file)) {
        aState.SkipWithError("our frames differ from ffmpeg's decode");
        return;
    }
    for (auto _ : aState)
        if (ReadOurs(file, nullptr) != frames) {
            aState.SkipWithError("read failed");
            return;
        }
    aState.counters["xRealTime"] =
        benchmark::Counter(double(frames) / 44100, benchmark::Counter::kIsIterationInvariantRate);
    aState.counters["frames"] = double(frames);
    aState.counters["fileMB"] = double(fs::file_size(file)) / 1e6;
}

void Ffmpeg(benchmark::State& aState)
{
    const TTrack& track = Tracks[aState.range(0)];
    aState.SetLabel(track.Name);
    const std::string file = Source(track);
    if (file.empty()) {
        aState.SkipWithError("ffmpeg is missing");
        return;
    }
    TWavLoadAVI loader;   // the same length on both sides, for the rate
    const double frames = loader.Open(file) ? double(loader.NumSamples()) : 0;
    for (auto _ : aState)
        if (RunTool("ffmpeg", {"-v", "error", "-i", file, "-f", "null", "-"}, HourMs).ExitCode != 0) {
            aState.SkipWithError("ffmpeg failed");
            return;
        }
    aState.counters["xRealTime"] = benchmark::Counter(frames / 44100, benchmark::Counter::kIsIterationInvariantRate);
    aState.counters["frames"] = frames;
    aState.counters["fileMB"] = double(fs::file_size(file)) / 1e6;
}

}   // namespace

BENCHMARK(Ours)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(Ffmpeg)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
