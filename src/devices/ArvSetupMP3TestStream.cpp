/*
 * Buffers encoded MP3 bytes in a ring and hands them back frame by frame. Append and Take look for
 * headers independently: Append only reports what it saw, while Take decides where frames begin.
 * Both positions count up from Clear and are reduced to ring indexes on access.
 */
#include "devices/ArvSetupMP3TestStream.h"

void TMP3TestStream::Clear()
{
    written = 0;
    read = 0;
    window = 0;
    skip = 0;
}

TMP3TestStream::TAppended TMP3TestStream::Append(std::span<const uint8_t> aBytes)
{
    TAppended result;
    if (Waiting() + int64_t(aBytes.size()) > RingSize) {
        result.Headers = -1;
        return result;
    }
    for (const uint8_t b : aBytes) {
        ring[size_t(written % RingSize)] = b;
        ++written;
        window = (window << 8) | b;
        if (skip > 0) {
            --skip;
            continue;
        }
        TMP3FrameInfo info;
        if ((window & 0xFFF00000u) == 0xFFF00000u && mp3decInfo(window, info)) {
            if (result.Headers++ == 0)
                result.First = info;
            result.Last = info;
            // Length leaves out the four header bytes: with a Length of 413, 413 bytes are passed
            // over here and Take copies 417.
            skip = info.Length;
            window = 0;
        }
    }
    return result;
}

TMP3TestStream::TTake TMP3TestStream::Take(std::vector<uint8_t>& aFrame)
{
    if (Waiting() < 4)
        return TTake::Short;
    const uint32_t header =
        uint32_t(At(read)) << 24 | uint32_t(At(read + 1)) << 16 | uint32_t(At(read + 2)) << 8 | At(read + 3);
    TMP3FrameInfo info;
    if (!mp3decInfo(header, info)) {
        ++read;
        return TTake::Rejected;
    }
    const int64_t size = 4 + int64_t(info.Length);
    // The read position stays put, so the same frame is tried again after more bytes arrive.
    if (Waiting() < size)
        return TTake::Short;
    aFrame.resize(size_t(size));
    for (int64_t i = 0; i < size; ++i)
        aFrame[size_t(i)] = At(read + i);
    read += size;
    return TTake::Frame;
}
