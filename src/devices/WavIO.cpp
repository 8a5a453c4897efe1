#include "devices/WavIO.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Scratch buffers grow to the largest block asked for and stay until the device stops, so the
// steady play and record loops do not allocate.
void Grow(std::vector<std::byte>& aScratch, int64_t aBytes)
{
    if (int64_t(aScratch.size()) < aBytes)
        aScratch.resize(size_t(aBytes));
}

void Release(std::vector<std::byte>& aScratch)
{
    aScratch.clear();
    aScratch.shrink_to_fit();
}

}   // namespace

TWavIO::~TWavIO() = default;

void TWavIO::SetWindow(QObject* aValue)
{
    if (!open)
        window = aValue;
}

void TWavIO::SetDevNr(int aValue)
{
    if (!open)
        devNr = aValue;
}

void TWavIO::SetFrequency(int aValue)
{
    if (!open)
        frequency = std::max(aValue, 4000);
}

void TWavIO::SetBitsPerSample(int aValue)
{
    if (open)
        return;
    bitsPerSample = std::clamp(aValue, 8, 32);
    SetBufferSize(bufferSize);   // the buffer is kept to whole frames
}

void TWavIO::SetChannels(int aValue)
{
    if (open)
        return;
    channels = std::max(aValue, 1);
    SetBufferSize(bufferSize);
}

void TWavIO::SetChannelMask(uint32_t aValue)
{
    if (!open)
        channelMask = aValue;
}

void TWavIO::SetStart(bool aValue)
{
    DoStart(aValue);
    if (!aValue) {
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

bool TWavIO::ReadFloat(std::span<TStereoSample> aFrames) { return FetchFloat(aFrames, &TWavIO::ReadBytes); }

bool TWavIO::PeekFloat(std::span<TStereoSample> aFrames) { return FetchFloat(aFrames, &TWavIO::PeekBytes); }

bool TWavIO::FetchFloat(std::span<TStereoSample> aFrames, TFetchBytes aFetch)
{
    const int64_t bytes = int64_t(aFrames.size()) * BytesPerFrame();
    Grow(readScratch, bytes);
    if (!(this->*aFetch)(std::span(readScratch.data(), size_t(bytes))))
        return false;
    PcmToStereoSamples(readScratch.data(), bytes, bitsPerSample, channels, aFrames.data());
    return true;
}

bool TWavIO::WriteFloat(std::span<const TStereoSample> aFrames)
{
    if (pendingWrite > 0) {
        WritePending();
        return false;   // this call's frames were not taken
    }
    const int64_t bytes = int64_t(aFrames.size()) * BytesPerFrame();
    Grow(writeScratch, bytes);
    StereoSamplesToPcm(aFrames.data(), int64_t(aFrames.size()), bitsPerSample, channels, writeScratch.data(), bytes);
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

void TWavIO::GetWaveFormat(TWaveFormatEx& aFormat) const
{
    aFormat = TWaveFormatEx{};
    aFormat.FormatTag = WaveFormatPcm;
    aFormat.Channels = uint16_t(channels);
    aFormat.SamplesPerSec = uint32_t(frequency);
    aFormat.BitsPerSample = uint16_t(bitsPerSample);
    aFormat.BlockAlign = uint16_t(bitsPerSample / 8 * channels);
    aFormat.AvgBytesPerSec = uint32_t(aFormat.BlockAlign) * uint32_t(frequency);
    aFormat.ExtraSize = 0;
}

void TWavIO::GetWaveFormatExtensible(TWaveFormatExtensible& aFormat) const
{
    aFormat = TWaveFormatExtensible{};
    GetWaveFormat(aFormat.Format);
    if (channels <= 2 && bitsPerSample <= 16)
        return;
    aFormat.Format.FormatTag = WaveFormatExtensible;
    aFormat.Format.ExtraSize = 22;
    aFormat.ValidBitsPerSample = uint16_t(bitsPerSample);
    aFormat.ChannelMask = channelMask;
    static constexpr std::array<uint8_t, 16> PcmSubFormat = ExtensibleSubFormatGuid(WaveFormatPcm);
    std::memcpy(aFormat.SubFormat, PcmSubFormat.data(), PcmSubFormat.size());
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
