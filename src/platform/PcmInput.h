#pragma once
// PCM capture from a sound device of the system. What the device captured is drained into a
// ring of ours whenever the owner asks, so the owner reads whole blocks, or looks at the newest
// bytes, without blocking; no thread of ours runs.
#include "platform/PcmOutput.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

// One open capture stream. Not shared between threads: every call comes from the thread that
// owns the object, which may be any thread.
class TPcmInput {
public:
    using TError = TPcmOutput::TError;
    using TFormat = TPcmOutput::TFormat;

    // Opens the named device (a PCM name such as "default") for the format, with our ring of
    // RingFrames frames and device transfers of about PeriodFrames; null with err and why (the
    // library's own text) set when it fails. Nothing is captured before Begin.
    static std::unique_ptr<TPcmInput> Open(const std::string& aDevice, const TFormat& aFormat, int64_t aPeriodFrames,
                                           int64_t aRingFrames, TError& aErr, std::string& aWhy);
    ~TPcmInput();   // stops at once and closes the device
    TPcmInput(const TPcmInput&) = delete;
    TPcmInput& operator=(const TPcmInput&) = delete;

    int64_t RingFrames() const;
    bool Begin();   // counters back to 0, then capturing
    void Halt();    // stops at once; what was captured stays readable until the next Begin
    bool Begun() const;

    // The next whole frames of the capture; false (nothing taken) when fewer are there.
    bool Read(std::span<std::byte> aDest);
    // The newest frames captured, not taken; false when fewer were captured since Begin.
    bool Newest(std::span<std::byte> aDest);
    // Frames the device captured since Begin, 64-bit; never goes back.
    int64_t CapturedFrames();
    int64_t ReadFrames() const;   // frames taken by Read since Begin
    // Times since Begin that the owner read too late: the newest sound went over the oldest
    // unread in the ring, or the device itself ran over and lost what it captured meanwhile.
    int64_t Overruns() const;

    TError LastError() const;
    const std::string& LastErrorText() const;

private:
    struct THandle;
    explicit TPcmInput(std::unique_ptr<THandle> aHandle);
    std::unique_ptr<THandle> h;
};
