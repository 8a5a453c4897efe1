// The last step of a save, watched from outside: strace follows this process while the new file
// takes the old one's place.
#include "audiofiles/SaveBeside.h"

#include "support/TestEnv.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The file system calls of this process's main thread (named by strace with the paths of their
// descriptors) while the object lives.
class TSyscallTrace {
public:
    TSyscallTrace(const std::string& aLog, const std::string& aCalls) : log(aLog)
    {
        const std::string self = std::to_string(::getpid());
        tracer = ::fork();
        if (tracer == 0) {
            ::execlp("strace", "strace", "-y", "-e", ("trace=" + aCalls).c_str(), "-o", aLog.c_str(), "-p",
                     self.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!Traced() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~TSyscallTrace() { Stop(); }

    static bool Traced()
    {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("TracerPid:", 0) == 0)
                return std::stoi(line.substr(10)) != 0;
        return false;
    }
    std::vector<std::string> Lines()
    {
        Stop();
        std::ifstream in(log);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

private:
    void Stop()
    {
        if (tracer <= 0)
            return;
        ::kill(tracer, SIGINT);
        ::waitpid(tracer, nullptr, 0);
        tracer = -1;
    }
    std::string log;
    pid_t tracer = -1;
};

TEST(SaveBeside, TheFolderReachesTheDiskAfterTheRename)
{
    ARV_SKIP_UNLESS_TOOLS("strace");
    TTempDir dir;
    const std::filesystem::path folder = dir.Path() / "music";
    std::filesystem::create_directory(folder);
    const std::filesystem::path target = folder / "song.wav";
    std::ofstream(target) << "old";
    std::string temp, why;
    ASSERT_TRUE(ReserveBeside(target, ".wav", temp, why)) << why;
    std::ofstream(temp) << "new";

    TSyscallTrace trace(dir.File("trace.log"), "rename,renameat,renameat2,fsync,fdatasync,syncfs,sync");
    if (!TSyscallTrace::Traced())
        GTEST_SKIP() << "strace cannot follow this process here";
    ASSERT_TRUE(ReplaceTarget(temp, target, why)) << why;
    const std::vector<std::string> lines = trace.Lines();

    std::ostringstream all;
    size_t renamed = lines.size();
    bool folderSynced = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        all << lines[i] << "\n";
        if (lines[i].find("rename") != std::string::npos && lines[i].find(target.string()) != std::string::npos)
            renamed = i;
        else if (i > renamed && lines[i].rfind("fsync(", 0) == 0 &&
                 lines[i].find("<" + folder.string() + ">") != std::string::npos &&
                 lines[i].find("= 0") != std::string::npos)
            folderSynced = true;
    }
    EXPECT_LT(renamed, lines.size()) << all.str();
    EXPECT_TRUE(folderSynced) << all.str();
    std::ifstream in(target);
    std::string content;
    in >> content;
    EXPECT_EQ(content, "new");
}

}   // namespace
