/*
 * Checks the memory figures of the machine and of this process against each other, since their
 * exact values differ from run to run. One test lowers the process's address-space limit for a
 * moment, and another allocates a block and compares the counters before and after.
 */
#include "platform/MemoryStatus.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <vector>

TEST(MemoryStatus, FiguresOfThisMachineAgree)
{
    TMemoryStatusEx status;
    // Set to a nonzero value so that the zero expected below must come from the call.
    status.AvailExtendedVirtual = 1;
    ASSERT_TRUE(GetMemoryStatusEx(status));
    EXPECT_GT(status.TotalPhys, 0u);
    EXPECT_LE(status.AvailPhys, status.TotalPhys);
    EXPECT_LE(status.MemoryLoad, 100u);
    EXPECT_GE(status.TotalPageFile, status.TotalPhys);
    EXPECT_LE(status.AvailPageFile, status.TotalPageFile);
    EXPECT_GE(status.AvailPageFile, status.AvailPhys);
    EXPECT_GT(status.AvailVirtual, 0u);
    EXPECT_LT(status.AvailVirtual, status.TotalVirtual);
    EXPECT_EQ(status.AvailExtendedVirtual, 0u);
}

TEST(MemoryStatus, VirtualFollowsTheAddressSpaceLimit)
{
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
    rlimit lowered = saved;
    // Only the soft limit is lowered, so it can be raised again without privileges.
    lowered.rlim_cur = rlim_t(64) << 30;
    if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < lowered.rlim_cur)
        GTEST_SKIP() << "the hard address-space limit is below 64 GiB";
    ASSERT_EQ(setrlimit(RLIMIT_AS, &lowered), 0);
    TMemoryStatusEx status;
    const bool ok = GetMemoryStatusEx(status);
    // Restored before any assertion can leave the test, or the limit would stay for the tests
    // after it.
    setrlimit(RLIMIT_AS, &saved);
    ASSERT_TRUE(ok);
    EXPECT_EQ(status.TotalVirtual, uint64_t(64) << 30);
}

TEST(MemoryStatus, ProcessCountersGrowWithTouchedMemory)
{
    TProcessMemoryCounters before;
    ASSERT_TRUE(GetProcessMemoryCounters(before));
    EXPECT_GT(before.WorkingSetSize, 0u);
    EXPECT_LE(before.WorkingSetSize, before.PeakWorkingSetSize);
    EXPECT_LE(before.PagefileUsage, before.PeakPagefileUsage);

    constexpr size_t size = size_t(64) << 20;
    std::vector<char> block(size, 1);                    // written, so resident and committed
    asm volatile("" : : "g"(block.data()) : "memory");   // written before the counters are read
    TProcessMemoryCounters after;
    ASSERT_TRUE(GetProcessMemoryCounters(after));
    // Asks for half the block, 32 of 64 MiB, which leaves room for other memory of the process
    // being released in between.
    EXPECT_GE(after.WorkingSetSize, before.WorkingSetSize + size / 2);
    EXPECT_GE(after.PagefileUsage, before.PagefileUsage + size / 2);
    EXPECT_GE(after.PeakWorkingSetSize, after.WorkingSetSize);
    EXPECT_GE(after.PeakPagefileUsage, after.PagefileUsage);
}
