/*
 * Finds out whether the private sound servers can be used and supplies what tests need around
 * them: unique names, mute sockets and device positions. Both server checks share one sequence of
 * variable, tool and answer, whose first failure becomes the reason; the JACK one goes through a
 * tool run that retries. A mute socket owns its file from a successful bind until it is released.
 */
#include "support/SoundTestServers.h"

#include "platform/SoundServerDevices.h"
#include "support/Patience.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <thread>

namespace {

// Why the server that the environment variable names cannot be used, asked through its tool.
std::string ServerMissing(const char* aVariable, const char* aKind, const char* aTool,
                          const std::function<bool(const std::string& aServer)>& aAnswers)
{
    const char* value = std::getenv(aVariable);
    const std::string server = value ? value : "";
    if (server.empty())
        return std::string(aVariable) + " is not set (scripts/test starts a private " + aKind + " server)";
    if (!HaveTool(aTool))
        return std::string(aTool) + " is not installed";
    if (!aAnswers(server))
        return std::string("no ") + aKind + " server answers at " + server;
    return {};
}

}   // namespace

std::string PulseServerMissing()
{
    // pactl reads PULSE_SERVER itself, so the name handed in is not needed.
    return ServerMissing("PULSE_SERVER", "PulseAudio", "pactl",
                         [](const std::string&) { return RunTool("pactl", {"info"}, 10000).ExitCode == 0; });
}

TToolResult RunJackLsp(const std::vector<std::string>& aArgs)
{
    // The JACK library heeds this variable; it is set for the whole test process, not just for
    // this run.
    setenv("JACK_NO_START_SERVER", "1", 1);
    TToolResult result;
    // Each failure is followed by a 200 ms pause, the last one too, so finding no server takes at
    // least a second.
    for (int tries = 0; tries < 5; ++tries) {
        if ((result = RunTool("jack_lsp", aArgs, 10000)).ExitCode == 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return result;
}

bool JackServerAnswers(const std::string& aName) { return RunJackLsp({"-s", aName}).ExitCode == 0; }

std::string JackServerMissing() { return ServerMissing("JACK_DEFAULT_SERVER", "JACK", "jack_lsp", JackServerAnswers); }

std::string UniqueName(const std::string& aPrefix)
{
    static std::atomic<int> counter{0};
    return aPrefix + "_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
}

TSilentSocket::TSilentSocket(std::string aSocketPath, bool aListening) : path(std::move(aSocketPath))
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // One byte must stay free for the terminating zero, which the copy below takes along.
    if (path.size() >= sizeof(address.sun_path))
        throw std::runtime_error("socket path too long: " + path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);   // the path is someone else's: leave it alone
        fd = -1;
    }
    if (fd < 0)
        throw std::runtime_error("cannot bind a socket to " + path);
    // A constructor that throws runs no destructor, so the bound file has to be removed here
    // first.
    if (aListening && listen(fd, 8) != 0) {
        Release();
        throw std::runtime_error("cannot listen on " + path);
    }
}

TSilentSocket::~TSilentSocket() { Release(); }

// Closing a local socket leaves its file behind, hence the unlink; it runs whatever fd holds, so
// call this only once the path is ours.
void TSilentSocket::Release()
{
    if (fd >= 0)
        close(fd);
    fd = -1;
    unlink(path.c_str());
}

int SoundServerDeviceIndex(TSoundDirection aDirection, const std::string& aId)
{
    // The program's own short time-out would take a server starved by a busy machine for none.
    const std::vector<TSoundDevice> devices = ListSoundServerDevices(aDirection, std::chrono::milliseconds(PatienceMs));
    const auto found = std::find_if(devices.begin(), devices.end(), [&](const TSoundDevice& d) { return d.Id == aId; });
    return found == devices.end() ? -1000 : int(found - devices.begin());
}
