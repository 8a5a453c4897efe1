#pragma once
// The worker that polls a growing stream: it calls Poll until Poll says the stream is done or
// the thread is told to stop, pausing briefly after a poll that read data and longer otherwise.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

enum class TStreamPoll { Data, Idle, Done };

class TWavLoadStreamThread {
public:
    // Starts polling at once; Poll runs on the new thread only.
    explicit TWavLoadStreamThread(std::function<TStreamPoll()> aPoll);
    // Stops the polling and waits for the thread.
    ~TWavLoadStreamThread();
    TWavLoadStreamThread(const TWavLoadStreamThread&) = delete;
    TWavLoadStreamThread& operator=(const TWavLoadStreamThread&) = delete;

    // Asks the thread to stop after the poll that runs now; returns at once. Any thread.
    void Terminate();
    // True once the thread has stopped polling. Any thread.
    bool Finished() const { return finished; }

private:
    void Execute(std::stop_token aStop);

    std::function<TStreamPoll()> poll;
    std::atomic<bool> finished{false};
    std::mutex lock;
    std::condition_variable_any wake;
    std::jthread thread;   // last: it starts when everything above is ready
};
