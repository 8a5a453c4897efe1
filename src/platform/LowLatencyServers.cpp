#include "platform/LowLatencyServers.h"

#include "platform/LowLatencyClient.h"

#include <QProcess>
#include <QStandardPaths>

#include <jack/jack.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Where the server keeps its sockets: "jack_<server>_<uid>_0" is a running server's request
// socket. A socket left behind by a crashed server is weeded out by asking the server.
constexpr const char* ServerSocketFolder = "/dev/shm";

using TPortNames = std::vector<std::string>;

struct TClientDeleter {
    void operator()(jack_client_t* c) const { jack_client_close(c); }
};
struct TPortListDeleter {
    void operator()(const char** aNames) const { jack_free(aNames); }
};

// The library prints every failed connection to stderr; a probe that fails is no error.
void QuietLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        jack_set_error_function([](const char*) {});
        jack_set_info_function([](const char*) {});
    });
}

// Connects to Server and returns its ports with all of PortFlags set (none when PortFlags is
// 0), or nothing when it does not answer in time. The library can wait for ever on a server
// that accepts but never answers, so the connection runs on a worker of its own that is
// left behind on time-out; it ends when that server goes.
std::optional<TPortNames> AskServer(const std::string& aServer, unsigned long aPortFlags,
                                    std::chrono::milliseconds aTimeout)
{
    struct TAnswer {
        std::mutex lock;
        std::condition_variable finished;
        bool done = false;
        std::optional<TPortNames> ports;
    };
    QuietLibrary();
    // Every question is a client of its own name: the library makes each client's socket from
    // its name before the server could tell two of the same name apart, so two questions at
    // once under one name (from two threads or two programs) break each other.
    static std::atomic<unsigned> questions{0};
    const std::string client = "aurivestra-" + std::to_string(getpid()) + "-" + std::to_string(++questions);
    const auto answer = std::make_shared<TAnswer>();
    std::thread([answer, aServer, aPortFlags, client] {
        std::optional<TPortNames> ports;
        {   // closed before the answer is given, so that the caller finds the server as it was
            jack_status_t status{};
            const std::unique_ptr<jack_client_t, TClientDeleter> connection(jack_client_open(
                client.c_str(), JackOptions(JackNoStartServer | JackServerName), &status, aServer.c_str()));
            if (connection) {
                ports.emplace();
                if (aPortFlags) {
                    const std::unique_ptr<const char*, TPortListDeleter> names(
                        jack_get_ports(connection.get(), nullptr, JACK_DEFAULT_AUDIO_TYPE, aPortFlags));
                    for (const char** name = names.get(); name && *name; ++name)
                        ports->emplace_back(*name);
                }
            }
        }
        const std::lock_guard guard(answer->lock);
        answer->ports = std::move(ports);
        answer->done = true;
        answer->finished.notify_all();
    }).detach();

    std::unique_lock wait(answer->lock);
    if (!answer->finished.wait_for(wait, aTimeout, [&] { return answer->done; }))
        return std::nullopt;
    return std::move(answer->ports);
}

// The names of this user's servers that have a request socket, sorted.
std::vector<std::string> ServersWithSocket()
{
    const std::string prefix = "jack_";
    const std::string suffix = "_" + std::to_string(getuid()) + "_0";
    std::vector<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(ServerSocketFolder, error)) {
        const std::string file = entry.path().filename().string();
        if (file.size() > prefix.size() + suffix.size() && file.starts_with(prefix) && file.ends_with(suffix) &&
            entry.is_socket(error))
            names.push_back(file.substr(prefix.size(), file.size() - prefix.size() - suffix.size()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

}   // namespace

std::string DefaultLowLatencyServer()
{
    const char* name = std::getenv("JACK_DEFAULT_SERVER");
    return name && *name ? name : "default";
}

std::vector<std::string> ListLowLatencyServers(std::chrono::milliseconds aTimeout)
{
    std::vector<std::string> candidates{DefaultLowLatencyServer()};
    for (std::string& name : ServersWithSocket())
        if (name != candidates.front())
            candidates.push_back(std::move(name));

    // While the program's devices hold clients of a server, asking another would bring the
    // process down (see LowLatencyServersInUse): only the servers in use are asked then.
    const std::vector<std::string> inUse = LowLatencyServersInUse();
    if (!inUse.empty())
        std::erase_if(candidates, [&](const std::string& aName) {
            return std::find(inUse.begin(), inUse.end(), aName) == inUse.end();
        });
    std::vector<std::string> servers;
    for (std::string& name : candidates)
        if (AskServer(name, 0, aTimeout))
            servers.push_back(std::move(name));
    return servers;
}

std::vector<TSoundDevice> ListLowLatencyServerPorts(const std::string& aServer, TSoundDirection aDirection,
                                                    std::chrono::milliseconds aTimeout)
{
    // A playback port is one the program writes into: the server's physical inputs.
    const unsigned long flags =
        JackPortIsPhysical | (aDirection == TSoundDirection::Playback ? JackPortIsInput : JackPortIsOutput);
    std::vector<TSoundDevice> ports;
    const std::vector<std::string> inUse = LowLatencyServersInUse();
    if (!inUse.empty() && std::find(inUse.begin(), inUse.end(), aServer) == inUse.end())
        return ports;   // not while devices run on another server (see ListLowLatencyServers)
    if (const std::optional<TPortNames> names = AskServer(aServer, flags, aTimeout))
        for (const std::string& name : *names)
            ports.push_back({name, name});
    return ports;
}

bool ShowLowLatencyControlProgram(std::string& aWhy)
{
    static constexpr const char* Program = "qjackctl";
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(Program));
    if (path.isEmpty()) {
        aWhy = std::string("no control program for the JACK server is installed (such as ") + Program + ")";
        return false;
    }
    if (!QProcess::startDetached(path, {})) {
        aWhy = "the control program " + path.toStdString() + " does not start";
        return false;
    }
    return true;
}
