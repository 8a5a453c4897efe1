#pragma once
// Helpers of the WAVE tests: hand-made files, outside tools' readings and whole-file reads.
#include "dsp/StereoSample.h"
#include "samplestore/WavLoad.h"

#include <cstdint>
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
std::string RiffFile(const TWaveFileParts& Parts);
std::string Chunk(const std::string& Id, const std::string& Body);   // with its pad byte
// A plain format record (16 bytes) and an extensible one (40 bytes).
std::string PlainFormat(uint16_t Tag, uint16_t Channels, uint32_t Rate, uint16_t BlockAlign, uint16_t Bits);
std::string ExtensibleFormat(uint16_t SubFormat, uint16_t Channels, uint32_t Rate, uint16_t Container, uint16_t Valid);
std::string Le16(uint16_t v);
std::string Le32(uint32_t v);

// Every frame the loader delivers from frame 0.
std::vector<TStereoSample> ReadAll(TWavLoad& Loader);
// The left and the right sides of frames.
std::vector<float> Side(const std::vector<TStereoSample>& Frames, bool Right);

// Seeded noise of Frames stereo frames at Amplitude, as raw interleaved 32-bit floats.
std::string NoiseRaw(int64_t Frames, float Amplitude, uint32_t Seed);
std::vector<TStereoSample> NoiseFrames(int64_t Frames, float Amplitude, uint32_t Seed);
std::vector<float> FloatsOf(const std::string& Raw);
std::vector<float> Int16sOf(const std::string& Raw);   // scaled to full scale 1.0

// sox and ffmpeg without a shell; false when the tool failed.
bool Sox(const std::vector<std::string>& Args, std::string* Err = nullptr);
bool Ffmpeg(const std::vector<std::string>& Args, std::string* Err = nullptr);
// The tool's own reading of a file as interleaved floats (sox, ffmpeg) or 16-bit samples (ffmpeg).
std::vector<float> SoxReads(const std::string& File, const std::string& Scratch);
std::vector<float> FfmpegReads16(const std::string& File, const std::string& Scratch);
std::vector<float> FfmpegReadsFloat(const std::string& File, const std::string& Scratch);
// What ffprobe says of the first audio stream: codec, sample rate, channels, bits, frames.
struct TProbe {
    std::string Codec;
    int Rate = 0, Channels = 0, Bits = 0;
    int64_t Frames = 0;
};
TProbe Ffprobe(const std::string& File);
// soxi's answer to one of its switches ("-r", "-c", "-b", "-s", "-e").
std::string Soxi(const std::string& Switch, const std::string& File);

// Makes File with the outside tool ("sox" or "ffmpeg") from Frames stereo frames of seeded noise
// at 44,100 Hz, with the tool's arguments for the output; false with Err set when it fails.
bool MakeWithTool(const std::string& Tool, const std::vector<std::string>& OutputArgs, int64_t Frames, float Amplitude,
                  const std::string& File, std::string& Err);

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
void ExpectReadsAsSoxDoes(TWavLoad& Loader, const TToolFile& Case);
