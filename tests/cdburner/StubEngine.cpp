/*
 * Plays the engine with a shell script and small files beside it in one temporary folder. Answer
 * and Hang store files named after a command, the script looks them up by its first argument at
 * each call, and Calls reads back the log the script appends to. Answers can therefore be changed
 * between two runs.
 */
#include "StubEngine.h"

#include "foundation/ArvCfg.h"

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

TStubEngine::TStubEngine()
{
    fs::create_directory(Written());
    // "$*" joins the arguments with the first character of IFS, set in a subshell so that it stays
    // there. For a write, the last argument is the table, and the track files are taken from the
    // current folder. In the cat line the order of the redirections matters: output goes to the
    // error output first, then cat's own complaints are dropped. Without a status file the exit
    // status is 0.
    WriteFileBytes(Program(),
                   "#!/bin/sh\n"
                   "here=$(dirname \"$0\")\n"
                   "(IFS='|'; echo \"$*\") >> \"$here/calls.log\"\n"
                   "if [ \"$1\" = write ]; then eval toc=\\${$#}; cp -- \"$toc\" track*.wav \"$here/written/\"; fi\n"
                   "cat \"$here/$1.out\" >&2 2>/dev/null\n"
                   "[ -f \"$here/$1.sleep\" ] && sleep \"$(cat \"$here/$1.sleep\")\"\n"
                   "exit $(cat \"$here/$1.status\" 2>/dev/null || echo 0)\n");
    // Without the execute permission the script could not be started as a program.
    fs::permissions(Program(), fs::perms::owner_all);
}

void TStubEngine::Answer(const std::string& aCommand, const std::string& aOutput, int aStatus) const
{
    WriteFileBytes(dir.File(aCommand + ".out"), aOutput);
    WriteFileBytes(dir.File(aCommand + ".status"), std::to_string(aStatus) + "\n");
}

void TStubEngine::Hang(const std::string& aCommand, int aSeconds) const
{
    WriteFileBytes(dir.File(aCommand + ".sleep"), std::to_string(aSeconds) + "\n");
}

std::vector<std::string> TStubEngine::Calls() const
{
    std::vector<std::string> calls;
    std::istringstream log(ReadFileBytes(dir.File("calls.log")));
    for (std::string line; std::getline(log, line);)
        calls.push_back(line);
    return calls;
}

void WriteBurnerSettings(const std::string& aEngine, const std::string& aShutdownCommand)
{
    // Replaces the whole file, so settings of an earlier call do not remain. The temporary stream
    // closes at the end of the statement, before a burner program can be started.
    std::ofstream(GetConfigFolder() + "aurivestra.ini", std::ios::trunc)
        << "[CDBurn]\nEnginePath=" << aEngine << "\n[Default]\nShutdownCommand=" << aShutdownCommand << "\n";
}

std::string BurnerProgram() { return GetProgramFolder() + "CDBurner/AurivestraCDBurner"; }
