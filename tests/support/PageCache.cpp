/*
 * Measures how much of a file sits in the page cache by mapping it and asking mincore about each
 * page. PageCacheWorksIn applies this to a file of its own, once after writing it and once after
 * asking the system to drop it.
 */
#include "support/PageCache.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

double CachedFraction(int aFd)
{
    struct stat info {};
    if (::fstat(aFd, &info) != 0 || info.st_size <= 0)
        return -1;
    const auto size = size_t(info.st_size);
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, aFd, 0);
    if (map == MAP_FAILED)
        return -1;
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    // Rounded up, as mincore fills one byte for a last partial page too: 5000 bytes with 4096-byte
    // pages need 2.
    std::vector<unsigned char> resident((size + page - 1) / page);
    const bool known = ::mincore(map, size, resident.data()) == 0;
    ::munmap(map, size);
    if (!known)
        return -1;
    size_t cached = 0;
    // Just the lowest bit tells residency; the other bits are reserved.
    for (unsigned char r : resident)
        cached += r & 1;
    return double(cached) / double(resident.size());
}

double CachedFraction(const std::string& aFile)
{
    const int fd = ::open(aFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const double fraction = CachedFraction(fd);
    ::close(fd);
    return fraction;
}

bool PageCacheWorksIn(const std::string& aFolder)
{
    const std::string file = aFolder + "/page-cache-probe";
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const std::vector<char> data(size_t(4) << 20, 'x');
    // Synced first, because POSIX_FADV_DONTNEED does not drop pages that are still dirty.
    const bool written = ::write(fd, data.data(), data.size()) == ssize_t(data.size()) && ::fdatasync(fd) == 0;
    const double kept = CachedFraction(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    const double dropped = CachedFraction(fd);
    ::close(fd);
    ::unlink(file.c_str());
    // The test for 0 or more keeps a failed measurement, -1, from passing as dropped.
    return written && kept > 0.5 && dropped >= 0 && dropped < 0.5;
}
