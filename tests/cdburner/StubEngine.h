#pragma once
// A stand-in for the CD engine: a script that records every call's arguments and prints the
// output recorded for its command on the error output, as the engine does. A write keeps copies
// of the table and the converted files, which the burner removes with its folder.
#include "support/TestEnv.h"

#include <filesystem>
#include <string>
#include <vector>

class TStubEngine {
public:
    TStubEngine();

    std::string Program() const { return dir.File("cdrdao-stub"); }
    // What the command (scanbus, drive-info, disk-info, write) prints, and its exit status.
    void Answer(const std::string& aCommand, const std::string& aOutput, int aStatus = 0) const;
    // The command waits that long after its output.
    void Hang(const std::string& aCommand, int aSeconds) const;
    // Every call so far, its arguments joined by "|".
    std::vector<std::string> Calls() const;
    // The copies a write made.
    std::filesystem::path Written() const { return dir.Path() / "written"; }

private:
    TTempDir dir;
};

// The settings file of the main program, which the burner program reads: the engine and the
// power-off command.
void WriteBurnerSettings(const std::string& aEngine, const std::string& aShutdownCommand);
// The burner program of this build.
std::string BurnerProgram();
