#pragma once
// Finds and indexes the frames of an MP3 file: from where the audio begins, a first frame
// confirmed by two more, and one index entry per frame up to the end of the file.
#include "audiofiles/MP3FileCache.h"
#include "platform/MP3Decoder.h"

#include <cstdint>
#include <string>
#include <vector>

// Sync, a layer, and a bit-rate index that is not the forbidden one: a frame header, or a damaged
// one. The sync is 11 bits wide, so that MPEG-2.5 frames are found too.
inline bool MP3HeaderLike(uint32_t aHeader)
{
    return (aHeader & 0xFFE00000) == 0xFFE00000 && (aHeader & 0x00060000) != 0 && (aHeader & 0x0000F000) != 0xF000;
}

class TMP3FileFrame {
public:
    struct TEntry {
        int64_t Offset = 0;        // of the frame header in the file
        int64_t Size = 0;          // bytes up to the next frame header
        int64_t FirstSample = 0;   // samples per channel before the frame
    };

    // Searches from AudioStart, the byte behind an ID3v2 tag at the file start (the caller has
    // read the tag already). False, with Why set, when the file cannot be read or holds no three
    // consecutive frames.
    bool Open(const std::string& aFileName, int64_t aAudioStart, std::string& aWhy);
    void Close();
    bool IsOpen() const { return !index.empty(); }

    // Copies the frame at the position (at most Max bytes; less where the file ends inside it)
    // and advances the position; 0 at the end.
    int64_t ReadFrame(uint8_t* aBuffer, int64_t aMax);
    // The frame holding Sample becomes the position; Offset is Sample's place in it.
    int64_t FrameOfSample(int64_t aSample, int64_t& aOffset);
    int64_t Position() const { return position; }
    void SetPosition(int64_t aFrame) { position = std::clamp<int64_t>(aFrame, 0, std::max<int64_t>(Count() - 1, 0)); }
    bool Eof() const { return position >= Count(); }

    int64_t Count() const { return int64_t(index.size()) - 1; }   // the closing entry is no frame
    // Samples per channel of the frame, and of the whole file.
    int64_t FrameSamples(int64_t aFrame) const
    {
        return index[size_t(aFrame + 1)].FirstSample - index[size_t(aFrame)].FirstSample;
    }
    int64_t TotalSamples() const { return index.back().FirstSample; }
    const TEntry& Entry(int64_t aFrame) const { return index[size_t(aFrame)]; }
    // Some frame's bit rate differs from the first frame's.
    bool VBR() const { return vbr; }
    const TMP3FrameInfo& FirstInfo() const { return firstInfo; }
    // The first damage the index found (a hole between frames, bytes cut out of a frame, a last
    // frame cut off), which reads as silence; empty for an intact file.
    const std::string& Damage() const { return damage; }

private:
    // The next header from the position whose start is at most Limit, with the position behind
    // it; 0 when there is none.
    uint32_t NextHeader(int64_t aLimit);
    // The first header from Start (of a frame of Frequency, any when 0) whose frame is followed
    // by Followers (at most 2) more of the same rate and length, each where the one before it
    // ends, give or take a few bytes; its info goes to Info. -1 when there is none.
    int64_t FindRun(int64_t aStart, int aFollowers, int32_t aFrequency, TMP3FrameInfo& aInfo);
    // The header behind the frame at At that Info describes, of the same rate and length, at most
    // a few bytes from where the frame ends; its offset and info (Next), or -1.
    int64_t Follower(int64_t aAt, const TMP3FrameInfo& aInfo, TMP3FrameInfo& aNext);
    int64_t BuildIndex(int64_t aFirst, int64_t aEstimate);

    TMP3FileCache cache;
    int64_t firstFrame = -1;
    TMP3FrameInfo firstInfo;
    bool vbr = false;
    int64_t position = 0;
    std::vector<TEntry> index;   // one entry per frame, then (file size, total samples)
    std::string damage;
};
