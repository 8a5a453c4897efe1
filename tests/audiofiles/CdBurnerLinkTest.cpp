/*
 * Checks how the program talks to its CD burner: starting the helper for either configured kind,
 * handing arguments to a burner that already runs, and the text form of such a request. A peer
 * object plays the running burner and records what it receives, and CdBurnerRequestArguments turns
 * a request back into the list it was made from.
 */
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
        // Without this, the file left by the first kind would satisfy the wait for the second.
        std::filesystem::remove(answer);
        ASSERT_TRUE(RunCdBurner({"-devicelist", answer}, "", false));
        // The helper writes its answer in its own time, so the file is polled for.
        EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(answer); }, PatienceMs)) << "kind " << type;
    }
}

TEST(CdBurnerLink, ARunningBurnerIsActivatedAndGetsItsArguments)
{
    // Guards requests, which the peer's callback fills and the checks below read.
    std::mutex m;
    std::vector<std::string> requests;
    const TPeer burner("AurivestraCDBurnerMainWindow", [&](const std::string& aRequest) {
        const std::scoped_lock lock(m);
        requests.push_back(aRequest);
        return std::string("ok");
    });
    EXPECT_TRUE(RunCdBurner({"-speed", "4", "-device", "Drive 1"}, "/music/side a.kcd", true));
    EXPECT_TRUE(RunCdBurner({}, "-shutdown", false));   // a relative name is made absolute
    EXPECT_TRUE(RunCdBurner({}, "", false));            // nothing to say: nothing sent
    const std::scoped_lock lock(m);
    // The first call sends two requests, ACTIVATE and its arguments; the second, with false as
    // last argument, only its arguments; the third none.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0], "ACTIVATE");
    EXPECT_EQ(CdBurnerRequestArguments(requests[1]),
              (std::vector<std::string>{"-speed", "4", "-device", "Drive 1", "/music/side a.kcd"}));
    // Made absolute, a file named "-shutdown" cannot be taken for an option.
    EXPECT_EQ(CdBurnerRequestArguments(requests[2]),
              (std::vector<std::string>{(std::filesystem::current_path() / "-shutdown").string()}));
}

// Whatever an argument holds, the request carries it whole and alone; a request not written so
// is refused as a whole.
TEST(CdBurnerRequest, CarriesEveryArgumentAsItIsAndRefusesAnythingElse)
{
    std::vector<std::string> arguments{
        "a\" -autostart -shutdown \"/x.kcd", " blanks ", "", "100%", "line\nbreak\r", "-device", "ü ♪.kcd"};
    // The length is given because a plain literal would end at the NUL: 3 + 1 + 4 = 8 bytes.
    arguments.push_back(std::string("nul\0byte", 8));
    const std::string request = CdBurnerRequest(arguments);
    EXPECT_EQ(request.find_first_of("\"\n\r\t"), std::string::npos) << request;
    EXPECT_EQ(CdBurnerRequestArguments(request), arguments);
    // The bare word is a valid request with no arguments, which differs from the nullopt of a
    // refused one.
    EXPECT_EQ(CdBurnerRequestArguments("KCDB"), std::vector<std::string>{});
    for (const char* refused : {"KCDB \"a b\"", "KCDB %4", "KCDB %zz", "KCDB %2f", "KCDB %41", "KCDBx", "ACTIVATE",
                                "KCDB a\tb", "KCDB \xc3\x9c"})
        EXPECT_EQ(CdBurnerRequestArguments(refused), std::nullopt) << refused;
}

}   // namespace
