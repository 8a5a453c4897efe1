#pragma once
// Turns MP3 bytes that arrive in pieces of any size into 16-bit PCM: skips a leading ID3v2 tag,
// finds the run of frames (a header counts only when the next one follows where it says),
// collects each frame whole and decodes it at once.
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
    // The values decoded since the last call, interleaved in the first frame's channels.
    std::vector<int16_t> TakeValues();

    // The first frame's rate (0 until a frame header was seen) and channels.
    int32_t Frequency() const { return frequency; }
    bool Stereo() const { return stereo; }
    const std::string& ErrorText() const { return errorText; }

private:
    // Decodes the whole frames at the front of the pending bytes and drops what is no frame.
    void TakeFrames();
    void Decode(std::span<const uint8_t> aFrame);
    // A fresh instance in the first frame's channels; false (ErrorText set) when none opens.
    bool Renew();

    std::unique_ptr<TMP3Decoder> decoder;
    std::vector<uint8_t> pending;   // bytes that no frame took yet
    bool tagPossible = true;        // the stream's first bytes may still begin an ID3v2 tag
    size_t tagLeft = 0;             // bytes of the leading tag still to skip
    bool locked = false;            // the pending bytes begin where the last frame ended
    std::vector<int16_t> values;
    std::array<int16_t, 10000> pcm{};
    int32_t frequency = 0;
    bool stereo = false;
    std::string errorText;
};
