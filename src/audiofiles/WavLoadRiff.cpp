/*
 * Walks the chunks of a RIFF WAVE file and turns its format record and data chunk into the
 * loader's format fields, length and valid-bits mask. Open clears the old state and hands over to
 * Parse, which collects chunks until it has both "fmt " and "data", then checks the record and
 * derives the fields from it. Later lengths rest on the bytes the file holds, not on the size the
 * data chunk claims. Damage that still lets the file open is added to the error text at the very
 * end.
 */
#include "audiofiles/WavLoadRiff.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace {

constexpr size_t StreamBufferBytes = 64 * 1024;

// Put together byte by byte, so neither the machine's byte order nor alignment matters: 44 AC 00
// 00 gives 44,100.
uint32_t RiffLe32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t RiffLe16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}   // namespace

void TWavLoadRiff::Close()
{
    TWavLoad::Close();
    validBitsMask = 0;
}

uint16_t TWavLoadRiff::SubFormat() const { return ExtensibleSubFormat(waveFormat); }

void TWavLoadRiff::NoteDamage(const std::string& aWhy)
{
    SetErrorText(ErrorText().empty() ? FileName() + ": " + aWhy : ErrorText() + "; " + aWhy);
}

bool TWavLoadRiff::Open(const std::string& aFileName)
{
    Close();
    ClearError();
    return Parse(aFileName);
}

bool TWavLoadRiff::Parse(const std::string& aFileName)
{
    FFileName = aFileName;
    FStream.reset(std::fopen(aFileName.c_str(), "rb"));
    if (!FStream)
        return Fail("cannot be opened");
    // The read blocks are refilled 16 KB at a time, mostly in order: one system call then
    // serves four of them.
    SetStreamBuffer(StreamBufferBytes);
    struct stat info {};
    if (::fstat(fileno(FStream.get()), &info) != 0)
        return Fail("cannot be read");
    const int64_t fileSize = info.st_size;
    std::FILE* f = FStream.get();
    // Succeeds only when all n bytes arrive, so callers never see a half-filled buffer as good.
    auto readAt = [f](int64_t aOffset, void* aBuffer, size_t n) {
        return ::fseeko(f, aOffset, SEEK_SET) == 0 && std::fread(aBuffer, 1, n, f) == n;
    };

    uint8_t riff[12];
    if (!readAt(0, riff, sizeof riff))
        return Fail("is not a RIFF WAVE file");
    // Tested before the general check, which would otherwise reject these files with a less
    // telling message.
    if (std::memcmp(riff, "RF64", 4) == 0 && std::memcmp(riff + 8, "WAVE", 4) == 0)
        return Fail("is an RF64 WAVE file (the form for files over 4 GB); RF64 files are not supported");
    if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return Fail("is not a RIFF WAVE file");

    // Close leaves these fields alone, so a file without a "fact" chunk would otherwise inherit
    // the count of the one before.
    formatRecord.fill(0);
    hasFact = false;
    factCount = 0;
    bool haveFormat = false, haveData = false;
    std::string cutData;
    int64_t dataStart = 0;
    dataSize = 0;
    int64_t offset = 12;
    // The two chunks may come in either order. The walk stops at the later one, so a "fact" chunk
    // behind both is not seen.
    while (!(haveFormat && haveData)) {
        uint8_t chunk[8];
        if (offset + 8 > fileSize || !readAt(offset, chunk, sizeof chunk))
            return Fail(haveFormat ? "has no audio data (\"data\" chunk)" : "has no format record (\"fmt \" chunk)");
        // Held in 64 bits, so adding a size near 4 GB to the offset cannot wrap.
        const int64_t size = RiffLe32(chunk + 4);
        const int64_t body = offset + 8;
        const int64_t present = std::min(size, fileSize - body);   // a cut-off file holds less
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (present < 16 || present < size)
                return Fail("has a truncated format record");
            std::array<uint8_t, FormatRecordSize> record{};
            // A 16-byte record has no extra size field; the zero-filled bytes 16 and 17 then stand
            // for none.
            const size_t head = size_t(std::min<int64_t>(size, 18));
            if (!readAt(body, record.data(), head))
                return Fail("has an unreadable format record");
            const uint16_t tag = RiffLe16(record.data());
            // Integer and float records need no extra bytes, so whatever their size field says is
            // taken as 0.
            const size_t extra =
                size >= 18 && tag != WaveFormatPcm && tag != WaveFormatIeeeFloat ? RiffLe16(record.data() + 16) : 0;
            // 18 + 512 is exactly FormatRecordSize, so this limit keeps the read below inside the
            // record.
            if (extra > TWaveFormat::MaxExtraBytes)
                return Fail("has a format record with more than 512 extra bytes");
            // A chunk of 20 bytes that claims 22 extra bytes would need 40; reading on would take
            // in bytes of the next chunk.
            if (int64_t(18 + extra) > size && extra > 0)
                return Fail("has a format record shorter than its extra size says");
            if (extra > 0 && !readAt(body + 18, record.data() + 18, extra))
                return Fail("has an unreadable format record");
            // Writes back the size really used, so the raw record agrees with the parsed one where
            // the field was ignored.
            record[16] = uint8_t(extra);
            record[17] = uint8_t(extra >> 8);
            formatRecord = record;
            TWaveFormat::FromBytes(std::span(record).first(18 + extra), waveFormat);
            haveFormat = true;
        } else if (std::memcmp(chunk, "fact", 4) == 0 && present >= 4) {
            uint8_t count[4];
            if (!readAt(body, count, sizeof count))
                return Fail("has an unreadable \"fact\" chunk");
            hasFact = true;
            factCount = RiffLe32(count);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            dataStart = body;
            // From here on only the bytes present count: a chunk of 1,000 bytes with 500 left in
            // the file gives 500.
            dataSize = present;
            haveData = true;
            if (present < size)
                cutData = "its audio data (\"data\" chunk) counts " + std::to_string(size) +
                          " bytes, but the file ends after " + std::to_string(present) + " of them";
        }
        // Leaves before the end-of-file check below, which would refuse a file cut off inside its
        // audio data.
        if (haveFormat && haveData)
            break;
        if (body + size > fileSize)
            return Fail(haveData ? "ends inside its audio data before the format record"
                                 : "has a chunk that runs past the end of the file");
        // An odd size is followed by one padding byte: a chunk at 12 with 17 bytes puts the next
        // at 12 + 8 + 17 + 1 = 38.
        offset = body + size + (size & 1);   // chunks keep even sizes
    }

    const TWaveFormat& w = waveFormat;
    if (w.Channels < 1)
        return Fail("has no channels");
    // The upper limit is the largest value that fits the signed FFrequency.
    if (w.SamplesPerSec < 1 || w.SamplesPerSec > 0x7FFFFFFF)
        return Fail("has no valid sample rate");
    // Also guards the division by BlockAlign that gives the length.
    if (w.BlockAlign < 1)
        return Fail("has a block size of 0");
    FDataOffset = dataStart;
    FExtensible = w.FormatTag == WaveFormatExtensible;
    FFormatType = w.FormatTag;
    FFrequency = int32_t(w.SamplesPerSec);
    FStereo = w.Channels > 1;
    FBitsPerSample = w.BitsPerSample;
    FBlockAlign = w.BlockAlign;
    codecFormat = w;
    if (FExtensible) {
        // The codec's own record: the sub-format's tag and the bytes behind the extensible part.
        codecFormat.FormatTag = ExtensibleSubFormat(w);
        // With 30 extra bytes the codec gets the last 8; with 22 or fewer it gets none.
        codecFormat.Extra.assign(w.Extra.begin() + std::min<size_t>(w.Extra.size(), ExtensibleBytes), w.Extra.end());
    }
    const uint16_t kind = codecFormat.FormatTag;
    const bool plain = kind == WaveFormatPcm || kind == WaveFormatIeeeFloat;
    if (plain) {
        // The data chunk decides the length of integer and float samples, as other programs
        // read them: a "fact" count there is a leftover that must not cut the audio short.
        FSamplesPerBlock = 1;
        // An incomplete last frame is dropped: 1,003 bytes in blocks of 4 make 250 frames.
        FNumSamples = dataSize / w.BlockAlign;
    } else {
        // Compressed data has no length that follows from its size here, so the "fact" count is
        // needed; without it the file is refused below.
        FSamplesPerBlock = codecFormat.Extra.size() >= 2 ? RiffLe16(codecFormat.Extra.data()) : 0;
        FNumSamples = hasFact ? factCount : 0;
    }
    // The valid bits of extensible integer samples: the sample's own width inside its container.
    const uint16_t valid = FExtensible && kind == WaveFormatPcm && w.Extra.size() >= 2 ? RiffLe16(w.Extra.data()) : 0;
    // These limits keep the shift below between 1 and 31, as shifting by 32 is undefined. For 20
    // valid bits in a 24-bit container the mask is 0xFFFFF000.
    const bool narrower = valid > 0 && valid < w.BitsPerSample && w.BitsPerSample <= 32;
    if (narrower)
        FBitsPerSample = valid;
    // Samples sit at the top of a 32-bit value when they are masked, whatever their container:
    // the bits below the valid ones are cleared there.
    validBitsMask = narrower ? uint32_t(0xFFFFFFFFu << (32 - valid)) : 0xFFFFFFFFu;
    if (FNumSamples <= 0)
        return Fail(plain ? "holds no audio" : "has no frame count (\"fact\" chunk) for its compressed data");
    // Held back until every check has passed, so the note goes only to a file that opens.
    if (!cutData.empty())
        NoteDamage(cutData);
    return true;
}
