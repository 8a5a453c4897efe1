#include "platform/SaveBeside.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Reading the mask through umask() sets it for a moment: a file that another thread creates
// meanwhile gets the wrong rights, and two savers doing it at once can leave 0 behind for good.
// The kernel shows it without a change.
mode_t ProcessUmask()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Umask:", 0) == 0)
            return mode_t(std::stoul(line.substr(6), nullptr, 8));
    static const mode_t once = [] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return mask;
    }();
    return once;
}

// A save's new file is ".<target name>.~save<process id>-XXXXXX<suffix>": the process id tells a
// save at work from one whose process is gone.
constexpr char SaveMark[] = ".~save";

std::string TempPrefix(const fs::path& aTarget) { return "." + aTarget.filename().string() + SaveMark; }

// Whether Name is a save's new file whose process is gone. Names that only look alike (no
// process number, or one of a process that runs) stay.
bool IsKilledSave(const std::string& aName)
{
    const size_t mark = aName.rfind(SaveMark);
    if (aName.empty() || aName.front() != '.' || mark == std::string::npos)
        return false;
    size_t at = mark + sizeof SaveMark - 1;
    pid_t pid = 0;
    const size_t digits = at;
    while (at < aName.size() && aName[at] >= '0' && aName[at] <= '9' && at - digits < 9)
        pid = pid * 10 + (aName[at++] - '0');
    if (at == digits || at + 7 > aName.size() || aName[at] != '-' || pid <= 0 || pid == ::getpid())
        return false;
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

void RemoveKilledSavesWith(const fs::path& aFolder, const std::string& aPrefix)
{
    std::error_code ec;
    for (fs::directory_iterator it(aFolder.empty() ? fs::path(".") : aFolder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(aPrefix) && it->is_regular_file(ec) && !it->is_symlink(ec) && IsKilledSave(name))
            fs::remove(it->path(), ec);
    }
}

}   // namespace

void RemoveKilledSaves(const fs::path& aFolder) { RemoveKilledSavesWith(aFolder, "."); }

fs::path ResolveSaveTarget(const std::string& aFileName)
{
    std::error_code ec;
    const fs::path target = aFileName;
    return fs::is_symlink(target, ec) ? fs::canonical(target, ec) : target;
}

bool ReserveBeside(const fs::path& aTarget, const std::string& aSuffix, std::string& aTemp, std::string& aWhy)
{
    const std::string prefix = TempPrefix(aTarget);
    RemoveKilledSavesWith(aTarget.parent_path(), prefix);
    aTemp = (aTarget.parent_path() / (prefix + std::to_string(::getpid()) + "-XXXXXX" + aSuffix)).string();
    const int fd = ::mkstemps(aTemp.data(), int(aSuffix.size()));
    if (fd < 0) {
        aWhy = "cannot create a file in " + aTarget.parent_path().string() + ": " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    return true;
}

TRemoveFileOnExit::~TRemoveFileOnExit()
{
    if (!fileName.empty())
        ::unlink(fileName.c_str());
}

bool ReplaceTarget(const std::string& aTemp, const fs::path& aTarget, std::string& aWhy)
{
    struct stat info {};
    mode_t mode;
    if (::stat(aTarget.c_str(), &info) == 0) {
        mode = info.st_mode & 07777;
    } else {
        mode = 0666 & ~ProcessUmask();
    }
    if (::chmod(aTemp.c_str(), mode) != 0 || ::rename(aTemp.c_str(), aTarget.c_str()) != 0) {
        aWhy = "cannot replace " + aTarget.string() + ": " + std::strerror(errno);
        return false;
    }
    // The new name is kept by the folder: until the folder is on the disk, a crash can bring the
    // old file back after the save was reported done.
    const fs::path folder = aTarget.has_parent_path() ? aTarget.parent_path() : fs::path(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = fd >= 0 && (::fsync(fd) == 0 || errno == EINVAL);   // EINVAL: nothing to sync there
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    if (!synced) {
        aWhy = "cannot write the folder " + folder.string() + " to the disk: " + std::strerror(error);
        return false;
    }
    return true;
}

std::string WriteBeside(const std::string& aFileName, const std::string& aText, const std::string& aSuffix)
{
    const fs::path target = ResolveSaveTarget(aFileName);
    std::string temp, why;
    if (!ReserveBeside(target, aSuffix, temp, why))
        return why;
    TRemoveFileOnExit removeTemp(temp);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return "cannot open " + temp + ": " + std::strerror(errno);
    size_t written = 0;
    while (written < aText.size()) {
        const ssize_t n = ::write(fd, aText.data() + written, aText.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            why = "cannot write " + temp + ": " + std::strerror(n < 0 ? errno : ENOSPC);
            break;
        }
        written += size_t(n);
    }
    if (why.empty() && ::fsync(fd) != 0)
        why = "cannot write " + temp + " to the disk: " + std::strerror(errno);
    if (::close(fd) != 0 && why.empty())
        why = "cannot close " + temp + ": " + std::strerror(errno);
    if (!why.empty() || !ReplaceTarget(temp, target, why))
        return why;
    removeTemp.Keep();
    return {};
}

namespace {

// Empty, or why the file could not be put on the disk.
std::string SyncAndClose(int aFd, const std::string& aTemp)
{
    const int fd = aFd >= 0 ? aFd : ::open(aTemp.c_str(), O_RDONLY | O_CLOEXEC);
    std::string why;
    if (fd < 0 || ::fsync(fd) != 0)
        why = "cannot write " + aTemp + " to the disk: " + std::strerror(errno);
    if (fd >= 0 && ::close(fd) != 0 && why.empty())
        why = "cannot close " + aTemp + ": " + std::strerror(errno);
    return why;
}

}   // namespace

TFinishBeside::~TFinishBeside() { Wait(); }

void TFinishBeside::Add(int aFd, std::string aTemp, fs::path aTarget)
{
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return files.size() < 2; });
    files.push_back({aFd, std::move(aTemp), std::move(aTarget)});
    if (!thread.joinable())
        thread = std::jthread([this](std::stop_token aStop) { Run(aStop); });
    changed.notify_all();
}

void TFinishBeside::Run(std::stop_token aStop)
{
    std::unique_lock lock(mutex);
    while (changed.wait(lock, aStop, [&] { return !files.empty(); })) {
        const TFile file = files.front();   // only this thread removes the head
        lock.unlock();
        std::string why = SyncAndClose(file.Fd, file.Temp);
        const bool finished = why.empty() && ReplaceTarget(file.Temp, file.Target, why);
        if (!finished)
            ::unlink(file.Temp.c_str());
        lock.lock();
        if (!finished)
            failures.push_back({file.Target.string(), why});
        files.pop_front();
        changed.notify_all();
    }
}

std::vector<TFinishBeside::TFailure> TFinishBeside::Failures()
{
    const std::lock_guard lock(mutex);
    return std::exchange(failures, {});
}

std::vector<TFinishBeside::TFailure> TFinishBeside::Wait()
{
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return files.empty(); });
    return std::exchange(failures, {});
}
