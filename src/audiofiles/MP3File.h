#pragma once
// Decodes an indexed MP3 file frame by frame: after a jump a fresh decoder instance fills its bit
// reservoir from the frames before the wanted one (at least three), and a frame the decoder
// rejects becomes one frame of silence and a fresh instance.
#include "audiofiles/MP3FileFrame.h"
#include "platform/MP3Decoder.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

class TMP3File {
public:
    // Bytes of the largest frame read from the file.
    static constexpr int64_t MaxFrameBytes = 4096;

    // Searches for audio from AudioStart (behind an ID3v2 tag). False, with Why set, when the
    // decoder library is missing or the file holds no MPEG audio.
    bool Open(const std::string& aFileName, int64_t aAudioStart, std::string& aWhy);
    void Close();
    bool IsOpen() const { return scanner.IsOpen(); }

    int64_t Position() const { return scanner.Position(); }
    void SetPosition(int64_t aFrame);
    int64_t Count() const { return scanner.Count(); }
    bool VBR() const { return scanner.VBR(); }
    const TMP3FrameInfo& Info() const { return scanner.FirstInfo(); }
    const TMP3FileFrame& Scanner() const { return scanner; }
    // Why decoding stopped: no new decoder instance could be opened after a rejected frame.
    const std::string& ErrorText() const { return errorText; }

    // Decodes the frame at the position into Buffer (interleaved 16-bit PCM in the first
    // frame's channels) and advances; returns the bytes written: the frame's whole length, also
    // when the decoder gave less or rejected the frame (silence then). 0 at the end, -1 when no
    // decoder is open.
    int64_t DecodeNextFrame(std::span<int16_t> aBuffer);
    int64_t FrameOfSample(int64_t aSample, int64_t& aOffset);

private:
    // Where the decode must begin for the wanted frame to come out as in a straight decode: its
    // predecessor decodes fully too, so the frames before that one hold all the bytes it may
    // draw on; at least three frames back.
    int64_t PreRollStart(int64_t aWanted) const;
    // A fresh decoder instance; false (ErrorText says why) when none opens.
    bool Renew();
    // Decodes the frame at the position and advances; the bytes written, 0 at the end.
    int64_t DecodeFrame(std::span<int16_t> aBuffer);

    std::unique_ptr<TMP3Decoder> decoder;
    TMP3FileFrame scanner;
    bool positionSet = false;
    int64_t lastDecoded = -1;   // -1: none since the open, a failed read or a new instance
    std::array<uint8_t, MaxFrameBytes> frame{};
    std::string errorText;
};
