#pragma once
// The encoded side of the MP3 listening test: a ring of the MP3 bytes the encoder produced, a
// window over the last four bytes that spots frame headers as they arrive, and the frames taken
// out again, one at a time, for the decoder. No window and no device.
#include "platform/MP3Decoder.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

class TMP3TestStream {
public:
    static constexpr int64_t RingSize = 32768;

    enum class TTake {
        Frame,      // a whole frame, header included, is in the caller's buffer
        Rejected,   // no frame header begins here; one byte was passed over
        Short,      // a frame begins here, but not all of it has arrived yet
    };

    // Empties the ring and the header window.
    void Clear();
    // What the window recognised among the bytes of one Append.
    struct TAppended {
        int Headers = 0;       // -1: more bytes than the ring has room for; nothing appended
        TMP3FrameInfo First;   // of the first header recognised
        TMP3FrameInfo Last;    // of the last one
    };
    // Appends encoded bytes. Once a header is recognised, the window passes over the rest of its
    // frame, so that a sync pattern inside frame data is not counted as a frame.
    TAppended Append(std::span<const uint8_t> aBytes);
    // Bytes appended and not yet taken.
    int64_t Waiting() const { return written - read; }
    // Takes the frame that begins at the read position. A rejected header moves on by one byte
    // only, so that a frame header starting one to three bytes further is still found.
    TTake Take(std::vector<uint8_t>& aFrame);

private:
    uint8_t At(int64_t aOffset) const { return ring[size_t(aOffset % RingSize)]; }

    std::array<uint8_t, RingSize> ring{};
    int64_t written = 0;   // bytes since Clear; the ring index is this modulo its size
    int64_t read = 0;
    uint32_t window = 0;   // the last four bytes, the newest in the lowest byte
    int64_t skip = 0;      // bytes of the last recognised frame still to pass over
};
