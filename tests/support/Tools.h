#pragma once

#include "support/Patience.h"
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Outside programs (sox, lame, mpg123, ffmpeg, ...) run directly, never through a shell.
bool HaveTool(const std::string& aProgram);
// The programs of the list that are not installed, joined by " and "; empty when all are.
std::string MissingTools(std::initializer_list<std::string> aPrograms);
// Skips the running test, with the reason, unless every program named is installed. The empty
// branch keeps a following else from binding to the macro's if.
#define ARV_SKIP_UNLESS_TOOLS(...)                                                                                     \
    if (const std::string arvMissingTools = MissingTools({__VA_ARGS__}); arvMissingTools.empty()) {                    \
    } else                                                                                                             \
        GTEST_SKIP() << arvMissingTools << " not installed"

struct TToolResult {
    int ExitCode = -1;   // -1: could not start or did not finish
    std::string Out;     // standard output
    std::string Err;     // standard error
};
// A tool that has not ended after Timeout milliseconds is killed and counts as failed.
TToolResult RunTool(const std::string& aProgram, const std::vector<std::string>& aArgs, int aTimeoutMs = PatienceMs);

// A 16-bit WAVE file of a 440 Hz sine, at half scale unless told otherwise, made by sox.
TToolResult SoxTone(const std::string& aFile, int aRate, int aChannels, double aSeconds, double aGainDb = -6);
// 16-bit samples of a file as sox reads them, or of a raw 44.1 kHz stereo device file; empty
// when sox cannot read it.
std::vector<int16_t> SoxSamples16(const std::string& aFile, bool aRaw);
// 16-bit samples at 44.1 kHz of a sine that sox sweeps (Sweep such as "10:22050", linear) over
// Seconds at Volume (1.0 full scale), without dither; empty when sox fails.
std::vector<int16_t> SoxSweep16(int aChannels, double aSeconds, const std::string& aSweep, double aVolume);
