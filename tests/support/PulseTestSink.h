#pragma once
#include <string>

// A null sink of the test's own on the test PulseAudio server, loaded with pactl and unloaded
// with the object, so that parallel tests never hear each other. Its monitor source gives back
// what is played into it; at 44100 Hz, 16 bits and two channels nothing is converted.
class TPulseTestSink {
public:
    // Named Prefix plus what makes it unique; Description (when given) is what lists show.
    explicit TPulseTestSink(const std::string& aPrefix, std::string aDescription = {});
    ~TPulseTestSink();
    TPulseTestSink(const TPulseTestSink&) = delete;
    TPulseTestSink& operator=(const TPulseTestSink&) = delete;

    // Loads the sink again after Unload; the server numbers it anew.
    void Load();
    void Unload();

    bool Loaded() const { return !module.empty(); }
    const std::string& Why() const { return why; }   // pactl's answer when loading failed
    const std::string& Name() const { return name; }
    std::string Monitor() const { return name + ".monitor"; }

private:
    std::string name;
    std::string description;
    std::string module;
    std::string why;
};
