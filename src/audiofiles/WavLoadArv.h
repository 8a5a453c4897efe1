#pragma once
// Reads the program's own ".arv" container: an optional ID3v2 tag padded to 512 bytes, the fixed
// 128-byte header, the payload, an optional ID3v1 tag. TWavLoadArv checks the header against the
// file; the payload kinds derive from it. TWavLoadArvPcm reads interleaved PCM payloads.
#include "audiofiles/MP3ID3v1.h"
#include "audiofiles/MP3ID3v2.h"
#include "samplestore/WavLoad.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

// The 128-byte header; all numbers little-endian.
struct TWavArvHeader {
    static constexpr size_t Size = 128;
    static constexpr uint32_t SaverVersion = 0x01000000;

    uint16_t FormatType = 0;   // 1 PCM, 2 ADPCM, 3 ZOD
    uint16_t Channels = 0;
    uint16_t Frequency = 0;
    uint16_t BitsPerSample = 0;
    uint16_t BlockAlign = 0;
    uint16_t SamplesPerBlock = 0;
    int32_t NumSamples = 0;   // 0 until the saver closes the file
    int32_t NumFrames = 0;    // ZOD frames; 0 for the other payloads
    uint32_t Version = 0;     // 0 until the saver closes the file

    std::array<uint8_t, Size> ToBytes() const;
    // False when the bytes do not begin with the magic.
    bool FromBytes(const std::array<uint8_t, Size>& aBytes);
};

// Payload formats of the container.
inline constexpr int32_t ArvFormatPcm = 1;
inline constexpr int32_t ArvFormatAdpcm = 2;
inline constexpr int32_t ArvFormatZod = 3;

// A few blocks of payload, each covering the positions First..Last, refilled least recently
// used first, so that sequential reading fills each block once and short jumps back hit.
template <typename T, size_t Values>
class TArvBlockCache {
public:
    struct TBlock {
        uint32_t Stamp = 0;
        int64_t First = -1, Last = -1;   // -1 when empty
        std::array<T, Values> Data{};
    };

    void Clear()
    {
        for (TBlock& b : blocks) {
            b.Stamp = 0;
            b.First = b.Last = -1;
        }
        counter = 0;
        last = 0;
    }
    // The block holding Pos, stamped; null when none does.
    TBlock* Find(int64_t aPos)
    {
        auto holds = [aPos](const TBlock& b) { return b.First >= 0 && aPos >= b.First && aPos <= b.Last; };
        if (!holds(blocks[last])) {
            size_t i = 0;
            while (i < blocks.size() && !holds(blocks[i]))
                ++i;
            if (i == blocks.size())
                return nullptr;
            last = i;
        }
        blocks[last].Stamp = ++counter;
        return &blocks[last];
    }
    // The least recently used block, emptied and stamped, for the caller to refill.
    TBlock& Victim()
    {
        last = 0;
        for (size_t i = 1; i < blocks.size(); ++i)
            if (blocks[i].Stamp < blocks[last].Stamp)
                last = i;
        TBlock& b = blocks[last];
        b.First = b.Last = -1;
        b.Stamp = ++counter;
        return b;
    }

private:
    std::array<TBlock, 4> blocks;
    uint32_t counter = 0;
    size_t last = 0;
};

class TWavLoadArv : public TWavLoad {
public:
    // Reads the tags and the header and checks every field against the file before anything uses
    // it. False, with ErrorText, for a file that is not of this kind or cannot be read; a file whose
    // payload is cut off opens with the frames it holds, and ErrorText says so.
    bool Open(const std::string& aFileName) override;
    void Close() override;
    int64_t GetPosition() override { return position; }
    // Beyond the end the loader reads nothing; before the start it stands at 0.
    void SetPosition(int64_t aFrame) override { position = std::max<int64_t>(aFrame, 0); }
    // The next frame; an unreadable one, or one past the end, reads as silence.
    void ReadSample(TStereoSample& aFrame) override;

    uint32_t Version() const { return header.Version; }
    const TWavArvHeader& Header() const { return header; }
    TMP3ID3v1& ID3v1() { return id3v1; }
    TMP3ID3v2& ID3v2() { return id3v2; }
    // When the last file was refused only because its payload is of another format (WrongKind),
    // the format it holds.
    int32_t HeaderFormat() const { return headerFormat; }

protected:
    // The payload's own checks of the format fields, already copied into the base.
    virtual bool AcceptFormat() = 0;
    // Checks the header's frame count against the Available payload bytes (up to the ID3v1 tag or
    // the file end). This form is for payloads of fixed blocks, BlockAlign bytes for each
    // SamplesPerBlock frames: a cut-off payload opens with the whole blocks it holds.
    virtual bool FitPayload(int64_t aAvailable);
    // Notes a fault of an open file (the first one stays).
    void Complain(const std::string& aWhy);

    int64_t position = 0;   // in frames

private:
    bool ReadHead();

    TWavArvHeader header;
    TMP3ID3v1 id3v1;
    TMP3ID3v2 id3v2;
    int32_t headerFormat = 0;
};

class TWavLoadArvPcm : public TWavLoadArv {
public:
    static constexpr int64_t CacheBlockBytes = 16384;

    ~TWavLoadArvPcm() override { Close(); }

    bool Open(const std::string& aFileName) override;
    std::unique_ptr<TWavLoad> Clone() override { return CloneAs<TWavLoadArvPcm>(); }
    int64_t ReadSamples(TStereoSample* aBuffer, int64_t aCount) override;

protected:
    bool AcceptFormat() override;

private:
    using TCache = TArvBlockCache<uint8_t, size_t(CacheBlockBytes)>;

    // The block holding the byte at the position, read when no block holds it; null when the
    // file gives nothing there.
    const TCache::TBlock* BlockAtPosition();

    TCache cache;
};
