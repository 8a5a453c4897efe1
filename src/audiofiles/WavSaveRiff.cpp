/*
 * Writes WAVE files whose sizes are known only at the end. Open puts a header with zero sizes in
 * front, WriteData appends behind it and counts dataBytes, and UpdateHeader and FinishFile
 * overwrite the header with the real numbers. This works only while the header keeps its length,
 * so the format fields must not change between Open and Close. After a failed write the file is
 * cut back to whole blocks before its header is written.
 */
#include "audiofiles/WavSaveRiff.h"

#include "platform/AudioCodecs.h"

#include <algorithm>
#include <array>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// RIFF numbers are stored low byte first; bits above the lower 16 are dropped.
void AppendLe16(std::vector<uint8_t>& v, uint32_t x)
{
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
void AppendLe32(std::vector<uint8_t>& v, uint32_t x)
{
    AppendLe16(v, x & 0xFFFF);
    AppendLe16(v, x >> 16);
}
void PutId(std::vector<uint8_t>& v, const char* id)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(uint8_t(id[i]));
}

}   // namespace

bool TWavSaveRiff::Open(const std::string& aFileName)
{
    Close();
    FNumSamples = 0;
    dataBytes = 0;
    if (!CreateOutputFile(aFileName))
        return false;
    const std::vector<uint8_t> header = Header(false);
    if (WriteBytes(header.data(), int64_t(header.size())) > 0)
        return true;
    CloseOutputFile();
    return false;
}

// Yields 16 bytes in the plain form and 40 in the extensible one, whose 22 counts the bytes after
// it: valid bits 2, speaker mask 4, GUID 16.
std::vector<uint8_t> TWavSaveRiff::FormatRecord() const
{
    const int channels = FStereo ? 2 : 1;
    std::vector<uint8_t> f;
    AppendLe16(f, UseExtensible() ? WaveFormatExtensible : uint16_t(FFormatType));
    AppendLe16(f, uint16_t(channels));
    AppendLe32(f, uint32_t(FFrequency));
    AppendLe32(f, uint32_t(FFrequency) * uint32_t(FBlockAlign));
    AppendLe16(f, uint16_t(FBlockAlign));
    if (UseExtensible()) {
        // The container can be wider than the valid bits: 24-bit stereo in blocks of 8 bytes gives
        // 8 / 2 * 8 = 32.
        AppendLe16(f, uint16_t(FBlockAlign / channels * 8));   // the container
        AppendLe16(f, 22);
        AppendLe16(f, uint16_t(FBitsPerSample));   // the valid bits
        AppendLe32(f, channels == 2 ? 3 : 4);      // front left and right; mono is front centre
        const auto guid = ExtensibleSubFormatGuid(FFloat ? WaveFormatIeeeFloat : WaveFormatPcm);
        f.insert(f.end(), guid.begin(), guid.end());
    } else {
        AppendLe16(f, uint16_t(FBitsPerSample));
    }
    return f;
}

std::vector<uint8_t> TWavSaveRiff::Header(bool aFinished) const
{
    const std::vector<uint8_t> format = FormatRecord();
    const uint32_t pad = uint32_t(dataBytes & 1);
    const bool fact = HasFact();
    // The RIFF size leaves out its own first 8 bytes but includes the pad byte. With a 16-byte
    // format, no fact chunk and 1,001 data bytes it is 4 + 8 + 16 + 8 + 1,001 + 1 = 1,038, while
    // the data chunk states 1,001.
    const uint32_t riffSize = uint32_t(4 + 8 + format.size() + (fact ? 12 : 0) + 8 + uint64_t(dataBytes) + pad);
    std::vector<uint8_t> h;
    h.reserve(64 + format.size());
    PutId(h, "RIFF");
    AppendLe32(h, aFinished ? riffSize : 0);
    PutId(h, "WAVE");
    PutId(h, "fmt ");
    AppendLe32(h, uint32_t(format.size()));
    h.insert(h.end(), format.begin(), format.end());
    if (fact) {
        PutId(h, "fact");
        AppendLe32(h, 4);
        AppendLe32(h, aFinished ? uint32_t(FNumSamples) : 0);
    }
    PutId(h, "data");
    AppendLe32(h, aFinished ? uint32_t(dataBytes) : 0);
    return h;
}

bool TWavSaveRiff::RoomFor(int64_t aCount)
{
    // The limit applies to the RIFF size, hence the 8 bytes less; the 1 added below keeps room for
    // a pad byte.
    const int64_t header = int64_t(Header(false).size()) - 8;
    if (header + dataBytes + aCount + 1 > MaxRiffSize)
        return Fail("the file would pass 4 GB, more than a WAVE file can describe");
    return true;
}

bool TWavSaveRiff::WriteData(const void* aData, int64_t aCount)
{
    if (!RoomFor(aCount) || WriteBytes(aData, aCount) != aCount)
        return false;
    // Counted only after a complete write, so the header never describes bytes that were refused.
    dataBytes += aCount;
    return true;
}

bool TWavSaveRiff::UpdateHeader()
{
    if (!IsOpen() || Failed() || !FlushBlock())
        return false;
    // Taken after the flush, so that writing resumes behind the last block once the header is in
    // place.
    const int64_t end = GetFileSize();
    const std::vector<uint8_t> header = Header(true);
    return FlushAndSeek(0) && WriteBytes(header.data(), int64_t(header.size())) > 0 && FlushAndSeek(end) &&
           SettleWrites();
}

void TWavSaveRiff::KeepWhatReachedTheFile()
{
    // A write that failed (a full disk) may have left part of the last buffer in the file; the
    // header tells the whole frames that are there, and the rest goes.
    DropBuffered();
    struct stat st {};
    if (::fstat(fileno(FStream.get()), &st) != 0)
        return;
    const int64_t head = int64_t(Header(false).size());
    const int64_t there = std::max<int64_t>(int64_t(st.st_size) - head, 0);
    // Rounds down to whole blocks: with blocks of 4 bytes, 1,003 bytes there leave 1,000. The
    // minimum keeps the count from growing, and the lower bound of 1 prevents a division by zero.
    dataBytes = std::min(dataBytes, there / std::max(FBlockAlign, 1) * std::max(FBlockAlign, 1));
    FNumSamples = std::min(FNumSamples, dataBytes / std::max(FBlockAlign, 1));
    if (::ftruncate(fileno(FStream.get()), head + dataBytes) == 0)
        FlushAndSeek(head + dataBytes);
}

bool TWavSaveRiff::FinishFile()
{
    static constexpr uint8_t Zero = 0;
    // Pending writes are settled before Failed is asked, so an error that shows up only now still
    // leads to the trimming.
    bool ok = SettleWrites();
    if (Failed()) {
        KeepWhatReachedTheFile();
    } else {
        ok = (dataBytes & 1) == 0 || WriteBytes(&Zero, 1) == 1;   // chunks keep even sizes
    }
    const std::vector<uint8_t> header = Header(true);
    // Each call stands left of ok, so the header is attempted and the file closed even after a
    // failure.
    ok = FlushAndSeek(0) && ok;
    ok = WriteBytes(header.data(), int64_t(header.size())) > 0 && ok;
    return CloseOutputFile() && ok;
}

void TWavSaveRiff::Close()
{
    if (!IsOpen())
        return;
    // A failed flush does not stop FinishFile, so what was written before still gets a valid
    // header. An existing error text is passed on, which keeps the first reason.
    const bool flushed = FlushBlock();
    if (!FinishFile() || !flushed)
        Fail(ErrorText().empty() ? "cannot finish the file" : ErrorText());
}
