#pragma once
// What the one-hour file benchmarks share: saving all of a loader as the program saves, the hour
// of the music-like test signal as a 16-bit WAV file, and a checksum of the input.
#include "audiofiles/ArvLoadSave.h"
#include "audiofiles/MP3ID3TagKeeper.h"
#include "foundation/ArvCfgRecord.h"
#include "samplestore/WavTmp.h"

#include "support/SignalLoader.h"

#include "samplestore/WavTmpTempFiles.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

inline constexpr int HourSeconds = 3600;
inline constexpr int HourRate = 44100;

class TNoProgress final : public TProgressSink {
public:
    bool Report(const TTaskProgress&) override { return true; }
};

// Saves frames 0 .. Frames - 1 of Loader with the container, format and options given.
inline bool SaveWhole(TWavLoad& aLoader, const std::string& aTarget, int32_t aFileType, int32_t aFormat,
                      TWavSaveOptions* aOptions)
{
    TMP3ID3TagKeeper tags;
    TWav wav;
    InitWav(&tags, wav, "", aLoader.Frequency(), 16, true, FileTypeRiff, 1, true);
    wav.NumSamples = aLoader.NumSamples();
    aLoader.SetPosition(0);
    const TCfg cfg;
    TNoProgress sink;
    const TSaveRequest request{aTarget, &aLoader, &wav,     0,      aLoader.NumSamples() - 1, aFileType, aFormat,
                               false,   &cfg,     aOptions, nullptr};
    return SaveAudioFileRun(request, sink) == TTaskOutcome::Done;
}

// The hour as a 16-bit stereo WAV file in Folder, made once; empty when it cannot be made.
inline std::string HourOfMusicWav(const std::filesystem::path& aFolder)
{
    const std::filesystem::path file = aFolder / "source-3600.wav";
    if (!std::filesystem::exists(file) ||
        std::filesystem::file_size(file) != uint64_t(HourSeconds) * HourRate * 4 + 44) {
        TSignalLoader signal(int64_t(HourSeconds) * HourRate, HourRate, MusicLike(HourRate));
        if (!SaveWhole(signal, file.string(), FileTypeRiff, 1, nullptr))
            return {};
    }
    return file.string();
}

// The hour of music opened as a sample store in Folder, frame by frame; false when the store
// cannot be opened.
inline bool FillHourOfMusic(TWavTmp& aStore, const std::filesystem::path& aFolder)
{
    if (!aStore.Open(aFolder.string(), nullptr, false))
        return false;
    const TSignalLoader::TFrameFunction music = MusicLike(HourRate);
    for (int64_t i = 0; i < int64_t(HourSeconds) * HourRate; ++i)
        aStore.PutFrame(i, music(i));
    return true;
}

// A checksum of every 4,096th byte of a file, so that figures of different runs can be compared.
inline double FileChecksum(const std::string& aFile)
{
    std::ifstream in(aFile, std::ios::binary);
    uint32_t sum = 0;
    char c;
    while (in.get(c)) {
        sum = sum * 31 + uint8_t(c);
        in.seekg(4095, std::ios::cur);
    }
    return double(sum);
}

// A folder of this benchmark below the temporary folder, made once.
inline std::filesystem::path BenchFolder(const std::string& aName)
{
    const char* tmp = std::getenv("TMPDIR");
    std::filesystem::path folder = std::filesystem::path(tmp ? tmp : "/tmp") / aName;
    std::filesystem::create_directories(folder);
    return folder;
}

// The hour in a new store of a 44,100 Hz stereo document, as the editor holds it after loading;
// false when the store cannot be opened.
inline bool StoreHourOfMusic(TWav& aWav, const TSampleBufferSettings& aBuffers)
{
    const int64_t frames = int64_t(HourSeconds) * HourRate;
    InitWav(nullptr, aWav, "", HourRate, 16, true, 1, 1, true);
    if (!OpenSampleBuffer(*aWav.Store, nullptr, aBuffers))
        return false;
    TSignalLoader signal(frames, HourRate, MusicLike(HourRate));
    std::vector<TStereoSample> block(WavTmpBlockFrames);
    for (int32_t b = 0; int64_t(b) * WavTmpBlockFrames < frames; ++b) {
        std::fill(block.begin(), block.end(), TStereoSample{0, 0});
        signal.ReadSamples(block.data(), WavTmpBlockFrames);
        aWav.Store->WriteBlock(b, block.data());
    }
    aWav.NumSamples = frames;
    return true;
}
