#pragma once
// What the low-latency output and input share: a server chosen by DevNr, one client of it per
// device, the channel mapping, and a driver side made new at every start.
#include "devices/AsioStreams.h"
#include "devices/WavInp.h"
#include "devices/WavOut.h"
#include "platform/SoundDevice.h"

#include <memory>
#include <string>
#include <vector>

class TLowLatencyClient;

// What a device says when its server went away under it.
inline const std::string LowLatencyServerStoppedText = "the JACK server stopped";

// Threads: the device itself belongs to one thread at a time, like every device; its driver
// side runs on the server's thread and meets it only in the ring and the xrun counter.
template <class TBase>
class TAsioIO : public TBase {
public:
    ~TAsioIO() override;

    // Opens a client on the server DevNr of the list of servers that answer; -1 (the default
    // device) is the default server.
    void SetOpen(bool aValue) override;
    // Kept while closed, in whole frames; the ring holds that much at the device's rate.
    void SetBufferSize(int64_t aValue) override;

    const std::string& Server() const { return server; }
    // The full name of the device's port for a channel while it runs, else empty.
    std::string PortName(int aChannel) const;
    // Opens the server's own control program; false with Why set when none is installed.
    bool ShowControlPanel(std::string& aWhy) const;
    // Periods of the current or last run that the driver side could not serve in full.
    int64_t Xruns() const { return stream ? stream->Xruns.load() : 0; }

protected:
    explicit TAsioIO(TSoundDirection aDirection);
    // Starting a running device does nothing; stopping waits a bounded time for the server.
    void DoStart(bool aValue) override;
    // The driver side of a new run: a ring of RingFrames frames, the server running at Rate.
    virtual std::shared_ptr<TAsioStream> MakeStream(int64_t aRingFrames, int aServerRate) = 0;

    // The running device's ring; null while stopped, and once the server stopped, which ends
    // the device (closed, LastError saying so).
    TFrameRing* Ring();
    int64_t Bytes(int64_t aFrames) const { return aFrames * this->BytesPerFrame(); }
    // Float frames to and from the device's PCM bytes, through a scratch kept while running.
    std::span<TStereoSample> Scratch(int64_t aFrames);
    bool FromBytes(std::span<const std::byte> aBuffer, bool (TAsioIO::*aTake)(std::span<const TStereoSample>));
    bool ToBytes(std::span<std::byte> aBuffer, bool (TAsioIO::*aGive)(std::span<TStereoSample>));

private:
    void Close();
    std::vector<std::string> ConnectTo(int aPorts, std::string& aNote) const;

    TSoundDirection direction;
    std::string server;
    std::unique_ptr<TLowLatencyClient> client;
    std::shared_ptr<TAsioStream> stream;
    std::vector<TStereoSample> scratch;
};

extern template class TAsioIO<TWavOut>;
extern template class TAsioIO<TWavInp>;
