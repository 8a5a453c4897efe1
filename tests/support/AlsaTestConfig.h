#pragma once
#include "support/ScopedEnv.h"
#include "support/TestEnv.h"

#include <string>

// Points the system's sound library (ALSA) at a configuration of the test's own for the
// lifetime of the object, so that device tests play into files or through a chosen server
// instead of the machine's sound card; the previous settings come back afterwards. The
// PulseAudio client library meanwhile never starts a server of its own.
class TAlsaTestConfig {
public:
    TAlsaTestConfig();
    TAlsaTestConfig(const TAlsaTestConfig&) = delete;
    TAlsaTestConfig& operator=(const TAlsaTestConfig&) = delete;

    // A path in the configuration's private folder, for files the configuration names.
    std::string File(const std::string& aName) const { return dir.File(aName); }
    // Makes text the whole configuration. Each call writes a file of its own, so that the
    // library sees a new configuration even within the same second.
    void Use(const std::string& aText);

    // The default device writes what it is given to file, raw, and discards it otherwise.
    static std::string DefaultIntoFile(const std::string& aFile);
    // The default device captures the raw bytes of the file in real time, paced by the PulseAudio
    // server that PULSE_SERVER names (the bytes it captures itself are replaced), and discards
    // what it plays. Past the file's end it repeats old bytes.
    static std::string DefaultReadsFile(const std::string& aFile);
    // The default device discards everything at once.
    static std::string DefaultDiscards();
    // The default device plays through the PulseAudio server that PULSE_SERVER names.
    static std::string DefaultThroughPulse();

private:
    TTempDir dir;
    TScopedEnv configPath;   // restores ALSA_CONFIG_PATH afterwards
    TScopedEnv clientConfig;
    int uses = 0;
};
