#pragma once
// A JACK client of the test's own, written straight on the server's library so that the
// program's devices are checked against code they do not share. It plays a signal into the
// ports it is connected to, or records what reaches it, from its activation on.
#include "dsp/StereoSample.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TJackTestClient {
public:
    // Plays Signal once (then silence) through two output ports connected to To[0] and To[1];
    // it begins once connected, or at Go when To is empty (the caller connects it itself).
    static std::unique_ptr<TJackTestClient> Player(const std::string& aServer, const std::vector<std::string>& aTo,
                                                   std::vector<TStereoSample> aSignal, std::string& aWhy);
    // Records up to Frames frames through two input ports connected from From[0] and From[1].
    static std::unique_ptr<TJackTestClient> Recorder(const std::string& aServer, const std::vector<std::string>& aFrom,
                                                     int64_t aFrames, std::string& aWhy);
    ~TJackTestClient();
    TJackTestClient(const TJackTestClient&) = delete;
    TJackTestClient& operator=(const TJackTestClient&) = delete;

    // Frames played or recorded so far.
    int64_t Done() const { return done.load(std::memory_order_acquire); }
    // Cycles the server reported late since the client started: in such a cycle a client that
    // did not finish in time has its sound dropped, so what its peers heard is not what it played.
    int64_t ServerXruns() const { return xruns.load(std::memory_order_acquire); }
    // The server's frame time of the first frame played or recorded; -1 before.
    int64_t FirstFrameTime() const { return firstFrame.load(std::memory_order_acquire); }
    // The server's frame times of the clicks (left sample above 0.5) played or recorded so far:
    // unlike positions in the recording, these stay true when the server skips late periods.
    std::vector<int64_t> Clicks() const;
    // What was recorded so far.
    std::vector<TStereoSample> Recorded() const;
    // Waits (polling) until Done reaches Frames; false after Seconds.
    bool WaitFor(int64_t aFrames, double aSeconds) const;
    std::string PortName(int aIndex) const;
    void Go() { going.store(true, std::memory_order_release); }

private:
    struct TImpl;
    TJackTestClient();
    static std::unique_ptr<TJackTestClient> Make(const std::string& aServer, bool aPlay,
                                                 std::vector<TStereoSample> aBuffer,
                                                 const std::vector<std::string>& aPeers, std::string& aWhy);
    static int OnProcess(uint32_t aFrames, void* aArg) noexcept;

    std::unique_ptr<TImpl> impl;
    std::vector<TStereoSample> buffer;   // the signal, or room for the recording
    std::atomic<int64_t> done{0};
    std::atomic<int64_t> xruns{0};
    std::atomic<int64_t> firstFrame{-1};
    std::atomic<bool> going{false};   // a player stays silent before
    std::vector<int64_t> clicks = std::vector<int64_t>(4096);
    std::atomic<size_t> clickCount{0};
};

// Where a JACK port of the server is connected to, asked through the server's own tool.
std::vector<std::string> JackConnections(const std::string& aServer, const std::string& aPort);
