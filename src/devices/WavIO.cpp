#include "devices/WavIO.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Scratch buffers grow to the largest block asked for and stay until the device stops, so the
// steady play and record loops do not allocate.
void Grow(std::vector<std::byte>& scratch, int64_t bytes)
{
    if (int64_t(scratch.size()) < bytes)
        scratch.resize(size_t(bytes));
}

void Release(std::vector<std::byte>& scratch)
{
    scratch.clear();
    scratch.shrink_to_fit();
}

}   // namespace

TWavIO::~TWavIO() = default;

void TWavIO::SetWindow(QObject* Value)
{
    if (!open)
        window = Value;
}

void TWavIO::SetDevNr(int Value)
{
    if (!open)
        devNr = Value;
}

void TWavIO::SetFrequency(int Value)
{
    if (!open)
        frequency = std::max(Value, 4000);
}

void TWavIO::SetBitsPerSample(int Value)
{
    if (open)
        return;
    bitsPerSample = std::clamp(Value, 8, 32);
    SetBufferSize(bufferSize);   // the buffer is kept to whole frames
}

void TWavIO::SetChannels(int Value)
{
    if (open)
        return;
    channels = std::max(Value, 1);
    SetBufferSize(bufferSize);
}

void TWavIO::SetChannelMask(uint32_t Value)
{
    if (!open)
        channelMask = Value;
}

void TWavIO::SetStart(bool Value)
{
    DoStart(Value);
    if (!Value) {
        Release(readScratch);
        Release(writeScratch);
        pendingWrite = 0;
        pendingOffset = 0;
    }
}

int64_t TWavIO::GetTime()
{
    const double ms = double(GetByteCount()) * 1000.0 / (double(BytesPerFrame()) * frequency);
    return int64_t(std::nearbyint(ms));
}

int64_t TWavIO::GetPosition() { return GetByteCount() / BytesPerFrame(); }
int64_t TWavIO::GetBufferPosition() { return GetBufferByteCount() / BytesPerFrame(); }

bool TWavIO::ReadFloat(std::span<TStereoSample> Frames) { return FetchFloat(Frames, &TWavIO::ReadBytes); }

bool TWavIO::PeekFloat(std::span<TStereoSample> Frames) { return FetchFloat(Frames, &TWavIO::PeekBytes); }

bool TWavIO::FetchFloat(std::span<TStereoSample> Frames, TFetchBytes Fetch)
{
    const int64_t bytes = int64_t(Frames.size()) * BytesPerFrame();
    Grow(readScratch, bytes);
    if (!(this->*Fetch)(std::span(readScratch.data(), size_t(bytes))))
        return false;
    PcmToStereoSamples(readScratch.data(), bytes, bitsPerSample, channels, Frames.data());
    return true;
}

bool TWavIO::WriteFloat(std::span<const TStereoSample> Frames)
{
    if (pendingWrite > 0) {
        WritePending();
        return false;   // this call's frames were not taken
    }
    const int64_t bytes = int64_t(Frames.size()) * BytesPerFrame();
    Grow(writeScratch, bytes);
    StereoSamplesToPcm(Frames.data(), int64_t(Frames.size()), bitsPerSample, channels, writeScratch.data(), bytes);
    pendingOffset = 0;
    pendingWrite = bytes;
    WritePending();
    return true;   // queued, or held back for the next call
}

// Offers the held-back bytes to the device. A block larger than the device can ever take goes
// in pieces it can take, so such a block drains as playback moves on instead of being refused
// for good (which would leave the owner offering the same frames forever).
void TWavIO::WritePending()
{
    const int64_t frame = BytesPerFrame();
    const int64_t piece = std::max(frame, LargestWrite() / frame * frame);
    while (pendingWrite > 0) {
        const int64_t n = std::min(pendingWrite, piece);
        if (!WriteBytes(std::span<const std::byte>(writeScratch.data() + pendingOffset, size_t(n))))
            return;
        pendingOffset += n;
        pendingWrite -= n;
    }
}

bool TWavIO::FlushHeldBack()
{
    WritePending();
    return pendingWrite == 0;
}

bool TWavIO::ReadBytes(std::span<std::byte>) { return false; }
bool TWavIO::WriteBytes(std::span<const std::byte>) { return false; }
bool TWavIO::PeekBytes(std::span<std::byte>) { return false; }
void TWavIO::Poll() {}

int64_t TWavIO::LargestWrite() const { return std::numeric_limits<int64_t>::max(); }

void TWavIO::GetWaveFormat(TWaveFormatEx& Format) const
{
    Format = TWaveFormatEx{};
    Format.FormatTag = WaveFormatPcm;
    Format.Channels = uint16_t(channels);
    Format.SamplesPerSec = uint32_t(frequency);
    Format.BitsPerSample = uint16_t(bitsPerSample);
    Format.BlockAlign = uint16_t(bitsPerSample / 8 * channels);
    Format.AvgBytesPerSec = uint32_t(Format.BlockAlign) * uint32_t(frequency);
    Format.ExtraSize = 0;
}

void TWavIO::GetWaveFormatExtensible(TWaveFormatExtensible& Format) const
{
    Format = TWaveFormatExtensible{};
    GetWaveFormat(Format.Format);
    if (channels <= 2 && bitsPerSample <= 16)
        return;
    // The PCM sub-format identifier 00000001-0000-0010-8000-00AA00389B71 as stored.
    static constexpr uint8_t PcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    Format.Format.FormatTag = WaveFormatExtensible;
    Format.Format.ExtraSize = 22;
    Format.ValidBitsPerSample = uint16_t(bitsPerSample);
    Format.ChannelMask = channelMask;
    std::memcpy(Format.SubFormat, PcmSubFormat, sizeof PcmSubFormat);
}

void TWavIO::StopAndClose()
{
    if (start)
        DoStart(false);
    if (open)
        SetOpen(false);
    Release(readScratch);
    Release(writeScratch);
    pendingWrite = 0;
}
