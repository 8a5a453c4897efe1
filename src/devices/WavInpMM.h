#pragma once
// Recording through the system's PCM devices: a capture ring split into device transfers of
// about 10 ms, read and watched by the owner without blocking. No thread of its own.
#include "devices/WavInp.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

class TPcmInput;

// How a ring of about RingBytes splits into 8 to 1024 transfers of about 10 ms each (whole
// blocks). Count is 0 when not even 8 blocks fit.
struct TWaveinRing {
    int64_t BufferBytes = 0;
    int64_t Count = 0;
    int64_t RingBytes() const { return BufferBytes * Count; }
};
TWaveinRing SizeWaveinRing(int64_t aAvgBytesPerSec, int64_t aBlockAlign, int64_t aRingBytes);

// The capture of one device. Threads: like every device, one thread at a time.
class TMMWavein {
public:
    TMMWavein();
    ~TMMWavein();
    TMMWavein(const TMMWavein&) = delete;
    TMMWavein& operator=(const TMMWavein&) = delete;

    // Opens the named PCM for a plain or extensible PCM format (bits normalised to whole bytes,
    // at least 8) and a ring of at least 256 bytes. False with LastError set otherwise.
    bool Open(const std::string& aDevice, const TWaveFormatExtensible& aFormat, int64_t aRingBytes);
    bool Close();
    bool IsOpen() const { return pcm != nullptr; }
    bool StartRecording();   // true at once while recording
    bool StopRecording();    // true when it stopped, or was open and not recording
    bool Started() const;

    int64_t GetPosition();   // frames captured since the start; the last value after a stop or failure
    // The next Count bytes of the recording; false (nothing taken) when fewer are there.
    bool Read(std::span<std::byte> aDest);
    // The newest bytes captured, for meters and displays; never moves the read position.
    // Asked twice within one millisecond it answers false the second time: nothing new is there.
    bool Monitor(std::span<std::byte> aDest);
    int64_t Overruns() const;
    // The device failed while recording and captures nothing more; LastError says why.
    bool Failed() const;

    const TWaveinRing& Ring() const { return ring; }
    const std::string& LastError() const;

private:
    std::unique_ptr<TPcmInput> pcm;   // null while closed
    TWaveinRing ring;
    int64_t blockAlign = 0;
    int64_t positionFrames = 0;
    int64_t lastMonitorMs = -1;
    std::string lastError;
};

class TWavInpMM final : public TWavInp {
public:
    TWavInpMM();
    ~TWavInpMM() override;

    void SetOpen(bool aValue) override;
    void SetBufferSize(int64_t aValue) override;   // kept while closed, no limits of its own
    int64_t GetByteCount() override;               // captured; the last value after a stop
    int64_t GetBufferByteCount() override;         // handed out by ReadBytes
    bool ReadBytes(std::span<std::byte> aBuffer) override;
    bool PeekBytes(std::span<std::byte> aBuffer) override;
    int64_t GetOverruns() override;

    const TMMWavein& Wavein() const { return wavein; }

protected:
    void DoStart(bool aValue) override;

private:
    // A device that failed while recording ends the run, and the reason goes to LastError.
    void EndIfFailed();

    TMMWavein wavein;
    int64_t delivered = 0;   // bytes since the start, 64-bit
    int64_t byteCount = 0;
};
