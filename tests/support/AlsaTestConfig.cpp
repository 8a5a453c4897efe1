/*
 * Writes each configuration text to a numbered file and points ALSA_CONFIG_PATH at the newest; the
 * static methods only build text, which has no effect until it is passed to Use.
 */
#include "support/AlsaTestConfig.h"

#include <cstdlib>

// File already works in the initialiser list because dir is declared before both TScopedEnv
// members.
TAlsaTestConfig::TAlsaTestConfig()
    : configPath("ALSA_CONFIG_PATH", nullptr), clientConfig("PULSE_CLIENTCONFIG", File("pulse-client.conf").c_str())
{
    // The server's client library must never start a server of its own for a test.
    WriteFileBytes(File("pulse-client.conf"), "autospawn = no\n");
}

void TAlsaTestConfig::Use(const std::string& aText)
{
    const std::string file = File("asound-" + std::to_string(++uses) + ".conf");
    WriteFileBytes(file, aText);
    // The 1 overwrites the value, so a second Use replaces the path set by the first.
    setenv("ALSA_CONFIG_PATH", file.c_str(), 1);
}

std::string TAlsaTestConfig::DefaultIntoFile(const std::string& aFile)
{
    return "pcm.!default {\n"
           "  type file\n"
           "  slave.pcm { type null }\n"
           "  file \"" +
           aFile +
           "\"\n"
           "  format \"raw\"\n"
           "}\n";
}

std::string TAlsaTestConfig::DefaultReadsFile(const std::string& aFile)
{
    return "pcm.!default {\n  type file\n  slave.pcm { type pulse }\n  file \"/dev/null\"\n  infile \"" + aFile +
           "\"\n  format \"raw\"\n}\n";
}

std::string TAlsaTestConfig::DefaultDiscards() { return "pcm.!default { type null }\n"; }

std::string TAlsaTestConfig::DefaultThroughPulse() { return "pcm.!default { type pulse }\n"; }
