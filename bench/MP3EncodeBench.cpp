// Encoding one hour of 44,100 Hz stereo at 192 kbit/s: ours saving a WAV file through the MP3
// saver (read by the WAV loader, as a save from a loader does), beside the lame program encoding
// the same file with the same bit rate, stereo mode and quality level; both timed as a whole.
#include <benchmark/benchmark.h>

#include "audiofiles/WavSaveMP3.h"

#include "HourOfMusic.h"
#include "support/Tools.h"

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int Seconds = HourSeconds;
constexpr int Kbps = 192;

fs::path Folder()
{
    static const fs::path folder = fs::temp_directory_path() / "aurivestra-mp3encode-bench";
    fs::create_directories(folder);
    return folder;
}

bool EncodeOurs(const std::string& aSource, const std::string& aTarget)
{
    std::unique_ptr<TWavLoad> loader;
    TMP3ID3TagKeeper tags;
    TWav wav;
    InitWav(&tags, wav, "", 44100, 16, true, FileTypeRiff, 1, true);
    if (OpenAudioFile(aSource, wav, loader) != OpenOk)
        return false;
    TWavSaveOptions options;
    options.MP3Set = true;
    options.Bitrate = Kbps;
    options.VBRMaxBitrate = 320;
    options.Quality = int32_t(TWavSaveMP3Quality::mp3NormalQuality);
    return SaveWhole(*loader, aTarget, FileTypeMP3, TWavSaveMP3::MP3FormatType, &options);
}

bool EncodeLame(const std::string& aSource, const std::string& aTarget)
{
    // Stereo (not joint), no header frame, the quality level our normal quality stands for.
    const int level = MP3EncoderQualityLevel(MP3PresetNormal);
    return RunTool(
               "lame",
               {"--quiet", "-t", "-m", "s", "-b", std::to_string(Kbps), "-q", std::to_string(level), aSource, aTarget},
               3600 * 1000)
               .ExitCode == 0;
}

template <bool (*Encode)(const std::string&, const std::string&)>
void OneHour(benchmark::State& aState)
{
    if (!LoadMP3EncoderDll(1) || !HaveTool("lame")) {
        aState.SkipWithError("the MP3 encoder library or the lame program is missing");
        return;
    }
    const std::string source = HourOfMusicWav(Folder());
    if (source.empty()) {
        aState.SkipWithError("cannot make the source file");
        return;
    }
    const std::string target = (Folder() / "out.mp3").string();
    for (auto _ : aState)
        if (!Encode(source, target)) {
            aState.SkipWithError("encoding failed");
            return;
        }
    // Both must have encoded the whole hour at the bit rate: a shortcut shows in the size.
    const double bytes = double(fs::file_size(target));
    const double expected = double(Seconds) * Kbps * 1000 / 8;
    if (bytes < expected * 0.99 || bytes > expected * 1.01)
        aState.SkipWithError("the MP3 file does not hold the hour");
    aState.counters["xRealTime"] = benchmark::Counter(double(Seconds), benchmark::Counter::kIsIterationInvariantRate);
    aState.counters["MP3MB"] = bytes / 1e6;
    aState.counters["checksum"] = FileChecksum(source);
}

void Ours(benchmark::State& aState) { OneHour<EncodeOurs>(aState); }
void Lame(benchmark::State& aState) { OneHour<EncodeLame>(aState); }

}   // namespace

BENCHMARK(Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(Lame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
