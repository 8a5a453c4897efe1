#pragma once
// What a test sink plays, recorded from its monitor through the test sound server while the
// object lives: 16-bit stereo at 44,100 Hz, the sink's own format, so values come back exactly.
#include "support/PulseTestSink.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TSoundServerStream;

class TSinkMonitor {
public:
    // Records from the start; returns once the monitor delivers.
    explicit TSinkMonitor(const TPulseTestSink& aSink);
    ~TSinkMonitor();
    TSinkMonitor(const TSinkMonitor&) = delete;
    TSinkMonitor& operator=(const TSinkMonitor&) = delete;

    // Empty while the monitor delivers; else why it does not.
    const std::string& Why() const { return why; }
    // Everything recorded so far, left and right interleaved.
    const std::vector<int16_t>& Samples();
    // Frames recorded so far, and the frame after the last one whose left sample went beyond
    // Level (0 when none did).
    int64_t Frames();
    int64_t LoudUntil(int16_t aLevel);
    // Waits, running the event loop, until the sink has played More frames beyond those recorded
    // so far: time by the server's own clock, in which whatever was to reach the sink had its
    // chance however busy the machine. False only when the monitor stood still for the patience.
    bool WaitFrames(int64_t aMore);

private:
    std::unique_ptr<TSoundServerStream> stream;
    std::vector<int16_t> samples;
    std::string why;
};
