#pragma once
// The driver side of the low-latency devices: what the server's thread does once per period,
// between the server's port buffers and the device's ring. Shared with the device's window-side
// half only through the ring's totals and the atomic counters below.
#include "dsp/FrameRing.h"
#include "dsp/WavResample.h"
#include "platform/LowLatencyClient.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

class TAsioStream : public TLowLatencyProcess {
public:
    // A ring of RingFrames frames at the device's rate (Reserve more kept for looking back), and
    // a resampler when the rates differ: from the device's rate to the server's for playback,
    // the other way for capture. Ports is 1 or 2.
    TAsioStream(int64_t aRingFrames, int64_t aReserve, int aFromRate, int aToRate, int aPorts);
    virtual ~TAsioStream() = default;

    TFrameRing Ring;
    // Periods the driver side could not serve in full: playback that ran dry, capture whose
    // frames went over the oldest unread ones (those are lost; the ring keeps the newest).
    std::atomic<int64_t> Xruns{0};

protected:
    static constexpr int64_t Chunk = 256;   // frames handled at a time, without allocating
    std::optional<TWavResample> resampler;
    std::vector<TStereoSample> in;    // Chunk frames
    std::vector<TStereoSample> out;   // what a chunk becomes after resampling
};

// Playback: takes frames from the ring into the ports. It begins once Begun is set (the window
// side sets it when the pre-buffer is there); then a ring that runs dry gives silence for the
// rest of the period and counts one xrun, and only frames really taken advance the ring.
class TAsioPlayback final : public TAsioStream {
public:
    using TAsioStream::TAsioStream;
    std::atomic<bool> Begun{false};
    void Process(std::span<float* const> aBuffers, int64_t aFrames) noexcept override;

private:
    int64_t outCount = 0, outIndex = 0;   // resampled frames not yet given to the ports
};

// Capture: puts the ports' frames into the ring, over the oldest unread ones when the owner reads
// too late (counted), so that the newest frames and the capture count keep to the server's clock.
class TAsioCapture final : public TAsioStream {
public:
    using TAsioStream::TAsioStream;
    void Process(std::span<float* const> aBuffers, int64_t aFrames) noexcept override;
};
