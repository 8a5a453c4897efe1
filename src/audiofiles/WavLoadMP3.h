#pragma once
// Reads MPEG audio files (".mp3", and ".mp2"/".mp1" that no codec plug-in claims) with their
// ID3 tags, through the frame index and the decoder, keeping the last 8 decoded frames.
#include "audiofiles/MP3File.h"
#include "audiofiles/MP3ID3v1.h"
#include "audiofiles/MP3ID3v2.h"
#include "samplestore/WavLoad.h"

#include <array>
#include <cstdint>
#include <string>

class TWavLoadMP3 : public TWavLoad {
public:
    static constexpr int32_t FormatMP3 = 85;

    TWavLoadMP3();
    ~TWavLoadMP3() override { Close(); }

    // False, with ErrorText set, when the decoder library is missing or the file holds no MPEG
    // audio; the tags are read either way.
    bool Open(const std::string& aFileName) override;
    void Close() override;
    std::unique_ptr<TWavLoad> Clone() override;
    int64_t GetPosition() override { return position; }
    void SetPosition(int64_t aFrame) override;
    int64_t ReadSamples(TStereoSample* aBuffer, int64_t aCount) override;
    void ReadSample(TStereoSample& aFrame) override;

    int32_t Bitrate() const { return mp3.Info().Bitrate; }   // the first frame's kbit/s
    bool VBR() const { return mp3.VBR(); }
    int64_t Frame() const { return mp3.Position(); }
    int64_t NumFrames() const { return mp3.Count(); }
    TMP3ID3v1& ID3v1() { return id3v1; }
    TMP3ID3v2& ID3v2() { return id3v2; }

private:
    // Room for one decoded frame: 1,152 stereo frames.
    static constexpr size_t BlockValues = 2304;
    struct TBlock {
        int64_t Stamp = 0;
        int64_t First = -1, Last = -1;   // sample frames held; -1 when empty
        std::array<int16_t, BlockValues> Pcm{};
    };

    // The block holding the position, decoded when no block holds it; null when the decoder
    // gives nothing there.
    const TBlock* BlockAtPosition();
    void EmptyBlocks();

    TMP3File mp3;
    TMP3ID3v1 id3v1;
    TMP3ID3v2 id3v2;
    int64_t position = 0;
    std::array<TBlock, 8> blocks;
    int64_t useCounter = 0;
    size_t lastBlock = 0;
};
