#pragma once
// Playback through the system's PCM devices: one ring that the device plays from, which the
// program writes ahead of the play position and whose position it reads when it needs it.
// No callback and no thread of its own.
#include "devices/WavOut.h"

#include <memory>

class TPcmOutput;

// Threads: like every device, used by one thread at a time, which may be any thread.
class TWavOutMM final : public TWavOut {
public:
    TWavOutMM();
    ~TWavOutMM() override;

    void SetOpen(bool aValue) override;
    // 6000..6000000 bytes, whole frames; ignored while open. A size above the pre-buffer limit
    // raises the limit to the whole ring.
    void SetBufferSize(int64_t aValue) override;
    int64_t GetByteCount() override;
    int64_t GetBufferByteCount() override;
    // At least 6000 bytes, whole frames, at most BufferSize; ignored while open.
    void SetPreProcessLimit(int64_t aValue) override;
    int64_t GetPreProcessLimit() const override { return preProcessLimit; }
    int64_t GetPreProcess() override;
    bool GetEmpty() override;   // false while a block is still held back
    int64_t GetUnderruns() override;
    void SetEmpty(bool aValue) override;
    // Whole frames only; false (nothing queued) when closed, when the ring has no room, or for
    // a block that can never fit.
    bool WriteBytes(std::span<const std::byte> aBuffer) override;
    bool PeekBytes(std::span<std::byte> aBuffer) override;
    // Sends a held-back block and begins playback without waiting for the limit.
    void Poll() override;

protected:
    void DoStart(bool aValue) override;
    int64_t LargestWrite() const override;

private:
    int64_t RingBytes() const;
    bool UpdatePosition();
    void HandOver();
    void Close();

    std::unique_ptr<TPcmOutput> pcm;   // null while closed
    bool playing = false;              // the device plays from the ring
    bool waiting = false;              // started, still filling the pre-buffer
    int64_t written = 0;               // bytes since the start, 64-bit: never wraps
    int64_t played = 0;                // play position in bytes since the start
    std::vector<std::byte> ring;       // the bytes queued, at stream offset mod size
    int64_t preProcessLimit = 0;
};
