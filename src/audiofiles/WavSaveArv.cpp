/*
 * Writes the container around a payload that descendants encode. Open puts the leading tag and a
 * provisional header into the file, and remembers the header's offset. Single frames collect in
 * pending until it is full and FlushBlock, supplied by the descendant, encodes them. Close flushes
 * the rest, patches the header with the final counts and lets the base class append the closing
 * tag. The PCM saver below also takes whole runs of frames directly, past pending.
 */
#include "audiofiles/WavSaveArv.h"

#include <algorithm>
#include <limits>

bool TWavSaveArv::Open(const std::string& aFileName)
{
    // Reopening a saver finishes its previous file first, while the counters still describe that
    // file.
    Close();
    tagOffset = 0;
    FNumSamples = 0;
    if (FFrequency < 1 || FFrequency > MaxFrequency)
        return Fail("an Aurivestra audio file holds sample rates up to 65,535 Hz, not " + std::to_string(FFrequency) +
                    " Hz; save it in another format or resample it first");
    if (!CreateOutputFile(aFileName))
        return false;
    // The size includes bytes still in the write buffer, so it is the tag's length even before
    // anything is flushed.
    tagOffset = GetFileSize();
    header = {};
    header.FormatType = uint16_t(FFormatType);
    header.Channels = FStereo ? 2 : 1;
    header.Frequency = uint16_t(FFrequency);
    header.BitsPerSample = uint16_t(FBitsPerSample);
    header.BlockAlign = uint16_t(FBlockAlign);
    header.SamplesPerBlock = uint16_t(FSamplesPerBlock);
    const auto bytes = header.ToBytes();
    if (WriteBytes(bytes.data(), int64_t(bytes.size())) != int64_t(bytes.size())) {
        CloseOutputFile();
        return Fail("cannot write the header of " + aFileName);
    }
    return true;
}

void TWavSaveArv::Close()
{
    if (!IsOpen())
        return;
    bool ok = FlushBlock();
    // After the last block, whose frames NumFrames may count, and before CloseOutputFile, which
    // appends the tail at the restored end position.
    ok = RewriteHeader(int32_t(FNumSamples), version) && ok;
    ok = CloseOutputFile() && ok;
    tagOffset = 0;
    if (!ok)
        Fail("cannot finish the file");   // the first reason stays
}

bool TWavSaveArv::UpdateHeader()
{
    // Frames that wait for a whole block are not in the file yet.
    return IsOpen() && !Failed() && RewriteHeader(int32_t(FNumSamples - filled), 0) && SettleWrites();
}

bool TWavSaveArv::RewriteHeader(int32_t aFrames, uint32_t aVersion)
{
    bool ok = FlushBuffer();
    // Read before the seek, which moves the position this size is computed from. With the header
    // at 512 and the end at 1640, the 128 bytes wait in the buffer, the last FlushAndSeek writes
    // them at 512, and writing resumes at 1640.
    const int64_t end = GetFileSize();
    header.NumSamples = aFrames;
    header.NumFrames = NumFrames();
    header.Version = aVersion;
    const auto bytes = header.ToBytes();
    ok = FlushAndSeek(tagOffset) && ok;
    ok = WriteBytes(bytes.data(), int64_t(bytes.size())) == int64_t(bytes.size()) && ok;
    return FlushAndSeek(end) && ok;
}

bool TWavSaveArv::RoomForFrames(int64_t aCount)
{
    // The sum is 64 bits wide, so it cannot wrap here, and the casts to int32_t for the header
    // keep their value.
    if (FNumSamples + aCount > std::numeric_limits<int32_t>::max())
        return Fail("an Aurivestra audio file holds at most 2,147,483,647 sample frames");
    return true;
}

void TWavSaveArv::SetBufferCapacity(int64_t aCapacity)
{
    pending.resize(size_t(aCapacity));
    filled = 0;
}

bool TWavSaveArv::BufferFrame(const TStereoSample& aFrame)
{
    if (!IsOpen() || !RoomForFrames(1))
        return false;
    // The index stays in range because FlushBlock sets filled back to 0 before it does anything
    // that can fail.
    pending[size_t(filled++)] = aFrame;
    ++FNumSamples;
    return filled < BufferCapacity() || FlushBlock();
}

bool TWavSaveArv::BufferFrames(const TStereoSample* aFrames, int64_t aCount)
{
    for (int64_t i = 0; i < aCount; ++i)
        if (!BufferFrame(aFrames[i]))
            return false;
    return true;
}

// Eight bytes hold the largest frame, two channels of 32 bits, so one full run is 262,144 bytes.
TWavSaveArvPcm::TWavSaveArvPcm() : bytes(size_t(BufferFrames * 8)) {}

bool TWavSaveArvPcm::Open(const std::string& aFileName)
{
    FFormatType = ArvFormatPcm;
    if (FBitsPerSample != 8 && FBitsPerSample != 16 && FBitsPerSample != 24 && FBitsPerSample != 32)
        return Fail("an Aurivestra audio file holds PCM of 8, 16, 24 or 32 bits, not " +
                    std::to_string(FBitsPerSample));
    FBlockAlign = FBitsPerSample / 8 * (FStereo ? 2 : 1);
    FSamplesPerBlock = 1;
    SetBufferCapacity(BufferFrames);
    return TWavSaveArv::Open(aFileName);
}

bool TWavSaveArvPcm::Put(const TStereoSample* aFrames, int64_t aCount)
{
    const int channels = FStereo ? 2 : 1;
    const int width = FBitsPerSample / 8;
    while (aCount > 0) {
        const int64_t n = std::min(aCount, BufferFrames);
        if (Dither()) {
            uint8_t* out = bytes.data();
            for (int64_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c) {
                    const int32_t v = Quantizer(c).Quantize(c == 0 ? aFrames[i].Left : aFrames[i].Right);
                    // Lowest byte first: -2 at 24 bits becomes FE FF FF.
                    for (int b = 0; b < width; ++b)
                        *out++ = uint8_t(uint32_t(v) >> (8 * b));
                }
        } else {
            StereoSamplesToPcm(aFrames, n, FBitsPerSample, channels, bytes.data(), int64_t(bytes.size()));
        }
        if (WriteBytes(bytes.data(), n * FBlockAlign) != n * FBlockAlign)
            return false;
        aFrames += n;
        aCount -= n;
    }
    return true;
}

bool TWavSaveArvPcm::FlushBlock()
{
    const int64_t n = filled;
    filled = 0;
    return n == 0 || Put(pending.data(), n);
}

bool TWavSaveArvPcm::WriteSamples(const TStereoSample* aBuffer, int64_t aCount)
{
    // Frames given one by one earlier are written first to keep the order. The new ones are
    // counted only once Put has succeeded, unlike those of BufferFrame, which count on arrival.
    if (!IsOpen() || !FlushBlock() || !RoomForFrames(aCount) || !Put(aBuffer, aCount))
        return false;
    FNumSamples += aCount;
    return true;
}
