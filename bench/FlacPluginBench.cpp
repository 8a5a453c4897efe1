// One hour of 44,100 Hz 16-bit stereo through the codec plug-in interface and the FLAC plug-in,
// beside the flac program doing the same conversion with the same library at the same level:
// encoding a WAV file into FLAC, and decoding a FLAC file (made by flac) into a WAV file. Each
// side is timed as a whole, file to file. flac also checks the decoded audio's MD5 sum, which
// the plug-in does not.
#include <benchmark/benchmark.h>

#include "audiofiles/ArvPluginManager.h"

#include "HourOfMusic.h"
#include "support/Tools.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path Folder()
{
    static const fs::path folder = fs::temp_directory_path() / "aurivestra-flacplugin-bench";
    fs::create_directories(folder);
    return folder;
}

// Opens Source as the program does and saves it as FileType.
bool Convert(const std::string& aSource, const std::string& aTarget, int32_t aFileType)
{
    std::unique_ptr<TWavLoad> loader;
    TMP3ID3TagKeeper tags;
    TWav wav;
    InitWav(&tags, wav, "", HourRate, 16, true, FileTypeRiff, 1, true);
    return OpenAudioFile(aSource, wav, loader) == OpenOk && SaveWhole(*loader, aTarget, aFileType, 1, nullptr);
}

int32_t FlacFileType()
{
    TArvPluginManager& plugins = CodecPluginManager();
    const int index = plugins.IndexOfExtension("flac");
    return index < 0 || !plugins.GetInfo(index).UnavailableReason.empty() ? -1 : plugins.GetInfo(index).FileType;
}

// flac's FLAC file of the hour, made once.
std::string HourOfMusicFlac()
{
    const fs::path file = Folder() / "source-3600.flac";
    const std::string wav = HourOfMusicWav(Folder());
    if (wav.empty() ||
        (!fs::exists(file) && RunTool("flac", {"-s", "-5", "-o", file.string(), wav}, 3600 * 1000).ExitCode != 0))
        return {};
    return file.string();
}

// The audio of two 16-bit WAV files is the same byte for byte (both have the plain 44-byte head).
bool SameAudio(const std::string& aFile1, const std::string& aFile2)
{
    if (fs::file_size(aFile1) != fs::file_size(aFile2))
        return false;
    std::ifstream a(aFile1, std::ios::binary), b(aFile2, std::ios::binary);
    a.seekg(44);
    b.seekg(44);
    std::vector<char> x(1 << 20), y(1 << 20);
    while (a && b) {
        a.read(x.data(), std::streamsize(x.size()));
        b.read(y.data(), std::streamsize(y.size()));
        if (a.gcount() != b.gcount() || !std::equal(x.begin(), x.begin() + a.gcount(), y.begin()))
            return false;
    }
    return true;
}

// Runs Convert once as the timed work, then checks its output file with Check.
template <class TConvert, class TCheck>
void OneHour(benchmark::State& aState, const std::string& aSource, const std::string& aTarget, TConvert aConvert,
             TCheck aCheck)
{
    if (!HaveTool("flac") || FlacFileType() < 0) {
        aState.SkipWithError("the flac program or the FLAC plug-in is missing");
        return;
    }
    if (aSource.empty()) {
        aState.SkipWithError("cannot make the source files");
        return;
    }
    for (auto _ : aState)
        if (!aConvert()) {
            aState.SkipWithError("the conversion failed");
            return;
        }
    if (const std::string wrong = aCheck(); !wrong.empty())
        aState.SkipWithError(wrong.c_str());
    aState.counters["xRealTime"] =
        benchmark::Counter(double(HourSeconds), benchmark::Counter::kIsIterationInvariantRate);
    aState.counters["outputMB"] = double(fs::file_size(aTarget)) / 1e6;
    aState.counters["checksum"] = FileChecksum(aSource);
}

void Encode(benchmark::State& aState, bool aOurs)
{
    const std::string source = HourOfMusicFlac().empty() ? std::string() : HourOfMusicWav(Folder());
    const std::string target = (Folder() / (aOurs ? "ours.flac" : "peer.flac")).string();
    OneHour(
        aState, source, target,
        [&] {
            return aOurs ? Convert(source, target, FlacFileType())
                         : RunTool("flac", {"-s", "-f", "-5", "-o", target, source}, 3600 * 1000).ExitCode == 0;
        },
        [&] {
            return RunTool("flac", {"-t", "-s", target}, 3600 * 1000).ExitCode == 0 ? std::string()
                                                                                    : "flac does not accept the file";
        });
}

void Decode(benchmark::State& aState, bool aOurs)
{
    const std::string source = HourOfMusicFlac();
    const std::string target = (Folder() / (aOurs ? "ours.wav" : "peer.wav")).string();
    OneHour(
        aState, source, target,
        [&] {
            return aOurs ? Convert(source, target, FileTypeRiff)
                         : RunTool("flac", {"-s", "-d", "-f", "-o", target, source}, 3600 * 1000).ExitCode == 0;
        },
        [&] {
            return SameAudio(target, HourOfMusicWav(Folder())) ? std::string()
                                                               : "the decoded audio differs from the source";
        });
}

void EncodeOurs(benchmark::State& aState) { Encode(aState, true); }
void EncodeFlac(benchmark::State& aState) { Encode(aState, false); }
void DecodeOurs(benchmark::State& aState) { Decode(aState, true); }
void DecodeFlac(benchmark::State& aState) { Decode(aState, false); }

}   // namespace

BENCHMARK(EncodeOurs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(EncodeFlac)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(DecodeOurs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(DecodeFlac)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
