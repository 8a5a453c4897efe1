/*
 * Forks a child that turns into strace and attaches to this very process, writing the calls it
 * sees to the log. The constructor holds the test until the kernel reports a tracer, or for ten
 * seconds at most. Lines ends the tracer before it reads the log, and the destructor ends it if
 * that has not happened yet.
 */
#include "support/SyscallTrace.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

TSyscallTrace::TSyscallTrace(const std::string& aLog, const std::string& aCalls, const std::string& aInject) : log(aLog)
{
    // Taken before the fork: in the child getpid would name the child itself.
    const std::string self = std::to_string(::getpid());
    const std::string trace = "trace=" + aCalls, inject = "inject=" + aInject;
    tracer = ::fork();
    if (tracer == 0) {
        if (aInject.empty())
            ::execlp("strace", "strace", "-y", "-e", trace.c_str(), "-o", aLog.c_str(), "-p", self.c_str(),
                     static_cast<char*>(nullptr));
        else
            ::execlp("strace", "strace", "-y", "-e", trace.c_str(), "-e", inject.c_str(), "-o", aLog.c_str(), "-p",
                     self.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Traced() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

TSyscallTrace::~TSyscallTrace() { Stop(); }

bool TSyscallTrace::Traced()
{
    std::ifstream status("/proc/self/status");
    // The kernel gives 0 here while nobody traces the process.
    for (std::string line; std::getline(status, line);)
        if (line.rfind("TracerPid:", 0) == 0)
            return std::stoi(line.substr(10)) != 0;
    return false;
}

std::vector<std::string> TSyscallTrace::Lines()
{
    Stop();
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

void TSyscallTrace::Stop()
{
    if (tracer <= 0)
        return;
    ::kill(tracer, SIGINT);
    ::waitpid(tracer, nullptr, 0);
    // Keeps a second Stop, such as the destructor's after Lines, from signalling a process id
    // already reaped.
    tracer = -1;
}
