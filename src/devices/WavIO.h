#pragma once
// The one interface of every sound device: format, buffer size and state, and the conversion
// of float frames into the device's PCM bytes and back.
#include "dsp/StereoSample.h"
#include "platform/WaveFormatTags.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class QObject;

#pragma pack(push, 1)
// The 18-byte wave format record with which a device is opened (little-endian, packed).
struct TWaveFormatEx {
    uint16_t FormatTag = 0;   // 1 = PCM, 0xFFFE = extensible
    uint16_t Channels = 0;
    uint32_t SamplesPerSec = 0;
    uint32_t AvgBytesPerSec = 0;
    uint16_t BlockAlign = 0;   // bytes per frame
    uint16_t BitsPerSample = 0;
    uint16_t ExtraSize = 0;   // bytes following this record
};
// The 40-byte form for more than two channels or more than 16 bits.
struct TWaveFormatExtensible {
    TWaveFormatEx Format;
    uint16_t ValidBitsPerSample = 0;
    uint32_t ChannelMask = 0;
    uint8_t SubFormat[16] = {};
};
#pragma pack(pop)
static_assert(sizeof(TWaveFormatEx) == 18 && sizeof(TWaveFormatExtensible) == 40);

// Threads: a device belongs to the thread that uses it, which need not be the GUI thread (the
// device test feeds one from a worker). It touches no widget, runs no timer and sends no event,
// so it works on any thread, but one thread at a time: nothing here is locked.
// Every owner uses it in one order: format and buffer set while closed, SetOpen(true),
// SetStart(true), transfers, SetStart(false), SetOpen(false).
class TWavIO {
public:
    TWavIO(const TWavIO&) = delete;
    TWavIO& operator=(const TWavIO&) = delete;
    virtual ~TWavIO();

    // The object that receives the driver layer's queued notifications; kept while closed.
    QObject* Window() const { return window; }
    void SetWindow(QObject* aValue);
    int DevNr() const { return devNr; }   // -1: the system's default device
    void SetDevNr(int aValue);            // kept while closed
    int Frequency() const { return frequency; }
    void SetFrequency(int aValue);   // kept while closed; at least 4000
    int BitsPerSample() const { return bitsPerSample; }
    void SetBitsPerSample(int aValue);   // 8..32; kept while closed
    int Channels() const { return channels; }
    void SetChannels(int aValue);   // at least 1; kept while closed
    uint32_t ChannelMask() const { return channelMask; }
    void SetChannelMask(uint32_t aValue);   // kept while closed
    int64_t BufferSize() const { return bufferSize; }
    virtual void SetBufferSize(int64_t aValue) = 0;

    int BytesPerFrame() const { return bitsPerSample / 8 * channels; }
    int64_t GetTime();                          // milliseconds played since the start
    int64_t GetPosition();                      // frames played since the start
    int64_t GetBufferPosition();                // frames handed over since the start
    virtual int64_t GetByteCount() = 0;         // bytes played (output) or captured (input)
    virtual int64_t GetBufferByteCount() = 0;   // bytes handed to or taken from the device

    bool Open() const { return open; }
    virtual void SetOpen(bool aValue) = 0;   // on failure Open stays false, LastError says why
    bool Start() const { return start; }
    void SetStart(bool aValue);   // stopping also drops a held-back block
    // Why the last open or transfer failed, in the system's words; empty when nothing failed.
    const std::string& LastError() const { return lastError; }

    int64_t Tag = 0;   // free for the owner; the device never uses it

    // Next Frames.size() frames of the recording; false (nothing taken) when fewer are there.
    virtual bool ReadFloat(std::span<TStereoSample> aFrames);
    // Hands frames to playback. True: they now belong to the device, queued or held back for the
    // next call. False: nothing of this call was taken (a held-back block was retried instead),
    // and the caller offers the same frames again later.
    virtual bool WriteFloat(std::span<const TStereoSample> aFrames);
    // The frames now at the device, without consuming them (level meters, displays).
    virtual bool PeekFloat(std::span<TStereoSample> aFrames);
    virtual bool ReadBytes(std::span<std::byte> aBuffer);
    // True when all bytes were queued, false (nothing queued) when there is no room.
    virtual bool WriteBytes(std::span<const std::byte> aBuffer);
    virtual bool PeekBytes(std::span<std::byte> aBuffer);
    virtual void Poll();   // keep-alive from play loops

    void GetWaveFormat(TWaveFormatEx& aFormat) const;
    void GetWaveFormatExtensible(TWaveFormatExtensible& aFormat) const;

protected:
    TWavIO() = default;
    virtual void DoStart(bool aValue) = 0;   // sets Start to what really happened
    // The largest block that WriteBytes can ever take; a larger block passes in such pieces.
    virtual int64_t LargestWrite() const;
    void SetOpenState(bool aValue) { open = aValue; }
    void SetStartState(bool aValue) { start = aValue; }
    void SetBufferSizeValue(int64_t aValue) { bufferSize = aValue; }
    void SetLastError(std::string aText) { lastError = std::move(aText); }
    // Offers a held-back block to the device again; true when nothing is held back any more.
    // Output kinds call it where an owner that has stopped writing still looks (Poll, Empty),
    // so that the last block of a stream plays without another write.
    bool FlushHeldBack();
    // For the destructors of the device kinds: stops and closes through their own overrides.
    void StopAndClose();

private:
    using TFetchBytes = bool (TWavIO::*)(std::span<std::byte>);
    bool FetchFloat(std::span<TStereoSample> aFrames, TFetchBytes aFetch);   // read or peek
    void WritePending();

    std::vector<std::byte> readScratch;
    std::vector<std::byte> writeScratch;
    int64_t pendingWrite = 0;    // bytes of writeScratch still to go; 0 = none
    int64_t pendingOffset = 0;   // where they begin
    QObject* window = nullptr;
    int devNr = -1;
    int frequency = 44100;
    int bitsPerSample = 16;
    int channels = 2;
    uint32_t channelMask = 3;   // front left and front right
    int64_t bufferSize = 600000;
    bool open = false;
    bool start = false;
    std::string lastError;
};
