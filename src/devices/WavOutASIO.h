#pragma once
// Playback through a low-latency sound server: the device's client takes frames from a float
// ring once per period of the server, on the server's thread.
#include "devices/AsioDevice.h"

class TWavOutASIO final : public TAsioIO<TWavOut> {
public:
    TWavOutASIO();
    ~TWavOutASIO() override;

    int64_t GetByteCount() override;         // frames the server has taken, as bytes
    int64_t GetBufferByteCount() override;   // frames written, as bytes
    // Bytes that must be queued before the server begins to take any (0: at the first write);
    // whole frames, at most BufferSize; kept while closed.
    void SetPreProcessLimit(int64_t aValue) override;
    int64_t GetPreProcessLimit() const override { return preProcessLimit; }
    int64_t GetPreProcess() override;   // queued and not yet taken by the server
    bool GetEmpty() override;           // nothing queued
    // The queued frames belong to the server's thread; they play out rather than being silenced.
    void SetEmpty(bool aValue) override;
    // Takes all frames or none: false when the ring has no room for them, or while not running.
    // A mono device plays the mean of left and right.
    bool WriteFloat(std::span<const TStereoSample> aFrames) override;
    bool WriteBytes(std::span<const std::byte> aBuffer) override;
    // The frames the server takes next; false when fewer are queued.
    bool PeekFloat(std::span<TStereoSample> aFrames) override;
    bool PeekBytes(std::span<std::byte> aBuffer) override;
    // Begins playback without waiting for the pre-buffer.
    void Poll() override;
    // Periods in which the ring ran dry after playback began.
    int64_t GetUnderruns() override { return Xruns(); }

protected:
    std::shared_ptr<TAsioStream> MakeStream(int64_t aRingFrames, int aServerRate) override;

private:
    std::shared_ptr<TAsioPlayback> playback;   // the current or last run's driver side
    int64_t preProcessLimit = 0;
};
