#include "audiofiles/MP3StreamDecoder.h"

#include <utility>

bool TMP3StreamDecoder::Open(std::string& aWhy)
{
    // Stereo until the first frame tells otherwise.
    decoder = TMP3Decoder::Open(2, aWhy);
    sync = 0;
    frame.clear();
    expected = 0;
    values.clear();
    frequency = 0;
    stereo = false;
    errorText.clear();
    return decoder != nullptr;
}

void TMP3StreamDecoder::Feed(std::span<const uint8_t> aBytes)
{
    for (const uint8_t byte : aBytes)
        if (decoder)
            ProcessByte(byte);
}

std::vector<int16_t> TMP3StreamDecoder::TakeValues() { return std::exchange(values, {}); }

void TMP3StreamDecoder::ProcessByte(uint8_t aByte)
{
    if (expected > 0) {
        frame.push_back(aByte);
        // A frame is decoded as soon as it is whole, so the last one of a stream comes out too.
        if (frame.size() == expected)
            DecodeCollected();
        return;
    }
    sync = (sync << 8) | aByte;
    // Twelve sync bits; the parser refuses a reserved layer or bit-rate index.
    TMP3FrameInfo info;
    if ((sync & 0xFFF00000u) != 0xFFF00000u || !mp3decInfo(sync, info) || size_t(info.Length) + 4 > MaxFrameBytes)
        return;
    frame = {uint8_t(sync >> 24), uint8_t(sync >> 16), uint8_t(sync >> 8), uint8_t(sync)};
    expected = size_t(info.Length) + 4;
    sync = 0;
    if (frequency == 0) {
        frequency = info.Frequency;
        stereo = info.Channels == 2;
        if (!stereo)
            Renew();
    }
}

void TMP3StreamDecoder::DecodeCollected()
{
    expected = 0;
    const int64_t bytes = decoder->Process(frame, pcm);
    if (bytes < 0) {
        // The instance is spoilt by a frame it rejects; the next frame starts a fresh one.
        Renew();
        return;
    }
    values.insert(values.end(), pcm.begin(), pcm.begin() + bytes / 2);
}

bool TMP3StreamDecoder::Renew()
{
    decoder = TMP3Decoder::Open(stereo ? 2 : 1, errorText);
    return decoder != nullptr;
}
