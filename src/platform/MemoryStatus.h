#pragma once
#include <cstdint>

// Memory figures of the machine and of this process, as 64-bit byte counts.
struct TMemoryStatusEx {
    uint32_t MemoryLoad = 0;   // percentage of physical memory in use, 0..100
    uint64_t TotalPhys = 0, AvailPhys = 0, TotalPageFile = 0, AvailPageFile = 0, TotalVirtual = 0, AvailVirtual = 0,
             AvailExtendedVirtual = 0;
};

// Fills the record from the kernel (/proc/meminfo, sysinfo, the address-space limit of this
// process); false when the figures cannot be read.
bool GetMemoryStatusEx(TMemoryStatusEx& aStatus);

// Memory figures of this process, in bytes.
struct TProcessMemoryCounters {
    uint64_t WorkingSetSize = 0, PeakWorkingSetSize = 0, PagefileUsage = 0, PeakPagefileUsage = 0;
};

// Fills the record from /proc/self/status; false when the figures cannot be read.
bool GetProcessMemoryCounters(TProcessMemoryCounters& aCounters);
