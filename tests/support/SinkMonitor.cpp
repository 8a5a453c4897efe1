/*
 * Keeps what a sink's monitor delivers by polling: the recording held here grows only when
 * Samples() drains the stream, and the frame count, the loudness search and the wait all go
 * through that drain. A constructor that cannot open, start or hear the monitor leaves the reason
 * behind instead of throwing.
 */
#include "support/SinkMonitor.h"

#include "platform/SoundServerStream.h"
#include "support/Patience.h"

#include <QTest>

#include <chrono>
#include <cstdlib>
#include <span>
#include <thread>

TSinkMonitor::TSinkMonitor(const TPulseTestSink& aSink)
{
    TSoundServerStream::TError err = TSoundServerStream::TError::None;
    // A test that reads only at its end may have waited up to the patience for what it plays:
    // all of that waits in the ring.
    stream = TSoundServerStream::Open(TSoundDirection::Capture, aSink.Monitor(), {44100, 2, 16},
                                      int64_t(PatienceMs) * 44100 / 1000 * 4, 0, err, why);
    if (!stream)
        return;
    if (!stream->Begin()) {
        why = "the monitor does not start: " + stream->LastErrorText();
        return;
    }
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(PatienceMs);
         Samples().empty() && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (samples.empty())
        why = "the monitor delivers nothing";
}

TSinkMonitor::~TSinkMonitor() = default;

const std::vector<int16_t>& TSinkMonitor::Samples()
{
    // Each successful Read appends the whole block of 441 frames (10 ms), so success has to mean a
    // full block.
    std::vector<int16_t> block(441 * 2);
    while (stream && stream->Read(std::as_writable_bytes(std::span(block))))
        samples.insert(samples.end(), block.begin(), block.end());
    return samples;
}

int64_t TSinkMonitor::Frames() { return int64_t(Samples().size() / 2); }

int64_t TSinkMonitor::LoudUntil(int16_t aLevel)
{
    const std::vector<int16_t>& heard = Samples();
    // Walks back over the left samples, at lying just past a frame: lefts 0, 900, 0 with level 500
    // start at 6, match at 4 and return 2.
    for (size_t at = heard.size() / 2 * 2; at >= 2; at -= 2)
        if (std::abs(heard[at - 2]) > aLevel)
            return int64_t(at / 2);
    return 0;
}

bool TSinkMonitor::WaitFrames(int64_t aMore)
{
    // Frames() drains first, so sound already waiting does not count towards aMore.
    const int64_t until = Frames() + aMore;
    return QTest::qWaitFor([&] { return Frames() >= until; }, PatienceMs);
}
