/*
 * Checks the header of an ".arv" file against the bytes that follow it and reads PCM payloads as
 * stereo frames. Open runs ReadHead, which fills the base fields, then the payload kind's
 * AcceptFormat, then FitPayload, which settles how many frames can be read; each step relies on
 * what the one before has set or checked. Reading then goes from the shared position through a
 * block cache, whose ranges for PCM are byte offsets into the payload.
 */
#include "audiofiles/WavLoadArv.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr char Magic[] = "AURIVESTRA";
constexpr size_t MagicSize = 16;

uint16_t ArvLe16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t ArvLe32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void ArvPut16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void ArvPut32(uint8_t* p, uint32_t v)
{
    ArvPut16(p, uint16_t(v));
    ArvPut16(p + 2, uint16_t(v >> 16));
}

}   // namespace

std::array<uint8_t, TWavArvHeader::Size> TWavArvHeader::ToBytes() const
{
    std::array<uint8_t, Size> b{};
    // The ten letters go in without their terminating zero. The array starts zeroed, so bytes 10
    // to 15 stay zero, which FromBytes needs to find the end of the magic.
    std::memcpy(b.data(), Magic, sizeof Magic - 1);
    ArvPut16(&b[16], FormatType);
    ArvPut16(&b[18], Channels);
    ArvPut16(&b[20], Frequency);
    ArvPut16(&b[22], BitsPerSample);
    ArvPut16(&b[24], BlockAlign);
    ArvPut16(&b[26], SamplesPerBlock);
    ArvPut32(&b[28], uint32_t(NumSamples));
    ArvPut32(&b[32], uint32_t(NumFrames));
    ArvPut32(&b[124], Version);
    return b;
}

bool TWavArvHeader::FromBytes(const std::array<uint8_t, Size>& aBytes)
{
    // The text up to the first zero byte is the magic: nothing may follow it in the 16 bytes.
    const auto* text = reinterpret_cast<const char*>(aBytes.data());
    if (strnlen(text, MagicSize) != sizeof Magic - 1 || std::memcmp(text, Magic, sizeof Magic - 1) != 0)
        return false;
    FormatType = ArvLe16(&aBytes[16]);
    Channels = ArvLe16(&aBytes[18]);
    Frequency = ArvLe16(&aBytes[20]);
    BitsPerSample = ArvLe16(&aBytes[22]);
    BlockAlign = ArvLe16(&aBytes[24]);
    SamplesPerBlock = ArvLe16(&aBytes[26]);
    NumSamples = int32_t(ArvLe32(&aBytes[28]));
    NumFrames = int32_t(ArvLe32(&aBytes[32]));
    Version = ArvLe32(&aBytes[124]);
    return true;
}

void TWavLoadArv::Complain(const std::string& aWhy)
{
    if (ErrorText().empty())
        SetErrorText(FFileName + ": " + aWhy);
}

void TWavLoadArv::Close()
{
    header = {};
    FDataOffset = 0;
    FNumSamples = 0;
    TWavLoad::Close();
}

bool TWavLoadArv::Open(const std::string& aFileName)
{
    Close();
    ClearError();
    headerFormat = 0;
    position = 0;
    FFileName = aFileName;
    FStream.reset(std::fopen(aFileName.c_str(), "rb"));
    if (!FStream)
        return Fail("cannot be opened");
    if (!ReadHead())
        return false;
    const int64_t available = GetFileSize() - FDataOffset - (id3v1.Enabled() ? int64_t(TMP3ID3v1::Size) : 0);
    // AcceptFormat has to come first: FitPayload divides by FBlockAlign and FSamplesPerBlock, and
    // the PCM check, for one, refuses a header where either is 0.
    if (!AcceptFormat() || !FitPayload(available))
        return false;
    // Frames but no version: a recording whose program ended before it could finish the file.
    if (header.Version == 0)
        Complain("is cut off: its recording did not finish");
    return true;
}

bool TWavLoadArv::ReadHead()
{
    std::FILE* f = FStream.get();
    id3v1.Clear();
    id3v2.Clear();
    id3v1.SetEnabled(id3v1.ReadFromStream(f));
    const bool tagged = id3v2.ReadFromStream(f);
    id3v2.SetEnabled(tagged);
    // Without an ID3v2 tag the header is at byte 0, so the stream goes back there; with one, the
    // header is read from where the tag reader left the stream.
    if (!tagged && ::fseeko(f, 0, SEEK_SET) != 0)
        return Fail("cannot be read");
    std::array<uint8_t, TWavArvHeader::Size> bytes{};
    if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size() || !header.FromBytes(bytes))
        return Fail("is not an Aurivestra audio file");
    FDataOffset = ::ftello(f);
    // Noted before the checks below and before AcceptFormat, so that HeaderFormat still answers
    // after a refusal.
    headerFormat = header.FormatType;
    // A stored count of 2^31 or more turns negative in FromBytes and is refused here too.
    if (header.NumSamples <= 0)
        return Fail("holds no audio (a save that was not finished)");
    if (header.Channels < 1 || header.Channels > 2)
        return Fail("has " + std::to_string(header.Channels) + " channels");
    if (header.Frequency == 0)
        return Fail("has a sample rate of 0 Hz");
    FFormatType = header.FormatType;
    FFrequency = header.Frequency;
    FStereo = header.Channels > 1;
    FBitsPerSample = header.BitsPerSample;
    FBlockAlign = header.BlockAlign;
    FSamplesPerBlock = header.SamplesPerBlock;
    FNumSamples = header.NumSamples;
    return true;
}

bool TWavLoadArv::FitPayload(int64_t aAvailable)
{
    // Rounded up, since a last block that is partly used is still stored whole: 2500 frames in
    // blocks of 1000 need 3 blocks.
    const int64_t blocks = (FNumSamples + FSamplesPerBlock - 1) / FSamplesPerBlock;
    const int64_t needed = blocks * FBlockAlign;
    if (header.Version == 0 && needed <= aAvailable) {
        // An unfinished recording's header counts the frames up to its last update; the whole
        // blocks written after it belong to the recording too.
        const int64_t whole = aAvailable / FBlockAlign * FSamplesPerBlock;
        FNumSamples = std::min<int64_t>(whole, std::numeric_limits<int32_t>::max());
        Complain("is cut off: its recording did not finish; " + std::to_string(FNumSamples) +
                 " sample frames are there");
        return true;
    }
    if (needed <= aAvailable)
        return true;
    // The payload fits exactly when the tag's bytes are counted as audio, so the tag is given up
    // rather than the frames.
    if (id3v1.Enabled() && needed <= aAvailable + int64_t(TMP3ID3v1::Size)) {
        // What looked like a trailing tag is the end of the audio.
        id3v1.Clear();
        id3v1.SetEnabled(false);
        return true;
    }
    // The bytes available turn negative when the supposed tag reaches back into the header; they
    // count as none.
    const int64_t whole = std::max<int64_t>(aAvailable, 0) / FBlockAlign * FSamplesPerBlock;
    if (whole <= 0)
        return Fail("is cut off before its first sample");
    Complain("is cut off: " + std::to_string(whole) + " of its " + std::to_string(FNumSamples) +
             " sample frames are there");
    FNumSamples = whole;
    return true;
}

void TWavLoadArv::ReadSample(TStereoSample& aFrame)
{
    if (ReadSamples(&aFrame, 1) == 1)
        return;
    // The position moves on past an unreadable frame, so that a caller reading frame by frame gets
    // beyond it; at the end it stays.
    aFrame = {0.0f, 0.0f};
    if (position < FNumSamples)
        ++position;
}

bool TWavLoadArvPcm::Open(const std::string& aFileName)
{
    // Blocks are found by payload offset alone, so those of the file before would answer for the
    // new one.
    cache.Clear();
    return TWavLoadArv::Open(aFileName);
}

bool TWavLoadArvPcm::AcceptFormat()
{
    if (FFormatType != ArvFormatPcm)
        return RefuseKind("holds no PCM");
    if (FBitsPerSample != 8 && FBitsPerSample != 16 && FBitsPerSample != 24 && FBitsPerSample != 32)
        return Fail("has PCM samples of " + std::to_string(FBitsPerSample) + " bits");
    // A 24-bit stereo frame must take 24 / 8 * 2 = 6 bytes. The check also keeps FBlockAlign above
    // 0 for the divisions in FitPayload and in reading.
    if (FBlockAlign != FBitsPerSample / 8 * (FStereo ? 2 : 1) || FSamplesPerBlock != 1)
        return Fail("has a frame size that does not fit its channels and sample width");
    return true;
}

const TWavLoadArvPcm::TCache::TBlock* TWavLoadArvPcm::BlockAtPosition()
{
    const int64_t byte = position * FBlockAlign;
    if (const TCache::TBlock* hit = cache.Find(byte))
        return hit;
    TCache::TBlock& b = cache.Victim();
    // The block starts at the wanted frame, not at a multiple of its size. With 6-byte frames a
    // full read of 16384 bytes keeps 16380, which is 2730 frames.
    SeekData(byte);
    // Whole frames only, also where the file ends in the middle of one.
    const int64_t got = ReadRaw(b.Data.data(), CacheBlockBytes) / FBlockAlign * FBlockAlign;
    // Victim has already emptied the block, so after a failed read Find cannot match its old
    // range.
    if (got <= 0)
        return nullptr;
    b.First = byte;
    b.Last = byte + got - 1;
    return &b;
}

int64_t TWavLoadArvPcm::ReadSamples(TStereoSample* aBuffer, int64_t aCount)
{
    int64_t done = 0;
    while (done < aCount && position < FNumSamples) {
        const TCache::TBlock* b = BlockAtPosition();
        if (!b) {
            Complain("cannot be read at sample frame " + std::to_string(position));
            break;
        }
        const int64_t offset = position * FBlockAlign - b->First;
        const int64_t inBlock = (b->Last + 1 - b->First - offset) / FBlockAlign;
        // A run ends at the request, at the cached block or at the sound, whichever comes first;
        // the last bound also keeps out bytes beyond the frame count FitPayload settled on.
        const int64_t run = std::min({aCount - done, inBlock, FNumSamples - position});
        PcmToStereoSamples(b->Data.data() + offset, run * FBlockAlign, FBitsPerSample, FStereo ? 2 : 1, aBuffer + done);
        done += run;
        position += run;
    }
    return done;
}
