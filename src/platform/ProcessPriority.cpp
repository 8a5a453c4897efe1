/*
 * Turns a priority choice into a niceness and applies it to the calling thread or to the threads
 * listed in /proc/self/task. Linux accepts a thread id with PRIO_PROCESS, which makes both
 * possible. Refusals come back as false with the system's text in aWhy.
 */
#include "platform/ProcessPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

constexpr int IdleNiceness = 19;
constexpr int HighNiceness = -5;
constexpr int HighestNiceness = -10;

}   // namespace

int NicenessOfPriority(int aPriority)
{
    switch (aPriority) {
    case 0:
        return IdleNiceness;
    case 2:
        return HighNiceness;
    case 3:
        return HighestNiceness;
    default:
        return 0;
    }
}

bool SetProcessPriority(int aPriority, std::string& aWhy)
{
    const int niceness = NicenessOfPriority(aPriority);
    // On Linux niceness belongs to each thread, so every thread of the process gets it.
    std::error_code error;
    std::filesystem::directory_iterator tasks("/proc/self/task", error);
    if (error) {
        aWhy = "cannot list the threads of the process: " + error.message();
        return false;
    }
    bool all = true;
    for (const std::filesystem::directory_entry& task : tasks) {
        const id_t tid = id_t(std::stoul(task.path().filename().string()));
        // A failed lookup gives -1, which matches none of the four levels, so setpriority then
        // reports the error.
        if (getpriority(PRIO_PROCESS, tid) == niceness)
            continue;
        errno = 0;
        if (setpriority(PRIO_PROCESS, tid, niceness) != 0 && errno != ESRCH) {   // ESRCH: it has ended
            aWhy = "cannot set the niceness " + std::to_string(niceness) + ": " + std::strerror(errno);
            // The loop goes on, so the remaining threads still get the niceness; aWhy keeps the
            // last refusal.
            all = false;
        }
    }
    return all;
}

int CurrentNiceness()
{
    // -1 is also a valid niceness; only errno tells it from a failure.
    errno = 0;
    return getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)));
}

bool SetCurrentThreadNiceness(int aNiceness, std::string& aWhy)
{
    if (setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), aNiceness) == 0)
        return true;
    aWhy = "cannot set the niceness " + std::to_string(aNiceness) + ": " + std::strerror(errno);
    return false;
}
