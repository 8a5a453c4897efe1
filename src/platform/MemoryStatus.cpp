#include "platform/MemoryStatus.h"

#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

namespace {

// The "Name:   1234 kB" lines of a /proc file, in bytes.
std::map<std::string, uint64_t> ProcKilobytes(const char* aFileName)
{
    std::map<std::string, uint64_t> values;
    std::ifstream in(aFileName);
    std::string line;
    while (std::getline(in, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::istringstream fields(line.substr(colon + 1));
        uint64_t kb = 0;
        std::string unit;
        if (fields >> kb >> unit && unit == "kB")
            values[line.substr(0, colon)] = kb * 1024;
    }
    return values;
}

std::optional<uint64_t> ValueOf(const std::map<std::string, uint64_t>& aValues, const std::string& aKey)
{
    const auto found = aValues.find(aKey);
    return found == aValues.end() ? std::nullopt : std::optional<uint64_t>(found->second);
}

// The size of the address space a process may use: its own limit, else what the
// architecture gives user space (47 address bits on the common 64-bit machines).
uint64_t AddressSpaceLimit()
{
    const uint64_t userSpace = sizeof(void*) >= 8 ? uint64_t(1) << 47 : uint64_t(3) << 30;
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < userSpace)
        return limit.rlim_cur;
    return userSpace;
}

uint64_t AddressSpaceInUse()
{
    std::ifstream in("/proc/self/statm");
    uint64_t pages = 0;
    if (!(in >> pages))
        return 0;
    return pages * uint64_t(sysconf(_SC_PAGESIZE));
}

}   // namespace

bool GetMemoryStatusEx(TMemoryStatusEx& aStatus)
{
    aStatus = {};
    struct sysinfo info {};
    if (sysinfo(&info) != 0)
        return false;
    const uint64_t unit = info.mem_unit ? info.mem_unit : 1;
    aStatus.TotalPhys = uint64_t(info.totalram) * unit;
    // MemAvailable counts the page cache the kernel can give back; free RAM alone would make
    // a machine with a warm cache look full. Kernels without it get free + buffer memory.
    aStatus.AvailPhys = ValueOf(ProcKilobytes("/proc/meminfo"), "MemAvailable")
                            .value_or((uint64_t(info.freeram) + info.bufferram) * unit);
    if (aStatus.AvailPhys > aStatus.TotalPhys)
        aStatus.AvailPhys = aStatus.TotalPhys;
    if (aStatus.TotalPhys > 0)
        aStatus.MemoryLoad = uint32_t((aStatus.TotalPhys - aStatus.AvailPhys) * 100 / aStatus.TotalPhys);

    // The page-file figures stand for the commit limit: what all processes together can hold,
    // which is RAM plus swap. The kernel's own CommitLimit applies only in strict overcommit
    // mode and would understate it everywhere else.
    aStatus.TotalPageFile = aStatus.TotalPhys + uint64_t(info.totalswap) * unit;
    aStatus.AvailPageFile = aStatus.AvailPhys + uint64_t(info.freeswap) * unit;

    aStatus.TotalVirtual = AddressSpaceLimit();
    const uint64_t used = AddressSpaceInUse();
    aStatus.AvailVirtual = used < aStatus.TotalVirtual ? aStatus.TotalVirtual - used : 0;
    aStatus.AvailExtendedVirtual = 0;
    return true;
}

bool GetProcessMemoryCounters(TProcessMemoryCounters& aCounters)
{
    aCounters = {};
    const auto status = ProcKilobytes("/proc/self/status");
    const auto rss = ValueOf(status, "VmRSS"), peakRss = ValueOf(status, "VmHWM");
    const auto data = ValueOf(status, "VmData"), stack = ValueOf(status, "VmStk");
    const auto peakSize = ValueOf(status, "VmPeak");
    if (!rss || !peakRss || !data || !stack || !peakSize)
        return false;
    aCounters.WorkingSetSize = *rss;
    aCounters.PeakWorkingSetSize = *peakRss;
    // The private memory the process has committed: its data segments and its stack, what the
    // kernel charges against the commit limit.
    aCounters.PagefileUsage = *data + *stack;
    // The kernel keeps no peak of that, only of the whole address space (mapped files included).
    aCounters.PeakPagefileUsage = std::max(*peakSize, aCounters.PagefileUsage);
    return true;
}
