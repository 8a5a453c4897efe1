#pragma once
#include "platform/SoundDevice.h"
#include "support/Tools.h"

#include <string>
#include <vector>

// The private sound servers that scripts/test starts (scripts/sound-servers) reach the tests
// through PULSE_SERVER and JACK_DEFAULT_SERVER. These ask the servers' own tools, not the
// code under test, whether a server is there, so a broken listing fails instead of skipping.

// Why the test PulseAudio server cannot be used; empty when it answers.
std::string PulseServerMissing();

// Why the test JACK server cannot be used; empty when it answers.
std::string JackServerMissing();

// Runs jack_lsp (never starting a server). Every run of it is a client named "lsp", and two
// at once from parallel tests can break each other, so a failed run is tried again.
TToolResult RunJackLsp(const std::vector<std::string>& aArgs);

// Asks the JACK tools whether a server of this name answers.
bool JackServerAnswers(const std::string& aName);

// Where the test PulseAudio server's device Id stands in the program's list of that side, as
// a device number counts; -1000 (no device) when it is not listed.
int SoundServerDeviceIndex(TSoundDirection aDirection, const std::string& aId);

// A name no other test process uses at the same time: prefix, process id and a counter.
std::string UniqueName(const std::string& aPrefix);

// A local socket at Path that never says a word: listening (connections wait for ever) or
// merely bound (connections are refused, as with a server that died). Removed with the object.
class TSilentSocket {
public:
    TSilentSocket(std::string aPath, bool aListening);
    ~TSilentSocket();
    TSilentSocket(const TSilentSocket&) = delete;
    TSilentSocket& operator=(const TSilentSocket&) = delete;

    const std::string& Path() const { return path; }

private:
    void Release();

    std::string path;
    int fd = -1;
};
