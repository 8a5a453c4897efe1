#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

// The file system calls of this process's main thread (named by strace with the paths of their
// descriptors) while the object lives. Inject, when given, is strace's own fault rule (such as
// "fsync:error=EIO:when=2"): the calls it names fail as the rule says, so that a test sees a
// storage error that the system really returned.
class TSyscallTrace {
public:
    TSyscallTrace(const std::string& aLog, const std::string& aCalls, const std::string& aInject = {});
    ~TSyscallTrace();
    TSyscallTrace(const TSyscallTrace&) = delete;
    TSyscallTrace& operator=(const TSyscallTrace&) = delete;

    static bool Traced();
    // The calls seen, one line each; the tracing ends with the first call.
    std::vector<std::string> Lines();

private:
    void Stop();
    std::string log;
    pid_t tracer = -1;
};
