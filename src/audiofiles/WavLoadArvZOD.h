#pragma once
// Reads ".arv" files whose payload is a run of ZOD frames. Frames differ in size, so the loader
// learns where each one begins as it reads or seeks forward, and keeps that index for the file's
// lifetime. A frame decodes correctly only after the one before it, so a jump first decodes the
// frame before the target once. Four decoded frames stay in a cache.
#include "audiofiles/WavLoadArv.h"
#include "audiofiles/zod/ZodFrameDecoder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TWavLoadArvZOD : public TWavLoadArv {
public:
    TWavLoadArvZOD();
    ~TWavLoadArvZOD() override { Close(); }

    // Also decodes the first frame, which gives Bitrate and VBR. False, with ErrorText, when the
    // header's fields do not fit ZOD or the first frame cannot be read or disagrees with them.
    bool Open(const std::string& aFileName) override;
    void Close() override;
    std::unique_ptr<TWavLoad> Clone() override { return CloneAs<TWavLoadArvZOD>(); }
    // Always delivers the frames up to NumSamples. A damaged frame reads as silence; where the run
    // of frames breaks off (a cut-off file, a frame head without the magic) the rest reads as
    // silence. ErrorText names each such fault, and every damaged frame read so far.
    int64_t ReadSamples(TStereoSample* aBuffer, int64_t aCount) override;

    // Of the frame decoded last (kbit/s, and whether its bit rate varies).
    int Bitrate() const { return frameDecoder.kbps(); }
    bool VBR() const { return frameDecoder.VBR(); }
    // The frame located last, when a read found no cache block holding its position.
    int64_t Frame() const { return frame; }
    // The header's count of frames.
    int64_t NumFrames() const { return Header().NumFrames; }
    // The decoder of the frames, whose spectrum callbacks see every step decoded.
    TZodFrameDecoder& FrameDecoder() { return frameDecoder; }

protected:
    bool AcceptFormat() override;
    // Frames differ in size: the walk through them finds where the payload ends.
    bool FitPayload(int64_t) override { return true; }

private:
    using TCache = TArvBlockCache<float, TZodFrameDecoder::MaxFrameValues>;

    // The block holding the position, decoded when no block holds it; null where the run of
    // frames has broken off.
    const TCache::TBlock* BlockAtPosition();
    // The frame of the position, with every frame before it indexed and the decoder ready for
    // it (a jump decodes the frame before into Block, which it leaves empty); -1 when the run of
    // frames breaks off before it.
    int64_t FindFrame(int64_t aPosition, TCache::TBlock& aBlock);
    // Reads the head of frame Index and leaves the file behind it, with its byte count in
    // BodyBytes; why it cannot, or empty.
    std::string ReadFrameHead(int64_t aIndex, int& aBodyBytes);
    // Decodes frame Index into Block; why it cannot be read, or empty. A frame that is damaged or
    // unlike the first one fills the block with silence.
    std::string DecodeFrameAt(int64_t aIndex, TCache::TBlock& aBlock);
    // Indexes the heads of the frames the header counts, up to the first that cannot be read;
    // the frames that begin in the file, with Broken saying why the next one cannot be read.
    int64_t WalkFrames(std::string& aBroken);
    // What is wrong with the open file: each fault once, every damaged frame by its number.
    void Note(const std::string& aWhy);
    void NoteFrame(std::vector<int64_t>& aFrames, int64_t aIndex);
    void Retell();
    // Marks the frames from Index on as unreadable and says why.
    void BreakOff(int64_t aIndex, const std::string& aWhy);

    TZodFrameDecoder frameDecoder;
    int64_t frame = 0;
    int64_t decodedLast = -1;
    // Where each frame begins, from the data start; frame i begins at sample frame i x
    // samplesPerFrame, as every frame holds as many as the first.
    std::vector<int64_t> offsets;
    int64_t brokenFrom = -1;   // the first frame that cannot be read; -1 while none is known
    int64_t samplesPerFrame = -1;
    std::vector<uint8_t> frameBytes;
    std::unique_ptr<TCache> cache;
    std::string openText;   // what the header's checks found
    std::vector<std::string> notes;
    std::vector<int64_t> damagedFrames, unlikeFrames;   // ascending
};
