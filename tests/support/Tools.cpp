/*
 * Runs outside programs with a time limit and collects their output, and builds the sox helpers on
 * that. RunTool gives the child two pipes, empties them while it waits for the child's end, and
 * reads what is left afterwards. A run that could not start or took too long comes back as an
 * empty result with exit code -1, which the sample helpers turn into an empty list.
 */
#include "support/Tools.h"

#include <QStandardPaths>
#include <QString>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

bool HaveTool(const std::string& aProgram)
{
    return !QStandardPaths::findExecutable(QString::fromStdString(aProgram)).isEmpty();
}

std::string MissingTools(std::initializer_list<std::string> aPrograms)
{
    std::string missing;
    for (const std::string& p : aPrograms)
        if (!HaveTool(p))
            missing += (missing.empty() ? "" : " and ") + p;
    return missing;
}

namespace {

// A pipe whose ends close with it.
class TToolPipe {
public:
    // If pipe2 fails both ends stay -1, which RunTool checks before it starts anything.
    TToolPipe()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) == 0) {
            ReadEnd = fds[0];
            WriteEnd = fds[1];
        }
    }
    ~TToolPipe()
    {
        Close(ReadEnd);
        Close(WriteEnd);
    }
    TToolPipe(const TToolPipe&) = delete;
    TToolPipe& operator=(const TToolPipe&) = delete;

    static void Close(int& aFd)
    {
        if (aFd >= 0)
            ::close(aFd);
        // Marks the end as closed, so that the destructor does not close a number that may by then
        // belong to another file.
        aFd = -1;
    }

    int ReadEnd = -1;
    int WriteEnd = -1;
};

// Appends what the pipes hold now to their texts; an end reached is closed. Wait: milliseconds
// to wait for the first bytes.
void ReadToolPipes(TToolPipe& aOut, TToolPipe& aErr, TToolResult& aResult, int aWait)
{
    // poll skips a negative descriptor, so a pipe that has already reached its end can stay in the
    // array.
    pollfd fds[2] = {{aOut.ReadEnd, POLLIN, 0}, {aErr.ReadEnd, POLLIN, 0}};
    if (::poll(fds, 2, aWait) <= 0)
        return;
    int* ends[2] = {&aOut.ReadEnd, &aErr.ReadEnd};
    std::string* texts[2] = {&aResult.Out, &aResult.Err};
    char buffer[65536];
    for (int i = 0; i < 2; ++i) {
        // A hang-up counts as readable too: only the read that returns 0 shows that the end is
        // reached and lets it be closed.
        if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0)
            texts[i]->append(buffer, size_t(n));
        else if (n == 0 || errno != EINTR)
            TToolPipe::Close(*ends[i]);
    }
}

}   // namespace

// Started with posix_spawn rather than QProcess: QProcess starts its child with vfork semantics,
// and under ThreadSanitizer that child leaves the calling thread's sanitizer state broken, so that
// no later lock of that thread is seen and a run fills with false race reports.
TToolResult RunTool(const std::string& aProgram, const std::vector<std::string>& aArgs, int aTimeoutMs)
{
    TToolPipe out, err;
    if (out.ReadEnd < 0 || err.ReadEnd < 0)
        return {};
    // argv wants pointers to non-const characters; they point into aProgram and aArgs, which
    // outlive the spawn.
    std::vector<char*> argv{const_cast<char*>(aProgram.c_str())};
    for (const std::string& a : aArgs)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The copies made by dup2 lose the close-on-exec flag, so the child keeps just these two and
    // not the pipe ends themselves.
    posix_spawn_file_actions_adddup2(&actions, out.WriteEnd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.WriteEnd, STDERR_FILENO);
    pid_t pid = 0;
    const int failed = ::posix_spawnp(&pid, aProgram.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While this process held the write ends itself, the pipes would never report their end.
    TToolPipe::Close(out.WriteEnd);
    TToolPipe::Close(err.WriteEnd);
    if (failed != 0)
        return {};
    TToolResult r;
    // The tool's end, not the pipes' end, finishes the run: a process it left behind may hold them.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(aTimeoutMs);
    int status = 0;
    pid_t ended = 0;
    // The pipes are emptied between the checks: a tool that fills a pipe nobody reads would block
    // and never end.
    while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0) {
        if (std::chrono::steady_clock::now() >= until) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            // What the tool had written until then is dropped along with it.
            return {};
        }
        ReadToolPipes(out, err, r, 20);
    }
    // Takes what was still in the pipes when the tool ended. The zero wait and the limit of 1000
    // rounds keep a process that still holds or fills a pipe from stalling the test.
    for (int drained = 0; drained < 1000 && (out.ReadEnd >= 0 || err.ReadEnd >= 0); ++drained)
        ReadToolPipes(out, err, r, 0);
    // A tool ended by a signal has no exit code of its own and counts as -1.
    r.ExitCode = ended == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TToolResult SoxTone(const std::string& aFile, int aRate, int aChannels, double aSeconds, double aGainDb)
{
    return RunTool("sox", {"-n", "-r", std::to_string(aRate), "-c", std::to_string(aChannels), "-b", "16", aFile,
                           "synth", std::to_string(aSeconds), "sine", "440", "gain", std::to_string(aGainDb)});
}

std::vector<int16_t> SoxSamples16(const std::string& aFile, bool aRaw)
{
    std::vector<std::string> args;
    // A raw file has no header, so its format must be told to sox ahead of the file name.
    if (aRaw)
        args = {"-t", "raw", "-r", "44100", "-c", "2", "-e", "signed", "-b", "16"};
    args.insert(args.end(), {aFile, "-t", "raw", "-e", "signed", "-b", "16", "-"});
    const TToolResult r = RunTool("sox", args);
    if (r.ExitCode != 0)
        return {};
    // Two bytes make a sample, and an odd last byte is left out: 5 bytes give 2 samples, and 4
    // bytes are copied.
    std::vector<int16_t> samples(r.Out.size() / 2);
    std::memcpy(samples.data(), r.Out.data(), samples.size() * 2);
    return samples;
}

std::vector<int16_t> SoxSweep16(int aChannels, double aSeconds, const std::string& aSweep, double aVolume)
{
    const TToolResult r =
        RunTool("sox", {"-D", "-n", "-r", "44100", "-c", std::to_string(aChannels), "-b", "16", "-e", "signed", "-t",
                        "raw", "-", "synth", std::to_string(aSeconds), "sine", aSweep, "vol", std::to_string(aVolume)});
    if (r.ExitCode != 0)
        return {};
    std::vector<int16_t> samples(r.Out.size() / 2);
    std::memcpy(samples.data(), r.Out.data(), samples.size() * 2);
    return samples;
}
