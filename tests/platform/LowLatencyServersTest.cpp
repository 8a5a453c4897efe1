#include "platform/LowLatencyServers.h"

#include "support/JackTestServer.h"
#include "support/SoundTestServers.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>

namespace {

using namespace std::chrono_literals;
using TNames = std::vector<std::string>;

// Time enough for a server on a busy machine; the program's own short time-out is for people
// waiting on a window, and a question given up on leaves a half-made client for the server.
constexpr auto Patient = 10s;

bool Listed(const TNames& aServers, const std::string& aName)
{
    return std::find(aServers.begin(), aServers.end(), aName) != aServers.end();
}

TNames PortIds(const std::string& aServer, TSoundDirection aDirection)
{
    TNames ids;
    for (const TSoundDevice& port : ListLowLatencyServerPorts(aServer, aDirection, Patient))
        ids.push_back(port.Id);
    return ids;
}

// The ports of a server as its own tool lists them, those starting with Prefix.
TNames ToolPorts(const std::string& aServer, const std::string& aPrefix)
{
    TNames ports;
    std::istringstream lines(RunJackLsp({"-s", aServer}).Out);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with(aPrefix))
            ports.push_back(line);
    std::sort(ports.begin(), ports.end());
    return ports;
}

TEST(LowLatencyServers, TestScriptsServerComesFirstWithItsPhysicalPorts)
{
    if (const std::string why = JackServerMissing(); !why.empty())
        GTEST_SKIP() << why;
    const std::string server = std::getenv("JACK_DEFAULT_SERVER");
    // The ports first: a listing also asks the servers that other tests start and stop, and
    // one that is just going down keeps this process's next questions waiting for a while.
    TNames playback = PortIds(server, TSoundDirection::Playback), capture = PortIds(server, TSoundDirection::Capture);
    std::sort(playback.begin(), playback.end());
    std::sort(capture.begin(), capture.end());
    EXPECT_FALSE(playback.empty());
    EXPECT_EQ(playback, ToolPorts(server, "system:playback_"));
    EXPECT_EQ(capture, ToolPorts(server, "system:capture_"));

    const TNames servers = ListLowLatencyServers(Patient);
    ASSERT_FALSE(servers.empty());
    EXPECT_EQ(servers.front(), server);
}

TEST(LowLatencyServers, NamedServerIsListedWhileItRunsAndNotAfter)
{
    ARV_SKIP_UNLESS_TOOLS("jackd", "jack_lsp");
    TJackTestServer jackd("arvt-jack");
    ASSERT_TRUE(jackd.Started());
    if (!jackd.Answers())
        GTEST_SKIP() << "a JACK server of our own did not come up here: " << jackd.Output();
    const std::string& name = jackd.Name();

    EXPECT_TRUE(Listed(ListLowLatencyServers(Patient), name)) << jackd.Output();
    EXPECT_FALSE(PortIds(name, TSoundDirection::Capture).empty()) << jackd.Output();

    ASSERT_TRUE(jackd.Stop());
    EXPECT_FALSE(Listed(ListLowLatencyServers(Patient), name));
    EXPECT_TRUE(PortIds(name, TSoundDirection::Playback).empty());
}

// Names that lead to no answering server are never listed, and no call waits past its
// time-out, even when a socket by that name accepts and then stays silent.
struct AbsentCase {
    const char* Name;
    bool Socket;   // a socket where a running server would have its own
    bool Listening;
};

void PrintTo(const AbsentCase& c, std::ostream* os) { *os << c.Name; }   // names the row in test lists

class AbsentLowLatencyServer : public testing::TestWithParam<AbsentCase> {};

TEST_P(AbsentLowLatencyServer, IsNotListed)
{
    const std::string name = UniqueName("arvt-absent");
    std::unique_ptr<TSilentSocket> socket;
    if (GetParam().Socket)
        socket = std::make_unique<TSilentSocket>("/dev/shm/jack_" + name + "_" + std::to_string(getuid()) + "_0",
                                                 GetParam().Listening);
    setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);

    EXPECT_TRUE(ListLowLatencyServerPorts(name, TSoundDirection::Playback, 300ms).empty());
    // Every process of this user that lists servers meanwhile also waits on a silent socket,
    // so it goes before a full listing, which would ask every other server too.
    if (GetParam().Listening)
        socket.reset();
    EXPECT_FALSE(Listed(ListLowLatencyServers(Patient), name));
}

INSTANTIATE_TEST_SUITE_P(Table, AbsentLowLatencyServer,
                         testing::Values(AbsentCase{"NoServerByThatName", false, false},
                                         AbsentCase{"SocketLeftByADeadServer", true, false},
                                         AbsentCase{"ServerThatNeverAnswers", true, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

}   // namespace
