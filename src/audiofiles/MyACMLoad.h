#pragma once
// Decodes the compressed data of a RIFF WAVE file into stereo frames, step by step, and seeks by
// an index of (compressed offset, first frame) pairs that grows as the file is read; a seek
// decodes three steps before the target first, so codecs with state settle.
#include "platform/AudioCodecs.h"
#include "dsp/StereoSample.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class TMyACMLoad {
public:
    // Starts decoding the DataSize bytes at DataStart of Stream (borrowed; it must outlive the
    // decoder). False with Why set when the codec cannot decode the format.
    bool Start(std::FILE* aStream, int64_t aDataStart, int64_t aDataSize, const TWaveFormat& aFormat,
               std::string& aWhy);
    const TWaveFormat& Format() const { return format; }

    // The next Count frames; frames past the data, or that the codec cannot decode, are silence.
    void NextFrames(TStereoSample* aFrames, int64_t aCount);
    // Makes Frame the next frame; a frame outside the decoded buffer is sought on the next read.
    void SeekRequest(int64_t aFrame);

    size_t IndexCount() const { return indexCount; }

private:
    struct TIndexEntry {
        int64_t Offset;   // in the data
        int64_t FirstFrame;
    };
    bool DecodeStep(bool aConvert, bool aIndex);
    void Seek(int64_t aFrame);
    void Restart(size_t aEntry);

    std::FILE* stream = nullptr;
    int64_t dataStart = 0, dataSize = 0;
    TWaveFormat format;
    std::unique_ptr<TAudioDecoder> decoder;
    int64_t sourceBufferSize = 0;
    std::vector<uint8_t> source;
    std::vector<int16_t> pcm;
    std::vector<TStereoSample> frames;
    int64_t readOffset = 0;
    int64_t nextFrame = 0;
    int64_t bufferFirstFrame = 0;
    int64_t readIndex = 0;
    int64_t bufferFrames = 0;
    std::vector<TIndexEntry> seekIndex;
    size_t indexCount = 0;
    size_t indexCursor = 0;
    int64_t pendingSeek = -1;
    bool startFlag = true;
};
