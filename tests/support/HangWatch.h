#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// Ends the test program, naming the test, when a test runs longer than a hang would take (a modal
// box that nobody answers, a device call that never returns), or when the program does not end
// within a minute of its last test. The program's other tests then still run in the next
// process instead of the whole suite waiting for ctest's time-out.
class THangWatch : public testing::EmptyTestEventListener {
public:
    THangWatch();
    ~THangWatch() override;
    THangWatch(const THangWatch&) = delete;
    THangWatch& operator=(const THangWatch&) = delete;

    void OnTestStart(const testing::TestInfo& aTest) override;
    void OnTestEnd(const testing::TestInfo& aTest) override;
    void OnTestProgramEnd(const testing::UnitTest& aUnitTest) override;

private:
    void Watch(std::string aWhat, std::chrono::seconds aLimit);
    void Run();

    std::mutex lock;
    std::condition_variable changed;
    std::string watched;   // empty: nothing to watch
    std::chrono::seconds limit{0};
    std::chrono::steady_clock::time_point deadline;
    bool ending = false;
    std::thread thread;
};
