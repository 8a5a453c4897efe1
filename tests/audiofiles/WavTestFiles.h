#pragma once
// Helpers of the WAVE tests: hand-made files, outside tools' readings and whole-file reads.
#include "audiofiles/MP3ID3TagKeeper.h"
#include "dsp/StereoSample.h"
#include "samplestore/WavLoad.h"
#include "samplestore/WavTmpDocument.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A RIFF WAVE file from its parts: a format record (bytes as stored), optional chunks placed
// before the data, and the data bytes.
struct TWaveFileParts {
    std::string Format;
    std::string ChunksBeforeData;
    std::string Data;
    std::string ChunksAfterData;
};
std::string RiffFile(const TWaveFileParts& aParts);
std::string Chunk(const std::string& aId, const std::string& aBody);   // with its pad byte
// A plain format record (16 bytes) and an extensible one (40 bytes).
std::string PlainFormat(uint16_t aTag, uint16_t aChannels, uint32_t aRate, uint16_t aBlockAlign, uint16_t aBits);
std::string ExtensibleFormat(uint16_t aSubFormat, uint16_t aChannels, uint32_t aRate, uint16_t aContainer,
                             uint16_t aValid);
std::string Le16(uint16_t v);
std::string Le32(uint32_t v);
// The little-endian number at byte At of a file's bytes.
uint16_t U16(const std::string& aBytes, size_t aAt);
uint32_t U32(const std::string& aBytes, size_t aAt);

// A document record as the main window opens files into it.
struct TOpenedDocument {
    TOpenedDocument();
    TOpenedDocument(const TOpenedDocument&) = delete;
    TOpenedDocument& operator=(const TOpenedDocument&) = delete;
    // OpenAudioFile's result, with its reason in Why.
    int8_t Open(const std::string& aFileName);

    TMP3ID3TagKeeper Tags;
    TWav Wav;
    std::unique_ptr<TWavLoad> Loader;
    std::string Why;
};

// Every frame the loader delivers from frame 0.
std::vector<TStereoSample> ReadAll(TWavLoad& aLoader);
// The left and the right sides of frames.
std::vector<float> Side(const std::vector<TStereoSample>& aFrames, bool aRight);

// Seeded noise of Frames stereo frames at Amplitude, as raw interleaved 32-bit floats.
std::string NoiseRaw(int64_t aFrames, float aAmplitude, uint32_t aSeed);
std::vector<TStereoSample> NoiseFrames(int64_t aFrames, float aAmplitude, uint32_t aSeed);
std::vector<float> FloatsOf(const std::string& aRaw);
std::vector<float> Int16sOf(const std::string& aRaw);   // scaled to full scale 1.0

// sox and ffmpeg without a shell; false when the tool failed.
bool Sox(const std::vector<std::string>& aArgs, std::string* aErr = nullptr);
bool Ffmpeg(const std::vector<std::string>& aArgs, std::string* aErr = nullptr);
// The tool's own reading of a file as interleaved floats (sox, ffmpeg) or 16-bit samples (ffmpeg).
std::vector<float> SoxReads(const std::string& aFile, const std::string& aScratch);
std::vector<float> FfmpegReads16(const std::string& aFile, const std::string& aScratch);
std::vector<float> FfmpegReadsFloat(const std::string& aFile, const std::string& aScratch);
// What ffprobe says of the first audio stream: codec, sample rate, channels, bits, frames.
struct TProbe {
    std::string Codec;
    int Rate = 0, Channels = 0, Bits = 0;
    int64_t Frames = 0;
};
TProbe Ffprobe(const std::string& aFile);
// soxi's answer to one of its switches ("-r", "-c", "-b", "-s", "-e").
std::string Soxi(const std::string& aSwitch, const std::string& aFile);

// Makes File with the outside tool ("sox" or "ffmpeg") from Frames stereo frames of seeded noise
// at 44,100 Hz, with the tool's arguments for the output; false with Err set when it fails.
bool MakeWithTool(const std::string& aTool, const std::vector<std::string>& aOutputArgs, int64_t aFrames,
                  float aAmplitude, const std::string& aFile, std::string& aErr);

// Makes Wav from seeded noise with the outside tool ("sox" or "ffmpeg") and its arguments for
// the output (the input is raw stereo floats at 44,100 Hz), then checks that Loader opens it and
// reads what sox reads from it, sample for sample. Skips the calling test without the tools.
struct TToolFile {
    const char* Name;
    const char* Tool;
    std::vector<std::string> OutputArgs;
    bool Extensible;
    int Bits;
    bool Stereo;
};
void ExpectReadsAsSoxDoes(TWavLoad& aLoader, const TToolFile& aCase);
