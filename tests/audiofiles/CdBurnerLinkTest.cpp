#include "audiofiles/CdBurnerLink.h"

#include "support/PeerInstance.h"
#include "foundation/ArvCfg.h"
#include "foundation/CacheIniFile.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "support/TestEnv.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

TEST(CdBurnerLink, ProgramsByType)
{
    EXPECT_EQ(CdBurnerProgram(1).Socket, "AurivestraCDBurnMainWindow");
    EXPECT_EQ(CdBurnerProgram(1).Folder, "CDBurn/");
    for (const int type : {0, 2, -1}) {
        EXPECT_EQ(CdBurnerProgram(type).Socket, "AurivestraCDBurnerMainWindow");
        EXPECT_EQ(CdBurnerProgram(type).Program, "AurivestraCDBurner");
    }
}

TEST(CdBurnerLink, ARunningBurnerIsActivatedAndGetsTheCommandLine)
{
    std::mutex m;
    std::vector<std::string> requests;
    const TPeer burner("AurivestraCDBurnerMainWindow", [&](const std::string& aRequest) {
        const std::scoped_lock lock(m);
        requests.push_back(aRequest);
        return std::string("ok");
    });
    EXPECT_TRUE(RunCdBurner("-speed 4 -device \"Drive 1\"", " /music/side a.kcd ", true));
    EXPECT_TRUE(RunCdBurner("", "", false));   // nothing to say: nothing sent
    const std::scoped_lock lock(m);
    EXPECT_EQ(requests,
              (std::vector<std::string>{"ACTIVATE", "KCDB -speed 4 -device \"Drive 1\" \" /music/side a.kcd \""}));
}

// The burner of this build, started with a question, answers it in its file and ends by itself.
TEST(CdBurnerLink, AStartedBurnerGetsTheCommandAsItsArguments)
{
    const TTempDir dir;
    const std::string answer = dir.File("drives list.tmp");
    ASSERT_TRUE(RunCdBurner("-devicelist \"" + answer + "\"", "", false));
    for (int waited = 0; waited < 400 && !std::filesystem::exists(answer); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(std::filesystem::exists(answer));
}

}   // namespace
