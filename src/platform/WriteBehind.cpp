#include "platform/WriteBehind.h"

#include <cerrno>
#include <fcntl.h>
#include <utility>

bool TWriteBehind::Unsupported(int aError)
{
    if (aError != EINVAL && aError != ESPIPE && aError != ENOSYS && aError != EOPNOTSUPP) {
        errno = aError;
        return false;
    }
    fd = -1;
    pending = {0, 0};
    inFlight.clear();
    inFlightBytes = 0;
    return true;
}

bool TWriteBehind::Retire(const TRange& aRange)
{
    constexpr unsigned Wait = SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
    if (::sync_file_range(fd, aRange.Offset, aRange.Bytes, Wait) != 0)
        return Unsupported(errno);
    // Advice only: pages the kernel keeps after all cost memory, not data.
    ::posix_fadvise(fd, aRange.Offset, aRange.Bytes, POSIX_FADV_DONTNEED);
    return true;
}

bool TWriteBehind::Written(int64_t aOffset, int64_t aBytes)
{
    if (fd < 0 || aBytes <= 0)
        return true;
    if (pending.Bytes > 0 && pending.Offset + pending.Bytes == aOffset) {
        pending.Bytes += aBytes;
    } else {
        if (!Send())
            return false;
        pending = {aOffset, aBytes};
    }
    return pending.Bytes < SendBytes || Send();
}

bool TWriteBehind::Send()
{
    if (fd < 0 || pending.Bytes == 0)
        return true;
    const TRange range = std::exchange(pending, {0, 0});
    if (::sync_file_range(fd, range.Offset, range.Bytes, SYNC_FILE_RANGE_WRITE) != 0)
        return Unsupported(errno);
    inFlight.push_back(range);
    inFlightBytes += range.Bytes;
    // The range just sent stays on its way; the older ones are waited for once enough follow.
    while (inFlightBytes > InFlightBytes && inFlight.size() > 1)
        if (!RetireOldest())
            return false;
    return true;
}

bool TWriteBehind::Drain()
{
    bool ok = Send();
    while (!inFlight.empty())
        ok = RetireOldest() && ok;   // a range the disk failed on does not keep the others cached
    return ok;
}

bool TWriteBehind::RetireOldest()
{
    const TRange oldest = inFlight.front();
    inFlight.pop_front();
    inFlightBytes -= oldest.Bytes;
    return Retire(oldest);
}
