#pragma once
#include "support/AlsaTestConfig.h"
#include "support/PulseTestSink.h"

#include "support/Tools.h"

#include <memory>
#include <string>
#include <vector>

// Two real mixers for the mixer tests, given to the sound library through a configuration of
// the test's own (the device lists see them, as does amixer in another process):
// - Server(): the sound server's control device on a null sink of the test's own: Master is the
//   sink's volume and mute, Capture that of the sink's monitor;
// - Lines(): the tests' control plug-in with Master, Capture, the recording lines Line, Mic and CD
//   and an enumerated recording source over them, its state kept in a file;
// - Switches(): the same plug-in as a mixer whose playback lines Line and CD have a switch but no
//   level (the master has both), its state in a file of its own;
// - Capture(): the same plug-in as a mixer with a recording side alone, its state in a file of
//   its own.
class TMixerTestConfig {
public:
    TMixerTestConfig();
    ~TMixerTestConfig();
    TMixerTestConfig(const TMixerTestConfig&) = delete;
    TMixerTestConfig& operator=(const TMixerTestConfig&) = delete;

    // Why the mixers cannot be had here; empty when they can.
    const std::string& Missing() const { return missing; }
    const std::string& Server() const { return serverName; }
    const std::string& Lines() const { return linesName; }
    const std::string& Switches() const { return switchesName; }
    const std::string& Capture() const { return captureName; }
    const TPulseTestSink& Sink() const { return *sink; }
    const std::string& LinesState() const { return stateFile; }

    // Text added to the configuration, e.g. sound devices named after the mixers.
    void Add(const std::string& aText);

    // The device number of the named mixer in the program's list; -1 when it is not listed.
    static int DeviceNumber(const std::string& aId);
    // amixer on the named device with the arguments.
    static TToolResult Amixer(const std::string& aDevice, const std::vector<std::string>& aArgs);

private:
    TAlsaTestConfig alsa;
    std::unique_ptr<TPulseTestSink> sink;
    std::string serverName, linesName, switchesName, captureName, stateFile, missing, configText;
};
