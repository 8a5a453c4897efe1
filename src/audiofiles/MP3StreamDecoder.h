#pragma once
// Turns MP3 bytes that arrive in pieces of any size into 16-bit PCM: skips a leading ID3v2 tag,
// finds the run of frames (a header counts only when the next one follows where it says),
// collects each frame whole and decodes it once the bytes behind it show where it ends.
#include "platform/MP3Decoder.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class TMP3StreamDecoder {
public:
    // The largest frame collected.
    static constexpr size_t MaxFrameBytes = 10000;

    // Opens a decoder instance; false, with Why set, when the decoder library is missing.
    bool Open(std::string& aWhy);

    // Decodes every frame the bytes complete. Bytes fed after a decoder instance could not be
    // renewed are ignored (ErrorText says why).
    void Feed(std::span<const uint8_t> aBytes);
    // The stream is whole: decodes the last frame, and notes one that the end cut off (that one
    // gives no values).
    void Finish();
    // The values decoded since the last call, interleaved in the first frame's channels.
    std::vector<int16_t> TakeValues();

    // The first frame's rate (0 until a frame header was seen) and channels.
    int32_t Frequency() const { return frequency; }
    bool Stereo() const { return stereo; }
    const std::string& ErrorText() const { return errorText; }
    // Where the run of frames broke first and what was lost there, as the file loader names a
    // hole, and how many more places broke; empty while the stream is intact.
    std::string Damage() const;

private:
    enum class TRun { No, Yes, Unknown };

    // Decodes the whole frames at the front of the pending bytes and drops what is no frame; at
    // the End no more bytes will come to tell a frame's end.
    void TakeFrames(bool aEnd);
    // A header at the pending byte At: of the run's rate inside a run, of any rate between runs.
    bool HeaderOfRun(size_t aAt, TMP3FrameInfo& aInfo) const;
    // Whether a run of frames starts at the pending byte At: a header whose frame is followed by
    // the next header of the same kind; Unknown while the bytes to tell are still to come.
    TRun RunAt(size_t aAt, bool aEnd) const;
    // The bytes of the frame at the pending byte At whose header gives Length: fewer where bytes
    // were cut out of it; 0 while the bytes to tell are still to come.
    size_t FrameBytes(size_t aAt, size_t aLength, bool aEnd) const;
    // Notes a frame at the pending byte At that holds fewer bytes than the Length its header gives.
    void NoteCut(size_t aAt, size_t aLength, size_t aFrameBytes);
    // Gives Samples frames of the frame's values, filled up with silence; false for a frame the
    // decoder rejects, which is silence.
    bool Decode(std::span<const uint8_t> aFrame, int32_t aSamples);
    // A fresh instance in the first frame's channels; false (ErrorText set) when none opens.
    bool Renew();
    // The byte of the stream at which the pending byte At lies.
    int64_t StreamByte(size_t aAt) const { return fed - int64_t(pending.size()) + int64_t(aAt); }
    void NoteDamage(std::string aWhat);

    std::unique_ptr<TMP3Decoder> decoder;
    std::vector<uint8_t> pending;   // bytes that no frame took yet
    bool tagPossible = true;        // the stream's first bytes may still begin an ID3v2 tag
    size_t tagLeft = 0;             // bytes of the leading tag still to skip
    bool locked = false;            // the pending bytes begin where the last frame ended
    int64_t fed = 0;                // bytes of the stream fed so far, a leading tag included
    int64_t decodedFrames = 0;      // frames handed out so far
    int64_t lostAt = -1;            // the byte where the run of frames broke; -1 while in a run
    int64_t lostFrame = 0;          // the frame at that place
    std::string firstDamage;
    int64_t damagedPlaces = 0;
    std::vector<int16_t> values;
    std::array<int16_t, 10000> pcm{};
    TMP3FrameInfo firstInfo;    // of the stream's first frame
    int32_t runFrequency = 0;   // of the run of frames the stream is in, or was in last
    int32_t frequency = 0;
    bool stereo = false;
    std::string errorText;
};
