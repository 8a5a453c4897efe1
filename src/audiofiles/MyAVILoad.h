#pragma once
// Reads the sound of an AVI file as stereo frames: PCM straight from the file's chunks, other
// formats through their codec with the block index and warm-up of the compressed-audio reader.
#include "audiofiles/MyACMLoad.h"
#include "platform/AviFile.h"

#include <memory>
#include <string>
#include <vector>

class TMyAVILoad {
public:
    // False with Why set when the file is no AVI file, holds no sound, or no codec reads its sound.
    bool Open(const std::string& aFileName, std::string& aWhy);

    // The sound's format as the file gives it.
    const TWaveFormat& StreamFormat() const { return avi->Format(); }
    // The sound is decoded by a codec (not PCM).
    bool Compressed() const { return acm != nullptr; }
    // What the reader delivers: 16-bit for decoded sound, the stream's own width for PCM.
    int BitsPerSample() const;
    int BlockAlign() const;
    int64_t NumSamples() const { return numSamples; }
    // Why the file read in part (it is cut off), what its header lacked or miscounted, or why its
    // index was not followed; empty for a whole file.
    const std::string& Damage() const { return damage; }

    // The next Count frames; frames the file cannot give are silence.
    void NextFrames(TStereoSample* aFrames, int64_t aCount);
    // Makes Frame the next frame; a frame outside the current block is sought on the next read.
    void SeekRequest(int64_t aFrame);

private:
    void NoteDamage(const std::string& aWhy);
    int64_t FrameOf(int64_t aStreamSample) const;
    // Where the sound's last chunk ends, in stream samples, read from the chunks themselves;
    // leaves the file at its first chunk.
    int64_t HeldStreamSamples();
    // The frames the codec makes of all the sound's chunks; leaves the file at its first chunk.
    int64_t DecodedFrames(TAudioDecoder& aDecoder);
    // The whole PCM frames a chunk holds.
    int64_t ChunkFrames(const TAviChunk& aChunk) const;
    // Converts a PCM chunk that starts at frame First into the current block, to be read from ReadIndex.
    void TakePcmChunk(const TAviChunk& aChunk, int64_t aFirst, int64_t aReadIndex);
    void NextPcmBlock();
    void SeekPcm(int64_t aFrame);
    void Silence();

    std::unique_ptr<TAviFile> avi;
    std::unique_ptr<TMyACMLoad> acm;   // compressed sound; reads through avi
    int64_t numSamples = 0;
    // The time of a stream sample, Scale / Rate seconds: the header's, or what the data says.
    int64_t scale = 0, rate = 0;
    std::string damage;
    // PCM: the current block of frames.
    std::vector<TStereoSample> block;
    int64_t blockFirst = 0;
    int64_t readIndex = 0;
    int64_t pendingSeek = -1;
};
