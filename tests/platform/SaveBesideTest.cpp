// The last step of a save, watched from outside: strace follows this process while the new file
// takes the old one's place.
#include "platform/SaveBeside.h"

#include "support/SyscallTrace.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <csignal>
#include <set>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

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

// Savers run on several threads at once: none may touch the process's mask, which every other
// thread's new files are made with.
TEST(SaveBeside, ANewTargetGetsTheMaskedRightsAndTheMaskStays)
{
    ARV_SKIP_UNLESS_TOOLS("strace");
    TTempDir dir;
    const std::filesystem::path target = dir.Path() / "new.wav";
    std::string temp, why;
    ASSERT_TRUE(ReserveBeside(target, ".wav", temp, why)) << why;
    const mode_t before = ::umask(027);
    bool replaced = false, traced = false;
    std::vector<std::string> calls;
    {
        TSyscallTrace trace(dir.File("trace.log"), "umask");
        traced = TSyscallTrace::Traced();
        if (traced) {
            replaced = ReplaceTarget(temp, target, why);
            calls = trace.Lines();
        }
    }
    ::umask(before);
    if (!traced)
        GTEST_SKIP() << "strace cannot follow this process here";
    ASSERT_TRUE(replaced) << why;
    EXPECT_EQ(std::filesystem::status(target).permissions(), std::filesystem::perms(0640));
    EXPECT_TRUE(calls.empty()) << calls.front();
}

// A save killed while it writes: a child process reserves the new file beside Target, writes
// into it and is killed. Returns the file it left.
std::string KilledSave(const std::filesystem::path& aTarget)
{
    std::string temp, why;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        if (ReserveBeside(aTarget, ".wav", temp, why)) {
            std::ofstream(temp) << std::string(5000, 'x');
            const std::string line = temp + "\n";
            (void)!::write(pipeFds[1], line.data(), line.size());
        }
        ::raise(SIGKILL);
    }
    ::close(pipeFds[1]);
    std::string left;
    char c;
    while (::read(pipeFds[0], &c, 1) == 1 && c != '\n')
        left += c;
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? left : std::string();
}

TEST(SaveBeside, WhatAKilledSaveLeftGoesWithTheNextSaveOrStart)
{
    TTempDir dir;
    const std::filesystem::path target = dir.Path() / "song.wav";
    const std::filesystem::path other = dir.Path() / "other.wav";
    std::ofstream(target) << "old";

    // The next save of that file.
    const std::string left = KilledSave(target);
    ASSERT_FALSE(left.empty());
    ASSERT_TRUE(std::filesystem::exists(left));
    const std::string otherLeft = KilledSave(other);
    ASSERT_FALSE(otherLeft.empty());
    std::string live, why;
    ASSERT_TRUE(ReserveBeside(target, ".wav", live, why)) << why;   // a save of this process at work
    EXPECT_EQ(WriteBeside(target.string(), "new", ".wav"), "");
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_TRUE(std::filesystem::exists(otherLeft));   // another file's: its own save or the start
    EXPECT_TRUE(std::filesystem::exists(live));
    EXPECT_EQ(ReadFileBytes(target.string()), "new");

    // The next start.
    const std::filesystem::path lookalike = dir.Path() / ".song.wav.~save-abcdef.wav";
    std::ofstream(lookalike) << "not ours";
    RemoveKilledSaves(dir.Path());
    EXPECT_EQ(FileNamesIn(dir.Path()), (std::set<std::string>{"song.wav", lookalike.filename().string(),
                                                              std::filesystem::path(live).filename().string()}));
}

}   // namespace
