#pragma once
// Decodes compressed audio into stereo frames, step by step, and seeks by an index of (data
// position, first frame) pairs that grows as the data is read; a seek decodes three steps before
// the target first, so codecs with state settle. The data comes from a source: the data chunk of
// a RIFF WAVE file, or the chunks of an AVI file's sound.
#include "platform/AudioCodecs.h"
#include "dsp/StereoSample.h"

#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

class TMyACMLoad {
public:
    // Where the compressed data comes from, in pieces. Positions are the source's own and grow
    // along the data (byte offsets, stream samples).
    class TSource {
    public:
        virtual ~TSource() = default;
        // The piece at Position, or the first one after it, valid until the next call; Next is the
        // position to read on from. Empty at the end of the data or when it cannot be read.
        virtual std::span<const uint8_t> Read(int64_t aPosition, int64_t& aNext) = 0;
    };

    // Starts decoding the DataSize bytes at DataStart of Stream (borrowed; it must outlive the
    // decoder). False with Why set when the codec cannot decode the format.
    bool Start(std::FILE* aStream, int64_t aDataStart, int64_t aDataSize, const TWaveFormat& aFormat,
               std::string& aWhy);
    // Starts decoding the pieces of Source with Decoder.
    void Start(std::unique_ptr<TSource> aSource, std::unique_ptr<TAudioDecoder> aDecoder);
    const TWaveFormat& Format() const { return decoder->Format(); }

    // The next Count frames; frames past the data, or that the codec cannot decode, are silence.
    void NextFrames(TStereoSample* aFrames, int64_t aCount);
    // Makes Frame the next frame; a frame outside the decoded buffer is sought on the next read.
    void SeekRequest(int64_t aFrame);

    // For the data of a RIFF WAVE file, read in whole blocks from its start: decodes all of it
    // once and gives the numbers of the blocks the codec refuses (they read as silence).
    // Reading then starts again at frame 0.
    std::vector<int64_t> ScanRefusedBlocks();

private:
    struct TIndexEntry {
        int64_t Offset;   // in the source
        int64_t FirstFrame;
    };
    // Decodes the piece at the read position, adding to pcm, and moves past it; at the end of
    // the source, the codec's held frame once after each restart, then false.
    bool DecodePiece(bool& aDecoded);
    bool DecodeStep(bool aConvert, bool aIndex);
    void Seek(int64_t aFrame);
    // For a codec that decodes the same frames only from the start (see TAudioDecoder).
    void SeekFromStart(int64_t aFrame);
    void Restart(size_t aEntry);
    void RestartWarm(size_t aEntry);

    std::unique_ptr<TSource> source;
    std::unique_ptr<TAudioDecoder> decoder;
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
    bool flushed = false;   // the held frame was taken at the end since the last restart
};
