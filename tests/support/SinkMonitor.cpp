#include "support/SinkMonitor.h"

#include "platform/SoundServerStream.h"

#include <chrono>
#include <span>
#include <thread>

TSinkMonitor::TSinkMonitor(const TPulseTestSink& aSink)
{
    TSoundServerStream::TError err = TSoundServerStream::TError::None;
    // Eight seconds wait in the ring for a test that reads only at its end.
    stream = TSoundServerStream::Open(TSoundDirection::Capture, aSink.Monitor(), {44100, 2, 16}, 8 * 44100 * 4, 0, err,
                                      why);
    if (!stream)
        return;
    if (!stream->Begin()) {
        why = "the monitor does not start: " + stream->LastErrorText();
        return;
    }
    for (int i = 0; i < 500 && Samples().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (samples.empty())
        why = "the monitor delivers nothing";
}

TSinkMonitor::~TSinkMonitor() = default;

const std::vector<int16_t>& TSinkMonitor::Samples()
{
    std::vector<int16_t> block(441 * 2);
    while (stream && stream->Read(std::as_writable_bytes(std::span(block))))
        samples.insert(samples.end(), block.begin(), block.end());
    return samples;
}
