/*
 * Keeps one deadline that test events move and a background thread waits on. Each event replaces
 * the watched name, limit and deadline under the lock and wakes the thread. If a deadline passes
 * unchanged, the thread aborts the process.
 */
#include "support/HangWatch.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr std::chrono::seconds TestLimit{300};
constexpr std::chrono::seconds ExitLimit{60};

}   // namespace

// The thread is declared last, so the lock and the other members it uses exist before Run starts.
THangWatch::THangWatch() : thread([this] { Run(); }) {}

THangWatch::~THangWatch()
{
    {
        const std::lock_guard guard(lock);
        ending = true;
    }
    changed.notify_one();
    thread.join();
}

void THangWatch::OnTestStart(const testing::TestInfo& aTest)
{
    Watch(std::string(aTest.test_suite_name()) + "." + aTest.name(), TestLimit);
}

// An empty name makes Run wait without a deadline between tests.
void THangWatch::OnTestEnd(const testing::TestInfo&) { Watch({}, {}); }

void THangWatch::OnTestProgramEnd(const testing::UnitTest&) { Watch("the end of the test program", ExitLimit); }

void THangWatch::Watch(std::string aWhat, std::chrono::seconds aLimit)
{
    {
        const std::lock_guard guard(lock);
        watched = std::move(aWhat);
        limit = aLimit;
        deadline = std::chrono::steady_clock::now() + aLimit;
    }
    changed.notify_one();
}

void THangWatch::Run()
{
    std::unique_lock guard(lock);
    while (!ending) {
        // The deadline is checked again after a time-out, since Watch may have set a new one
        // before the wait got the lock back.
        if (watched.empty()) {
            changed.wait(guard);
        } else if (changed.wait_until(guard, deadline) == std::cv_status::timeout && !watched.empty() &&
                   std::chrono::steady_clock::now() >= deadline) {
            std::fprintf(stderr, "\n[  HUNG    ] %s: still running after %lld s; the test program ends here\n",
                         watched.c_str(), static_cast<long long>(limit.count()));
            std::fflush(stderr);
            std::abort();
        }
    }
}
