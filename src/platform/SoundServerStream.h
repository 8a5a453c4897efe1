#pragma once
// One playback or capture stream on the desktop sound server. The server's client library runs
// its own thread; every call here takes that thread's lock for a moment and never waits for the
// sound itself, so the owner polls as it does a PCM device.
#include "platform/SoundDevice.h"
#include "platform/SoundServerDevices.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

// Owned by one thread at a time, which may be any thread. Waits for the server (opening,
// stopping) end after the time-out given at open, so closing and stopping take bounded time.
class TSoundServerStream {
public:
    enum class TError { None, NoServer, NoDevice, FormatRefused, Io };

    // Interleaved little-endian PCM: 8 bits unsigned, 16, 24 (three bytes) or 32 bits signed.
    struct TFormat {
        int Rate = 44100;
        int Channels = 2;
        int Bits = 16;
    };

    // Opens a stream to the named sink (playback) or source (capture); an empty name is the
    // server's default. Playback: the server queues at most BufferBytes, and playing begins once
    // StartBytes are queued (or at Kick); after running dry, what is written next plays once
    // the sink has played what it had, after a short gap, with no byte lost.
    // Capture: captured bytes wait for the owner in a ring of BufferBytes (0: one second); the
    // server hands them over in pieces of StartBytes, when that is more than its usual piece.
    // Null with err and why (the library's text) set when no server answers, the device does
    // not exist or the format is refused. Nothing plays or is captured before Begin.
    static std::unique_ptr<TSoundServerStream> Open(TSoundDirection aDirection, const std::string& aDevice,
                                                    const TFormat& aFormat, int64_t aBufferBytes, int64_t aStartBytes,
                                                    TError& aErr, std::string& aWhy,
                                                    std::chrono::milliseconds aTimeout = SoundServerTimeout);
    ~TSoundServerStream();   // drops what is queued and disconnects
    TSoundServerStream(const TSoundServerStream&) = delete;
    TSoundServerStream& operator=(const TSoundServerStream&) = delete;

    bool Begin();   // counters back to 0, then playing or capturing
    // Stops at once and drops what is queued; the next Begin starts afresh. False when the
    // server could not give a fresh stream (LastError says why).
    bool Halt();
    bool Begun() const;

    // Playback: queues all bytes (whole frames), or nothing when the server has no room.
    bool Write(std::span<const std::byte> aBytes);
    // Playback: the most bytes a Write takes now (0 before Begin or when the stream failed).
    int64_t RoomBytes();
    // Playback: plays what is queued without waiting for StartBytes.
    void Kick();
    // Capture: the next bytes captured; false (nothing taken) when fewer are there.
    bool Read(std::span<std::byte> aDest);
    // The sound at the device now, not taken: playback the bytes about to play, capture the
    // newest bytes captured. False when there are fewer.
    bool Live(std::span<std::byte> aDest);

    // Playback: the most the server queues (what it granted of BufferBytes).
    int64_t QueueBytes();

    // Since Begin, 64-bit: bytes played or captured, and bytes written or read.
    int64_t DoneBytes();
    int64_t QueuedBytes();
    // Capture: times captured sound was lost because the owner did not read in time.
    int64_t Overruns();
    // Playback: times since Begin that the server ran out of what was written.
    int64_t Underruns();

    TError LastError();
    std::string LastErrorText();

private:
    struct THandle;
    explicit TSoundServerStream(std::unique_ptr<THandle> aHandle);
    std::unique_ptr<THandle> h;
};
