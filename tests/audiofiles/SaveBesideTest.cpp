// The last step of a save, watched from outside: strace follows this process while the new file
// takes the old one's place.
#include "audiofiles/SaveBeside.h"

#include "support/SyscallTrace.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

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

    // Tracing starts only now, with both files already written, so the recorded calls are those of
    // ReplaceTarget.
    TSyscallTrace trace(dir.File("trace.log"), "rename,renameat,renameat2,fsync,fdatasync,syncfs,sync");
    if (!TSyscallTrace::Traced())
        GTEST_SKIP() << "strace cannot follow this process here";
    ASSERT_TRUE(ReplaceTarget(temp, target, why)) << why;
    const std::vector<std::string> lines = trace.Lines();

    std::ostringstream all;
    // The line count stands for "no rename seen". As no index exceeds it, the test i > renamed
    // below also ignores a folder sync that comes before the rename.
    size_t renamed = lines.size();
    bool folderSynced = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        all << lines[i] << "\n";
        // The rename must name the target. The sync must be an fsync that returned 0 on the folder
        // itself: the closing bracket right behind the folder's path keeps a sync of a file inside
        // it from counting.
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
