#include "audiofiles/MP3File.h"

#include <algorithm>

bool TMP3File::Open(const std::string& aFileName, int64_t aAudioStart, std::string& aWhy)
{
    Close();
    if (!scanner.Open(aFileName, aAudioStart, aWhy))
        return false;
    decoder = TMP3Decoder::Open(scanner.FirstInfo().Channels, aWhy);
    if (!decoder) {
        aWhy = aFileName + ": " + aWhy;
        scanner.Close();
        return false;
    }
    return true;
}

void TMP3File::Close()
{
    decoder.reset();
    scanner.Close();
    positionSet = false;
    lastDecoded = -1;
    errorText.clear();
}

void TMP3File::SetPosition(int64_t aFrame)
{
    scanner.SetPosition(aFrame);
    positionSet = true;
}

int64_t TMP3File::FrameOfSample(int64_t aSample, int64_t& aOffset)
{
    const int64_t before = scanner.Position();
    const int64_t frameIndex = scanner.FrameOfSample(aSample, aOffset);
    positionSet = positionSet || frameIndex != before;
    return frameIndex;
}

bool TMP3File::Renew()
{
    lastDecoded = -1;
    decoder = TMP3Decoder::Open(Info().Channels, errorText);
    return decoder != nullptr;
}

int64_t TMP3File::DecodeFrame(std::span<int16_t> aBuffer)
{
    const int64_t index = scanner.Position();
    const int64_t bytes = scanner.ReadFrame(frame.data(), int64_t(frame.size()));
    if (bytes <= 0) {
        lastDecoded = -1;
        return 0;
    }
    const int64_t frameBytes =
        std::min<int64_t>(scanner.FrameSamples(index) * Info().Channels * 2, int64_t(aBuffer.size_bytes()));
    const int64_t got = decoder->Process(std::span(frame.data(), size_t(bytes)), aBuffer);
    if (got < 0) {
        // A rejected frame plays as silence; its garbage must not reach the frames behind it.
        Renew();
        std::fill_n(aBuffer.begin(), frameBytes / 2, int16_t(0));
        return frameBytes;
    }
    // A frame that decodes shorter than the index counts it (cut off by the file end) is filled
    // with silence: the length of the file stays what the index says.
    std::fill(aBuffer.begin() + std::min(got, frameBytes) / 2, aBuffer.begin() + frameBytes / 2, int16_t(0));
    lastDecoded = index;
    return frameBytes;
}

int64_t TMP3File::PreRollStart(int64_t aWanted) const
{
    // Layer III frames draw on up to this many bytes of the frames before them (the bit reservoir).
    const int64_t reservoir = Info().Layer != 3 ? 0 : Info().Version == 10 ? 511 : 255;
    // Header, check word and side information hold no reservoir bytes.
    constexpr int64_t Overhead = 38;
    int64_t start = aWanted - 1, bytes = 0;
    while (start > 0 && bytes < reservoir) {
        --start;
        bytes += std::max<int64_t>(scanner.Entry(start).Size - Overhead, 0);
    }
    // The decoder takes the reservoir from the second frame it is fed on: one frame more.
    return std::max<int64_t>(0, std::min(start - 1, aWanted - 3));
}

int64_t TMP3File::DecodeNextFrame(std::span<int16_t> aBuffer)
{
    if (!decoder || !scanner.IsOpen())
        return -1;
    if (positionSet) {
        positionSet = false;
        const int64_t wanted = scanner.Position();
        if (wanted != lastDecoded + 1) {
            // A jump: a fresh instance, so that nothing of the frames decoded before leaks in.
            if (!Renew())
                return -1;
            // A fresh instance starts clean, as at the file's start: decoding the first frame
            // twice to prime it would only smear that frame into itself.
            scanner.SetPosition(PreRollStart(wanted));
            while (scanner.Position() < wanted && decoder)
                DecodeFrame(aBuffer);
        }
    }
    if (!decoder)
        return -1;
    return DecodeFrame(aBuffer);
}
