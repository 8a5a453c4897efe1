#pragma once
// One client of a low-latency sound server (kind 2): it registers one port per channel of a
// device, connects each to a physical port of the server and, while active, has the server's
// thread call its process handler once per period with the ports' sample buffers.
#include "platform/SoundDevice.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

// The driver side of a device: runs on the server's thread, once per period, and must neither
// lock, allocate nor wait. Buffers holds one buffer of Frames floats per port, in port order:
// to be filled for playback, to be read for capture.
class TLowLatencyProcess {
public:
    virtual void Process(std::span<float* const> aBuffers, int64_t aFrames) noexcept = 0;

protected:
    ~TLowLatencyProcess() = default;
};

// The servers this process holds clients of now (each once). The server library cannot serve
// one process from two servers: a client of a second server brings the process down. So while
// this is not empty no client of another server is opened, and the server listing asks only
// these. Any thread.
std::vector<std::string> LowLatencyServersInUse();
// Waits at most Time until no thread that opens or closes a client for this process runs any
// more, also one given up on while its server hung: whatever such a server took in late is closed
// then. False when one still runs. Any thread.
bool AwaitClientWorkers(std::chrono::milliseconds aTime);

// Threads: every call comes from the thread that owns the object; only the process handler
// runs on the server's thread.
class TLowLatencyClient {
public:
    // Connects to the named server as a client named after Name (the server makes it unique);
    // never starts a server. Null with Why set when the server does not take the client or
    // does not answer within CloseTimeout, or when this process holds clients of another server.
    static std::unique_ptr<TLowLatencyClient> Open(const std::string& aServer, const std::string& aName,
                                                   std::string& aWhy);
    // Deactivates and closes, waiting at most CloseTimeout for a server that does not answer.
    ~TLowLatencyClient();
    TLowLatencyClient(const TLowLatencyClient&) = delete;
    TLowLatencyClient& operator=(const TLowLatencyClient&) = delete;

    static constexpr std::chrono::milliseconds CloseTimeout{2000};

    const std::string& Server() const;
    int SampleRate() const;
    int64_t PeriodFrames() const;
    // The server's physical ports of a side: for playback those that take sound outside.
    std::vector<std::string> PhysicalPorts(TSoundDirection aDirection) const;
    // The server told the client that it stopped: it calls Process no more, and nothing but
    // closing is left to do with the client. Any thread.
    bool ServerStopped() const;

    // Registers one port per entry of ConnectTo (inputs of the client for capture, outputs for
    // playback), lets the server call Process, and connects port i with the physical port
    // named ConnectTo[i] (an empty name leaves it unconnected). The client keeps Process alive
    // until it has stopped calling it. False with Why set when anything fails; then nothing
    // stays registered or running.
    bool Activate(TSoundDirection aDirection, const std::vector<std::string>& aConnectTo,
                  std::shared_ptr<TLowLatencyProcess> aProcess, std::string& aWhy);
    // Stops the calls and removes the ports; waits at most CloseTimeout. False when the server
    // did not answer in time (the calls have stopped all the same: the client is given up).
    bool Deactivate();
    bool Active() const;
    // The full name of port i while active ("client:port"), for connections made by others.
    std::string PortName(size_t aIndex) const;

private:
    struct THandle;
    explicit TLowLatencyClient(std::shared_ptr<THandle> aHandle);
    static bool WithinTimeout(const std::shared_ptr<THandle>& aHandle, std::function<void(THandle&)> aWork);
    std::shared_ptr<THandle> h;
};
