#include "audiofiles/CdBurnerLink.h"

#include "foundation/ArvCfg.h"
#include "foundation/CacheIniFile.h"
#include "support/Patience.h"
#include "support/PeerInstance.h"
#include "support/TestEnv.h"

#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <vector>

namespace {

// Both burner kinds of the settings reach the helper of this build.
TEST(CdBurnerLink, BothBurnerKindsReachTheHelper)
{
    const TTempDir dir;
    const std::string answer = dir.File("drives.tmp");
    for (const int type : {1, 0}) {
        {
            TCacheIniFile ini(ConfigFileName());
            ini.WriteInteger("CDBurn", "Typ", type);
            ASSERT_TRUE(ini.UpdateFile());
        }
        std::filesystem::remove(answer);
        ASSERT_TRUE(RunCdBurner("-devicelist \"" + answer + "\"", "", false));
        EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(answer); }, PatienceMs)) << "kind " << type;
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

}   // namespace
