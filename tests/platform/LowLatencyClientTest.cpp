#include "platform/LowLatencyClient.h"

#include "support/JackTestServer.h"
#include "support/Patience.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

// Room for a busy machine beyond the client's own time-out.
constexpr auto Slack = 3s;

}   // namespace

// A frozen server never answers: opening a client gives up after the time-out with the reason,
// and the next open works once the server goes on.
TEST(LowLatencyClient, AHungServerIsGivenUpOnWithTheReason)
{
    ARV_SKIP_UNLESS_TOOLS("jackd", "jack_lsp");
    TJackTestServer jackd("arvt-hung");
    ASSERT_TRUE(jackd.Started());
    if (!jackd.Answers())
        GTEST_SKIP() << "a JACK server of our own did not come up here: " << jackd.Output();

    jackd.Pause();
    std::string why;
    const auto began = TClock::now();
    EXPECT_FALSE(TLowLatencyClient::Open(jackd.Name(), "arvt_opening", why));
    EXPECT_LT(TClock::now() - began, TLowLatencyClient::CloseTimeout + Slack);
    EXPECT_NE(why.find("does not answer"), std::string::npos) << why;

    jackd.Resume();
    why.clear();
    const auto client = TLowLatencyClient::Open(jackd.Name(), "arvt_again", why);
    ASSERT_TRUE(client) << why;
    EXPECT_FALSE(client->PhysicalPorts(TSoundDirection::Playback).empty());
    // The client the frozen server took in late is closed before the server ends (see the
    // channel assignment's test).
    EXPECT_TRUE(AwaitClientWorkers(std::chrono::milliseconds(PatienceMs)));
}
