/*
 * Runs work where writes fail for lack of room, on a small mounted file system or else under a
 * file-size limit. Both ways share one order: aPrepare writes its files first, and only then is
 * the room taken away. The call joins its thread, so the callbacks it captures by reference stay
 * alive.
 */
#include "support/FullDisk.h"

#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Writes a file until the file system refuses another byte.
void FillUp(const std::filesystem::path& aFolder)
{
    const int fd = ::open((aFolder / ".filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    const std::vector<char> block(512, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    // Saved at once, because close may change errno.
    const int error = errno;
    ::close(fd);
    ASSERT_EQ(error, ENOSPC) << std::strerror(error);
}

}   // namespace

void RunOnFullDisk(const std::filesystem::path& aFolder, const std::function<void()>& aPrepare,
                   const std::function<void(const TFullDisk&)>& aWork)
{
    // MS_PRIVATE comes before the tmpfs mount so that the mount does not spread to the rest of the
    // system.
    std::thread([&] {
        // The thread's own view of the mounts goes with the thread.
        const bool mounted =
            ::unshare(CLONE_FS | CLONE_NEWNS) == 0 &&
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            ::mount("arvfull", aFolder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0700") == 0;
        if (!mounted)
            std::printf("[ note     ] no small file system can be mounted here (%s): writes fail on a file-size "
                        "limit instead\n",
                        std::strerror(errno));
        aPrepare();
        if (mounted) {
            FillUp(aFolder);
            aWork({true, std::strerror(ENOSPC)});
            return;
        }
        // The limit holds for the whole process, so other threads' file writes fail too until it
        // goes out of scope.
        const TFileSizeLimit limit(0);
        ASSERT_TRUE(limit.Set());
        aWork({false, std::strerror(EFBIG)});
    }).join();
}
