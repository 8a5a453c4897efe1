#pragma once
// Compressed WAVE audio: the codecs the program reads and writes, known by their WAVE format
// tag, with their formats; decoding codec blocks into 16-bit PCM and encoding 16-bit PCM into
// codec blocks. Every object belongs to one thread at a time. The codec library prints nothing:
// what it says about a refusal goes into the reason (Why) of the call.
#include "platform/WaveFormatTags.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct TWaveFormat;
// The sub-format tag of a WAVE_FORMAT_EXTENSIBLE record (1 PCM, 3 IEEE float, ...); 0 for any
// other record.
uint16_t ExtensibleSubFormat(const TWaveFormat& aFormat);

// A WAVE format record: the fields of its 18-byte header and the codec's extra bytes.
struct TWaveFormat {
    static constexpr size_t HeaderBytes = 18;
    static constexpr size_t MaxExtraBytes = 512;

    uint16_t FormatTag = 0;
    uint16_t Channels = 0;
    uint32_t SamplesPerSec = 0;
    uint32_t AvgBytesPerSec = 0;
    uint16_t BlockAlign = 0;
    uint16_t BitsPerSample = 0;
    std::vector<uint8_t> Extra;   // at most MaxExtraBytes

    // The record as a file stores it: the 18-byte header (extra size included), then Extra.
    std::vector<uint8_t> Bytes() const;
    // Reads a stored record; false when it is shorter than its header says or too large.
    static bool FromBytes(std::span<const uint8_t> aData, TWaveFormat& aFormat);
    // The codec's frames per block: 1 for sample-wise codecs, else from the extra bytes or the
    // codec's fixed layout; 0 when unknown.
    int FramesPerBlock() const;

    bool operator==(const TWaveFormat&) const = default;
};

// One format a codec writes, with the name the save dialog lists it under.
struct TAudioCodecFormat {
    TWaveFormat Format;
    std::string Name;   // for example "8,000 Hz, 4 Bit, Mono, 4 kB/s"
};

// One codec: its tag, names and the formats its encoder writes (in rate, then channel order).
struct TAudioCodecInfo {
    uint16_t FormatTag = 0;
    std::string Name;      // the codec's long name
    std::string Details;   // a line about the implementation
    bool CanDecode = false;
    bool CanEncode = false;
    std::vector<TAudioCodecFormat> Formats;
};

// Every codec this program can use for compressed WAVE data, in tag order. Formats are listed
// only for codecs that can encode.
std::vector<TAudioCodecInfo> ListAudioCodecs();
// The codec of a tag, also one that is only read (as the sound of AVI files); false when none is
// known.
bool FindAudioCodec(uint16_t aFormatTag, TAudioCodecInfo& aInfo);
// The name a format is listed under, for example "8,000 Hz, 4 Bit, Mono, 4 kB/s".
std::string AudioFormatName(const TWaveFormat& aFormat);

// Decodes the blocks of a compressed WAVE file into interleaved 16-bit PCM of the file's
// channel count and rate.
class TAudioDecoder {
public:
    // Null with Why set when the format is not decodable or its fields do not fit the codec.
    static std::unique_ptr<TAudioDecoder> Open(const TWaveFormat& aSource, std::string& aWhy);
    // As Open, for the sound of a container: also every other codec the library reads under the
    // tag (MPEG audio, float, ...), with frames found wherever the container cut the data.
    static std::unique_ptr<TAudioDecoder> OpenAnyCodec(const TWaveFormat& aSource, std::string& aWhy);
    ~TAudioDecoder();
    TAudioDecoder(const TAudioDecoder&) = delete;
    TAudioDecoder& operator=(const TAudioDecoder&) = delete;

    const TWaveFormat& Format() const;
    // Why the sound cannot be decoded, seen in its first packet before any decoding: raw AAC
    // frames need the decoder setup of the format's extra bytes unless they carry ADTS headers.
    // Empty when nothing speaks against it.
    std::string CheckFirstPacket(std::span<const uint8_t> aPacket) const;
    // Bytes of compressed input that decode to at least OutputBytes of PCM, in whole blocks.
    int64_t InputBytesFor(int64_t aOutputBytes) const;
    // The codec's frames come as the container's packets, which carry no sync of their own (raw
    // AAC set up by the format's extra bytes, FLAC): each Decode must be handed one whole packet.
    bool WholePackets() const;
    // Decodes whole blocks (a short last block where the codec allows one), or one whole packet,
    // and appends the samples to Pcm. False when the codec refused the data; what was decoded
    // stays appended. A block of a codec of fixed blocks that the codec refuses is appended as
    // a block of silence, so the blocks behind it keep their place; RefusedBlocks then counts it.
    bool Decode(std::span<const uint8_t> aData, std::vector<int16_t>& aPcm);
    // The blocks of the last Decode that read as silence, by their number in its data.
    const std::vector<size_t>& RefusedBlocks() const;
    // At the end of the data: decodes the frame the frame finder still holds (it waits for the
    // next frame's start to end one) and appends its samples. False when it held none.
    bool Flush(std::vector<int16_t>& aPcm);
    // Forgets the codec's state, as for a new stream.
    void Reset();
    // The codec draws on a random sequence that runs on from the first frame (AAC's noise
    // substitution, AC-3's dither): decoding that starts anywhere else gives other samples, so
    // only a decode from the start gives the frames a whole reading gives.
    bool ExactOnlyFromStart() const;

private:
    struct THandle;
    explicit TAudioDecoder(std::unique_ptr<THandle> aHandle);
    static std::unique_ptr<TAudioDecoder> OpenCodec(const TWaveFormat& aSource, std::string& aWhy);
    std::unique_ptr<THandle> h;
};

// Encodes interleaved 16-bit PCM into the blocks of a compressed WAVE format.
class TAudioEncoder {
public:
    // Opens the codec of Target's tag at Target's rate and channel count; null with Why set when
    // the codec cannot write that.
    static std::unique_ptr<TAudioEncoder> Open(const TWaveFormat& aTarget, std::string& aWhy);
    ~TAudioEncoder();
    TAudioEncoder(const TAudioEncoder&) = delete;
    TAudioEncoder& operator=(const TAudioEncoder&) = delete;

    // The record the file must carry for what this encoder writes.
    const TWaveFormat& Format() const;
    // Input frames of one EncodeBlock call.
    int FramesPerBlock() const;
    // Encodes exactly FramesPerBlock frames and appends the block's bytes to Out.
    bool EncodeBlock(std::span<const int16_t> aPcm, std::vector<uint8_t>& aOut);

private:
    struct THandle;
    explicit TAudioEncoder(std::unique_ptr<THandle> aHandle);
    std::unique_ptr<THandle> h;
};
