#include "platform/LowLatencyClient.h"

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace {

std::mutex serversLock;
std::vector<std::string> serversOfClients;   // one entry per open client

std::mutex workersLock;
std::condition_variable workersEnded;
int workers = 0;   // threads that talk to a server for a client, given up on or not

}   // namespace

bool AwaitClientWorkers(std::chrono::milliseconds aTime)
{
    std::unique_lock lock(workersLock);
    return workersEnded.wait_for(lock, aTime, [] { return workers == 0; });
}

std::vector<std::string> LowLatencyServersInUse()
{
    const std::lock_guard guard(serversLock);
    std::vector<std::string> servers = serversOfClients;
    std::sort(servers.begin(), servers.end());
    servers.erase(std::unique(servers.begin(), servers.end()), servers.end());
    return servers;
}

struct TLowLatencyClient::THandle {
    jack_client_t* client = nullptr;
    std::string server;
    std::vector<jack_port_t*> ports;
    std::vector<float*> buffers;   // one per port, filled on the server's thread
    std::shared_ptr<TLowLatencyProcess> process;
    std::atomic<bool> stopped{false};   // set on the library's thread when the server goes
    bool active = false;
    bool counted = false;   // listed among the clients of its server until it is gone

    ~THandle()
    {
        if (client)
            jack_client_close(client);
        if (counted) {
            const std::lock_guard guard(serversLock);
            serversOfClients.erase(std::find(serversOfClients.begin(), serversOfClients.end(), server));
        }
    }

    static int OnProcess(jack_nframes_t aFrames, void* aArg) noexcept
    {
        auto* self = static_cast<THandle*>(aArg);
        for (size_t i = 0; i < self->ports.size(); ++i)
            self->buffers[i] = static_cast<float*>(jack_port_get_buffer(self->ports[i], aFrames));
        self->process->Process(self->buffers, int64_t(aFrames));
        return 0;
    }

    static void OnShutdown(jack_status_t, const char*, void* aArg) noexcept
    {
        static_cast<THandle*>(aArg)->stopped.store(true, std::memory_order_release);
    }

    // Stops the calls and removes the ports (on whichever thread runs it).
    void Stop()
    {
        if (!client)
            return;
        if (active)
            jack_deactivate(client);
        active = false;
        for (jack_port_t* port : ports)
            jack_port_unregister(client, port);
        ports.clear();
        buffers.clear();
        process.reset();
    }
};

// Runs Work on a thread of its own that shares the handle, and waits at most the time-out: a
// server that never answers keeps that thread, and with it the handle and its process
// handler, until it lets go, while the caller goes on. The thread counts as a worker until the
// handle it held is released: a client opened late is closed by then.
bool TLowLatencyClient::WithinTimeout(const std::shared_ptr<THandle>& aHandle, std::function<void(THandle&)> aWork)
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    {
        const std::lock_guard guard(workersLock);
        ++workers;
    }
    std::thread([handle = aHandle, work = std::move(aWork), done]() mutable {
        work(*handle);
        done->set_value();
        handle.reset();
        const std::lock_guard guard(workersLock);
        --workers;
        workersEnded.notify_all();
    }).detach();
    return finished.wait_for(CloseTimeout) == std::future_status::ready;
}

TLowLatencyClient::TLowLatencyClient(std::shared_ptr<THandle> aHandle) : h(std::move(aHandle)) {}

std::unique_ptr<TLowLatencyClient> TLowLatencyClient::Open(const std::string& aServer, const std::string& aName,
                                                           std::string& aWhy)
{
    auto handle = std::make_shared<THandle>();
    handle->server = aServer;
    const std::lock_guard guard(serversLock);
    if (std::any_of(serversOfClients.begin(), serversOfClients.end(),
                    [&](const std::string& aOther) { return aOther != aServer; })) {
        aWhy = "the low-latency devices of the program run on the sound server " + serversOfClients.front() +
               " already; stop them before using " + aServer;
        return nullptr;
    }
    // A server that hangs would keep the caller waiting for ever; the worker that waits on it
    // keeps the handle, and closes what it opens late, once the server lets go.
    auto status = std::make_shared<jack_status_t>();
    const bool answered = WithinTimeout(handle, [aServer, aName, status](THandle& aHandle) {
        aHandle.client = jack_client_open(aName.c_str(), JackOptions(JackNoStartServer | JackServerName), status.get(),
                                          aServer.c_str());
        if (aHandle.client)
            jack_on_info_shutdown(aHandle.client, &THandle::OnShutdown, &aHandle);
    });
    if (!answered) {
        aWhy = "the sound server " + aServer + " does not answer";
        return nullptr;
    }
    if (!handle->client) {
        aWhy =
            "the sound server " + aServer + " does not take the client (status " + std::to_string(int(*status)) + ")";
        return nullptr;
    }
    serversOfClients.push_back(aServer);
    handle->counted = true;
    return std::unique_ptr<TLowLatencyClient>(new TLowLatencyClient(std::move(handle)));
}

TLowLatencyClient::~TLowLatencyClient()
{
    WithinTimeout(h, [](THandle& aHandle) {
        aHandle.Stop();
        if (aHandle.client)
            jack_client_close(aHandle.client);
        aHandle.client = nullptr;
    });
}

const std::string& TLowLatencyClient::Server() const { return h->server; }
int TLowLatencyClient::SampleRate() const { return h->client ? int(jack_get_sample_rate(h->client)) : 0; }
int64_t TLowLatencyClient::PeriodFrames() const { return h->client ? int64_t(jack_get_buffer_size(h->client)) : 0; }
bool TLowLatencyClient::Active() const { return h->active; }

bool TLowLatencyClient::ServerStopped() const { return h->stopped.load(std::memory_order_acquire); }

std::vector<std::string> TLowLatencyClient::PhysicalPorts(TSoundDirection aDirection) const
{
    // A playback port is one the program writes into: the server's physical inputs.
    const unsigned long flags =
        JackPortIsPhysical | (aDirection == TSoundDirection::Playback ? JackPortIsInput : JackPortIsOutput);
    std::vector<std::string> names;
    if (!h->client)
        return names;
    if (const char** list = jack_get_ports(h->client, nullptr, JACK_DEFAULT_AUDIO_TYPE, flags)) {
        for (const char** name = list; *name; ++name)
            names.emplace_back(*name);
        jack_free(list);
    }
    return names;
}

bool TLowLatencyClient::Activate(TSoundDirection aDirection, const std::vector<std::string>& aConnectTo,
                                 std::shared_ptr<TLowLatencyProcess> aProcess, std::string& aWhy)
{
    if (!Deactivate() || !h->client) {
        aWhy = "the sound server " + h->server + " does not answer";
        return false;
    }
    const bool playback = aDirection == TSoundDirection::Playback;
    for (size_t i = 0; i < aConnectTo.size(); ++i) {
        const std::string name = (playback ? "out_" : "in_") + std::to_string(i + 1);
        jack_port_t* port = jack_port_register(h->client, name.c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                               playback ? JackPortIsOutput : JackPortIsInput, 0);
        if (!port) {
            aWhy = "the sound server refuses the port " + name;
            Deactivate();
            return false;
        }
        h->ports.push_back(port);
    }
    h->buffers.assign(h->ports.size(), nullptr);
    h->process = std::move(aProcess);
    if (jack_set_process_callback(h->client, &THandle::OnProcess, h.get()) != 0 || jack_activate(h->client) != 0) {
        aWhy = "the sound server does not start the client";
        Deactivate();
        return false;
    }
    h->active = true;
    for (size_t i = 0; i < aConnectTo.size(); ++i) {
        if (aConnectTo[i].empty())
            continue;
        const char* own = jack_port_name(h->ports[i]);
        const char* source = playback ? own : aConnectTo[i].c_str();
        const char* destination = playback ? aConnectTo[i].c_str() : own;
        if (jack_connect(h->client, source, destination) != 0) {
            aWhy = std::string("the sound server does not connect ") + source + " to " + destination;
            Deactivate();
            return false;
        }
    }
    return true;
}

bool TLowLatencyClient::Deactivate()
{
    if (!h->active && h->ports.empty())
        return true;
    if (WithinTimeout(h, [](THandle& aHandle) { aHandle.Stop(); }))
        return true;
    // Given up: the worker still owns the handle; this object carries on with a fresh one that
    // has no client, so that nothing here touches the stuck one again.
    auto gone = std::make_shared<THandle>();
    gone->server = h->server;
    h = std::move(gone);
    return false;
}

std::string TLowLatencyClient::PortName(size_t aIndex) const
{
    return aIndex < h->ports.size() ? jack_port_name(h->ports[aIndex]) : std::string();
}
