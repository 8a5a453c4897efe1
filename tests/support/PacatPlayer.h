#pragma once
// Plays 16-bit stereo frames at 44,100 Hz into a sink of the test PulseAudio server through the
// server's own pacat, in the background, so a test can record them from the sink's monitor.
#include <QProcess>

#include <cstdint>
#include <string>
#include <vector>

class TPacatPlayer {
public:
    // Writes the samples (left and right interleaved) into Folder and starts pacat on them.
    TPacatPlayer(const std::string& aSink, const std::vector<int16_t>& aSamples, const std::string& aFolder);
    ~TPacatPlayer();   // ends pacat when it still plays
    TPacatPlayer(const TPacatPlayer&) = delete;
    TPacatPlayer& operator=(const TPacatPlayer&) = delete;

    // Empty while pacat runs or ran; else why it did not start.
    const std::string& Why() const { return why; }
    // Waits, running the event loop, until pacat has played everything; false after Ms or when
    // it failed.
    bool WaitDone(int aMs);

private:
    QProcess process;
    std::string why;
};
