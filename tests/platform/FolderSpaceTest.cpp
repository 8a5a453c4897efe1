#include "platform/FolderSpace.h"

#include "support/TestEnv.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

// The folder's own file system answers, as the system's df tool sees it, for a folder and for
// one nested below it; a folder that does not exist gives nothing.
TEST(FolderSpace, AnswersForTheFolderAsDfDoes)
{
    ARV_SKIP_UNLESS_TOOLS("df");
    TTempDir dir;
    const std::filesystem::path nested = dir.Path() / "a" / "b";
    std::filesystem::create_directories(nested);
    const TToolResult df = RunTool("df", {"--output=avail,target", "-B1", dir.Path().string()});
    ASSERT_EQ(df.ExitCode, 0) << df.Err;
    std::istringstream lines(df.Out);
    std::string header, target;
    uint64_t avail = 0;
    std::getline(lines, header);
    lines >> avail >> target;

    for (const std::filesystem::path& folder : {dir.Path(), nested}) {
        SCOPED_TRACE(folder.string());
        const std::optional<TFolderSpace> space = FolderSpace(folder.string());
        ASSERT_TRUE(space);
        EXPECT_EQ(space->Root, target);
        // Other programs write meanwhile: within 256 MB of what df saw.
        EXPECT_LT(std::llabs(int64_t(space->FreeBytes) - int64_t(avail)), 256LL << 20);
    }
    EXPECT_FALSE(FolderSpace((dir.Path() / "missing").string()));
}
