#include "platform/WriteBehind.h"

#include <cerrno>
#include <fcntl.h>

bool TWriteBehind::Unsupported(int Error)
{
    if (Error != EINVAL && Error != ESPIPE && Error != ENOSYS && Error != EOPNOTSUPP) {
        errno = Error;
        return false;
    }
    fd = -1;
    inFlight.clear();
    inFlightBytes = 0;
    return true;
}

bool TWriteBehind::Retire(const TRange& Range)
{
    constexpr unsigned Wait = SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
    if (::sync_file_range(fd, Range.Offset, Range.Bytes, Wait) != 0)
        return Unsupported(errno);
    // Advice only: pages the kernel keeps after all cost memory, not data.
    ::posix_fadvise(fd, Range.Offset, Range.Bytes, POSIX_FADV_DONTNEED);
    return true;
}

bool TWriteBehind::Written(int64_t Offset, int64_t Bytes)
{
    if (fd < 0 || Bytes <= 0)
        return true;
    if (::sync_file_range(fd, Offset, Bytes, SYNC_FILE_RANGE_WRITE) != 0)
        return Unsupported(errno);
    inFlight.push_back({Offset, Bytes});
    inFlightBytes += Bytes;
    // The range just written stays on its way; the older ones are waited for once enough follow.
    while (inFlightBytes > InFlightBytes && inFlight.size() > 1)
        if (!RetireOldest())
            return false;
    return true;
}

bool TWriteBehind::Drain()
{
    bool ok = true;
    while (!inFlight.empty())
        ok = RetireOldest() && ok;   // a range the disk failed on does not keep the others cached
    return ok;
}

bool TWriteBehind::RetireOldest()
{
    const TRange oldest = inFlight.front();
    inFlight.erase(inFlight.begin());
    inFlightBytes -= oldest.Bytes;
    return Retire(oldest);
}
