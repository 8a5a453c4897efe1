#pragma once
// Recording through a low-latency sound server: the device's client puts the frames of every
// period of the server into a float ring, on the server's thread.
#include "devices/AsioDevice.h"

class TWavInpASIO final : public TAsioIO<TWavInp> {
public:
    // Frames that PeekFloat can look back on besides what is still unread.
    static constexpr int64_t PeekFrames = 65536;

    TWavInpASIO();
    ~TWavInpASIO() override;

    int64_t GetByteCount() override;         // frames captured, as bytes
    int64_t GetBufferByteCount() override;   // frames read, as bytes
    // Takes Frames.size() frames; false (nothing taken) when fewer are there or while not running.
    bool ReadFloat(std::span<TStereoSample> aFrames) override;
    bool ReadBytes(std::span<std::byte> aBuffer) override;
    // The newest frames captured, read or not; false when fewer were captured or more than
    // PeekFrames besides the unread ones are asked for.
    bool PeekFloat(std::span<TStereoSample> aFrames) override;
    bool PeekBytes(std::span<std::byte> aBuffer) override;
    // Periods in which captured frames went over unread ones, which were lost.
    int64_t GetOverruns() override { return Xruns(); }

protected:
    std::shared_ptr<TAsioStream> MakeStream(int64_t aRingFrames, int aServerRate) override;

private:
    std::shared_ptr<TAsioCapture> capture;   // the current or last run's driver side
};
