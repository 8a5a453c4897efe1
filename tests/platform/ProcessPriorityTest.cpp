#include "platform/ProcessPriority.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

// Runs Check in a child process, so that the test program keeps its own priority; the child's
// exit code is the number of the first failed step (0: all held).
int InChild(const std::function<int()>& aCheck)
{
    const pid_t child = fork();
    if (child == 0)
        _exit(aCheck());
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

}   // namespace

TEST(ProcessPriority, ChoicesMapToNicenessAndNeverToARealTimeClass)
{
    EXPECT_EQ(NicenessOfPriority(0), 19);
    EXPECT_EQ(NicenessOfPriority(1), 0);
    EXPECT_EQ(NicenessOfPriority(2), -5);
    EXPECT_EQ(NicenessOfPriority(3), -10);
    EXPECT_EQ(NicenessOfPriority(7), 0) << "anything else is normal";
    // Whatever the right to raise it, "real time" leaves the window thread in the normal class.
    EXPECT_EQ(InChild([] {
                  std::string why;
                  SetProcessPriority(3, why);
                  return sched_getscheduler(0) == SCHED_OTHER ? 0 : 1;
              }),
              0);
}

// Idle reaches every thread, those that run already and those started afterwards.
TEST(ProcessPriority, IdleReachesEveryThreadOfTheProcess)
{
    EXPECT_EQ(InChild([] {
                  std::atomic<long> workerTid{0};
                  std::atomic<bool> stop{false};
                  std::thread worker([&] {
                      workerTid = syscall(SYS_gettid);
                      while (!stop)
                          std::this_thread::yield();
                  });
                  while (workerTid == 0)
                      std::this_thread::yield();
                  std::string why;
                  int failed = 0;
                  if (!SetProcessPriority(0, why))
                      failed = 1;
                  else if (CurrentNiceness() != 19)
                      failed = 2;
                  else if (getpriority(PRIO_PROCESS, id_t(workerTid.load())) != 19)
                      failed = 3;
                  int later = -1;
                  std::thread([&] { later = CurrentNiceness(); }).join();
                  if (!failed && later != 19)
                      failed = 4;
                  stop = true;
                  worker.join();
                  return failed;
              }),
              0);
}

// Going back up needs a right most users lack: then the call says so and nothing changes.
TEST(ProcessPriority, ARefusedRaiseSaysWhyAndKeepsThePriority)
{
    EXPECT_EQ(InChild([] {
                  std::string why;
                  if (!SetProcessPriority(0, why))
                      return 1;
                  const bool raised = SetProcessPriority(1, why);
                  if (raised)
                      return CurrentNiceness() == 0 ? 0 : 2;
                  return !why.empty() && CurrentNiceness() == 19 ? 0 : 3;
              }),
              0);
}

// A thread's own niceness leaves the other threads of the process where they were.
TEST(ProcessPriority, OneThreadAloneGoesIdle)
{
    EXPECT_EQ(InChild([] {
                  const int before = CurrentNiceness();
                  int inThread = -100;
                  std::thread([&inThread] {
                      std::string why;
                      if (SetCurrentThreadNiceness(19, why))
                          inThread = CurrentNiceness();
                  }).join();
                  return inThread == 19 && CurrentNiceness() == before ? 0 : 1;
              }),
              0);
}
