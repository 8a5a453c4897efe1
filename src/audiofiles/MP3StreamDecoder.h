#pragma once
// Turns MP3 bytes that arrive in pieces of any size into 16-bit PCM: finds frame headers in the
// bytes, collects each frame whole and decodes it at once.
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
    void ProcessByte(uint8_t aByte);
    void DecodeCollected();
    // A fresh instance in the first frame's channels; false (ErrorText set) when none opens.
    bool Renew();

    std::unique_ptr<TMP3Decoder> decoder;
    uint32_t sync = 0;   // the four bytes seen last, the newest lowest
    std::vector<uint8_t> frame;
    size_t expected = 0;   // bytes of the frame being collected; 0 while none is
    std::vector<int16_t> values;
    std::array<int16_t, 10000> pcm{};
    int32_t frequency = 0;
    bool stereo = false;
    std::string errorText;
};
