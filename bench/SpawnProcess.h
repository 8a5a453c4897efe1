#pragma once
// Peer programs of the benchmarks, started without a shell.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

// Starts the program with its arguments: input from Input, output to Output (created or
// emptied), errors thrown away. Its pid, -1 when it could not start.
inline pid_t SpawnProcess(const std::vector<std::string>& aArgs, const std::string& aOutput = "/dev/null",
                          const std::string& aInput = "/dev/null")
{
    std::vector<char*> argv;
    for (const std::string& a : aArgs)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, aInput.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, aOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

// The exit code of a started program, -1 when it did not start or did not end normally.
inline int WaitProcess(pid_t aPid)
{
    int status = 0;
    if (aPid <= 0 || waitpid(aPid, &status, 0) != aPid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline int RunProcess(const std::vector<std::string>& aArgs, const std::string& aOutput = "/dev/null",
                      const std::string& aInput = "/dev/null")
{
    return WaitProcess(SpawnProcess(aArgs, aOutput, aInput));
}
