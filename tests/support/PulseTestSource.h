#pragma once
#include <string>

// A source of the test's own on the test PulseAudio server that makes a 440 Hz sine at 44100 Hz
// in the server's own time, loaded with pactl and unloaded with the object: a capture that
// changes all the time and runs on the same clock as the server's null sinks.
class TPulseTestSource {
public:
    // Named Prefix plus what makes it unique.
    explicit TPulseTestSource(const std::string& aPrefix);
    ~TPulseTestSource();
    TPulseTestSource(const TPulseTestSource&) = delete;
    TPulseTestSource& operator=(const TPulseTestSource&) = delete;

    bool Loaded() const { return !module.empty(); }
    const std::string& Why() const { return why; }   // pactl's answer when loading failed
    const std::string& Name() const { return name; }

private:
    std::string name;
    std::string module;
    std::string why;
};
