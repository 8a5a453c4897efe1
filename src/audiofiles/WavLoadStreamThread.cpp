/*
 * Runs poll over and over on a thread of its own until it returns Done or a stop is requested,
 * then sets finished on either way out.
 */
#include "audiofiles/WavLoadStreamThread.h"

#include <chrono>
#include <utility>

using namespace std::chrono_literals;

TWavLoadStreamThread::TWavLoadStreamThread(std::function<TStreamPoll()> aPoll)
    : poll(std::move(aPoll)), thread([this](std::stop_token aStop) { Execute(std::move(aStop)); })
{
}

TWavLoadStreamThread::~TWavLoadStreamThread()
{
    Terminate();
    thread.join();
}

void TWavLoadStreamThread::Terminate() { thread.request_stop(); }

void TWavLoadStreamThread::Execute(std::stop_token aStop)
{
    // A stop request ends a pause at once.
    const auto pause = [&](std::chrono::milliseconds aTime) {
        std::unique_lock guard(lock);
        // The predicate never holds, so a stray wake-up cannot shorten the pause: only the time or
        // a stop request ends it.
        wake.wait_for(guard, aStop, aTime, [] { return false; });
    };
    pause(10ms);
    while (!aStop.stop_requested()) {
        const TStreamPoll result = poll();
        if (result == TStreamPoll::Done)
            break;
        pause(result == TStreamPoll::Data ? 1ms : 50ms);
    }
    finished = true;
}
