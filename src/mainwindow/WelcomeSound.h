#pragma once
// Plays the welcome sound on a thread of its own while the program starts, with a loader and an
// output device of its own, so the start-up never waits for it.
#include <atomic>
#include <string>
#include <thread>

class TWelcomeSound {
public:
    // Starts at once; the sound begins after half a second.
    TWelcomeSound(std::string aFileName, int aDevice);
    // Stops the sound and waits for the thread.
    ~TWelcomeSound() = default;
    TWelcomeSound(const TWelcomeSound&) = delete;
    TWelcomeSound& operator=(const TWelcomeSound&) = delete;

    // The program is closing: the sound ends within a few milliseconds.
    void Stop() { thread.request_stop(); }
    // The sound has ended, failed to open or was stopped.
    bool Finished() const { return finished; }

private:
    void Execute(const std::stop_token& aStop);

    std::string fileName;
    int device;
    std::atomic<bool> finished{false};
    std::jthread thread;   // last: it starts once the fields above are set
};
