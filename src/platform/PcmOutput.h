#pragma once
// PCM playback on a sound device of the system: the device's own buffer is the ring that the
// program writes ahead of the play position; nothing blocks and no thread of ours runs.
#include <cstdint>
#include <memory>
#include <string>

// One open playback stream. Not shared between threads: every call comes from the thread that
// owns the object, which may be any thread (no event loop or timer is involved).
class TPcmOutput {
public:
    enum class TError { None, NoDevice, Busy, FormatRefused, Io };

    // Interleaved little-endian PCM: 8 bits unsigned, 16, 24 (three bytes) or 32 bits signed.
    struct TFormat {
        int Rate = 44100;
        int Channels = 2;
        int Bits = 16;
    };

    // Opens the named device (a PCM name such as "default") for the format, asking for a ring of
    // ringFrames frames; null with err and why (the library's own text) set when it fails.
    // Playback does not begin before Begin, and when the data runs out the device plays silence.
    // Through the sound server's plug-in the server itself begins once about three quarters of
    // the ring are queued; nothing written is lost either way.
    static std::unique_ptr<TPcmOutput> Open(const std::string& aDevice, const TFormat& aFormat, int64_t aRingFrames,
                                            TError& aErr, std::string& aWhy);
    ~TPcmOutput();   // stops at once and closes the device
    TPcmOutput(TPcmOutput&&) noexcept;
    TPcmOutput& operator=(TPcmOutput&&) noexcept;
    TPcmOutput(const TPcmOutput&) = delete;
    TPcmOutput& operator=(const TPcmOutput&) = delete;

    int64_t RingFrames() const;   // the ring the device granted
    int64_t FreeFrames();         // frames that Write takes now
    // Queues up to count frames without blocking; returns the frames taken (0 when the ring is
    // full or the device failed; then LastError tells why).
    int64_t Write(const void* aFrames, int64_t aCount);
    bool Begin();     // begins playing what is queued
    void Discard();   // stops at once, drops the queue, counters back to 0

    // Counters since the last Discard, in frames, 64-bit so that they neither wrap nor stop.
    // Data written after the device ran dry plays at once; the silence it played in between
    // counts as written, so the counters stay one timeline.
    int64_t WrittenFrames() const;
    int64_t PlayedFrames();      // from the device's own position; 0 before Begin
    int64_t Underruns() const;   // times it ran dry and started afresh since the last Discard
    bool Begun() const;

    TError LastError() const;
    const std::string& LastErrorText() const;

private:
    struct THandle;
    explicit TPcmOutput(std::unique_ptr<THandle> aHandle);
    std::unique_ptr<THandle> h;
};
