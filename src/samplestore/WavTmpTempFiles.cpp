/*
 * Decides whether a sample store lives in memory or in temporary files, and finds the folder and
 * name for the files. OpenSampleBuffer runs the whole path: it closes the store, lets UseTempFiles
 * choose, asks PrivateTempFolder and MakeTempFileName for a place when files are wanted, and opens
 * the store, where an empty name means memory. Names carry the process prefix, by which
 * DeleteOwnTempFiles recognises leftovers.
 */
#include "samplestore/WavTmpTempFiles.h"

#include "platform/MemoryStatus.h"
#include "samplestore/WavLoad.h"
#include "samplestore/WavTmp.h"
#include "samplestore/WavTmpText.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

uint32_t MillisecondTime()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

// True when Path is a real folder (no link) of this user that nobody else may enter.
bool OwnPrivateFolder(const std::string& aPath)
{
    // The checks and the mode change go through this descriptor, so they concern one and the same
    // folder even if the path is renamed meanwhile.
    const int fd = ::open(aPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
    // Rights for group or others are taken away, not refused: 0755 has 055 set and becomes 0700.
    if (ok && (info.st_mode & 077) != 0)
        ok = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return ok;
}

// "~arv" and the process id as 8 hex digits: how every temporary name of this process begins.
std::string OwnNamePrefix()
{
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "~arv%08X", unsigned(::getpid()));
    return prefix;
}

}   // namespace

std::string MakeTempFileName(const std::string& aFolder, const std::string& aExtension)
{
    static std::mutex lock;
    static uint32_t lastTime = 0;
    uint32_t time = 0;
    {
        const std::lock_guard guard(lock);
        // The lock stays held while sleeping, so threads asking in the same millisecond leave one
        // after the other, each with a time of its own.
        while ((time = MillisecondTime()) == lastTime)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        lastTime = time;
    }
    std::string extension = TrimBlanks(aExtension);
    if (extension.empty())
        extension = ".tmp";
    else if (extension.front() != '.')
        extension.insert(extension.begin(), '.');
    std::string name = aFolder;
    if (!name.empty() && name.back() != '/')
        name += '/';
    char unique[16];
    std::snprintf(unique, sizeof unique, "%08X~", unsigned(time));
    // Folder "/tmp/x", process 0x1A2B and time 0x12D687 give "/tmp/x/~arv00001A2B0012D687~.tmp".
    return name + OwnNamePrefix() + unique + extension;
}

namespace {

std::string TempBaseFolder(const std::string& aFolder)
{
    std::string base = TrimBlanks(aFolder);
    if (base.empty()) {
        std::error_code error;
        base = std::filesystem::temp_directory_path(error).string();
        if (error)
            base = "/tmp";
    }
    // "/tmp//" becomes "/tmp", while the root "/" keeps its only slash.
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base;
}

std::string SharedPrivateFolder(const std::string& aBase)
{
    return aBase + "/aurivestra-" + std::to_string(::geteuid());
}

}   // namespace

int DeleteOwnTempFiles(const std::string& aFolder)
{
    const std::string prefix = OwnNamePrefix();
    const std::string base = TempBaseFolder(aFolder);
    int removed = 0;
    for (const std::string& folder : {base, SharedPrivateFolder(base)}) {
        // The non-throwing walk: a folder that cannot be read to its end must not break the close.
        std::error_code error;
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            // An error of its own for each entry: a file that cannot be checked or removed is
            // passed over and the walk goes on.
            std::error_code fileError;
            if (name.starts_with(prefix) && name.ends_with(".tmp") && it->is_regular_file(fileError) &&
                std::filesystem::remove(it->path(), fileError))
                ++removed;
        }
    }
    return removed;
}

std::string PrivateTempFolder(const std::string& aFolder)
{
    const std::string base = TempBaseFolder(aFolder);
    const std::string shared = SharedPrivateFolder(base);
    // A folder that exists already is welcome, but only after OwnPrivateFolder has checked its
    // owner and mode.
    if ((::mkdir(shared.c_str(), 0700) == 0 || errno == EEXIST) && OwnPrivateFolder(shared))
        return shared;
    // The usual name is taken by something that is not ours: a fresh folder nobody can guess.
    std::vector<char> pattern(base.begin(), base.end());
    const std::string suffix = "/aurivestra-XXXXXX";
    pattern.insert(pattern.end(), suffix.begin(), suffix.end());
    // mkdtemp writes the final name over the X characters, so it needs a writable buffer ending in
    // a null.
    pattern.push_back('\0');
    if (::mkdtemp(pattern.data()) && OwnPrivateFolder(pattern.data()))
        return pattern.data();
    return {};
}

bool UseTempFiles(int aMode, int64_t aLimitMB, uint64_t aAvailablePhysicalBytes)
{
    if (aMode <= 0)
        return false;
    if (aMode == 1)
        return true;
    // Whole megabytes are compared: with a limit of 512, 536,870,911 free bytes count as 511 and
    // choose files, while one byte more gives 512 and stays in memory.
    return int64_t(aAvailablePhysicalBytes / 1048576) < aLimitMB;
}

bool UseTempFiles(int aMode, int64_t aLimitMB)
{
    TMemoryStatusEx status;
    // Without the figures, files are the choice that cannot run the machine out of memory.
    if (aMode >= 2 && !GetMemoryStatusEx(status))
        return true;
    // For modes 0 and 1 the memory was not queried; the other overload decides them without
    // looking at the figure.
    return UseTempFiles(aMode, aLimitMB, status.AvailPhys);
}

bool OpenSampleBuffer(TWavTmp& aStore, std::unique_ptr<TWavLoad> aLoader, const TSampleBufferSettings& aSettings)
{
    // The store is closed before anything can fail, so a false for want of a folder leaves it
    // closed, and the loader is destroyed with the parameter.
    aStore.Close();
    std::string name;
    if (UseTempFiles(aSettings.TempFiles, aSettings.TempFileLimit)) {
        const std::string folder = PrivateTempFolder(aSettings.TempFolder);
        if (folder.empty())
            return false;
        name = MakeTempFileName(folder, ".tmp");
    }
    return aStore.Open(name, std::move(aLoader), aSettings.WindowsWriteCache);
}
