/*
 * Plays or records stereo samples through a JACK client. Make opens the client, registers two
 * ports, sets the callbacks, activates and connects. From then on the server calls OnProcess once
 * per cycle, which moves samples between the ports and buffer and publishes its progress through
 * atomics. The test's thread reads that progress by Done, Clicks, Recorded and WaitFor, so buffer
 * must keep its size while the client is active.
 */
#include "support/JackTestClient.h"

#include "support/SoundTestServers.h"

#include <jack/jack.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>

struct TJackTestClient::TImpl {
    jack_client_t* client = nullptr;
    jack_port_t* ports[2] = {};
    bool play = false;
    // Also covers a client that Make gives up on after opening it.
    ~TImpl()
    {
        if (client)
            jack_client_close(client);
    }
};

TJackTestClient::TJackTestClient() : impl(std::make_unique<TImpl>()) {}

// The server's calls end first: they use the members.
TJackTestClient::~TJackTestClient()
{
    if (impl->client)
        jack_deactivate(impl->client);
}

// Copies one period between buffer and the ports. Activation comes last in Make, so both ports
// exist by the time the server calls this.
int TJackTestClient::OnProcess(uint32_t aFrames, void* aArg) noexcept
{
    auto* self = static_cast<TJackTestClient*>(aArg);
    float* port[2];
    for (int c = 0; c < 2; ++c)
        port[c] = static_cast<float*>(jack_port_get_buffer(self->impl->ports[c], aFrames));
    // Relaxed is enough here, since this callback is the sole writer of done.
    const int64_t at = self->done.load(std::memory_order_relaxed);
    // Only a player waits for Go; a recorder takes frames from its first cycle.
    const bool waiting = self->impl->play && !self->going.load(std::memory_order_acquire);
    // Frames left to handle in this cycle: with a buffer of 1500 and periods of 1024, n is 1024,
    // then 476, then 0.
    const int64_t n = waiting ? 0 : std::min<int64_t>(aFrames, int64_t(self->buffer.size()) - at);
    // Stored before done, so a reader that sees Done above 0 also sees the frame time.
    if (at == 0 && n > 0)
        self->firstFrame.store(int64_t(jack_last_frame_time(self->impl->client)), std::memory_order_release);
    const int64_t now = int64_t(jack_last_frame_time(self->impl->client));
    size_t clicks = self->clickCount.load(std::memory_order_relaxed);
    for (int64_t i = 0; i < int64_t(aFrames); ++i) {
        if (self->impl->play) {
            // An output port's buffer has to be filled in each cycle, so silence is written while
            // waiting and after the signal's end.
            const TStereoSample f = i < n ? self->buffer[size_t(at + i)] : TStereoSample{0, 0};
            port[0][i] = f.Left;
            port[1][i] = f.Right;
        } else if (i < n) {
            self->buffer[size_t(at + i)] = {port[0][i], port[1][i]};
        }
        // Each frame above 0.5 counts, so a click three frames wide gives three entries. Frame 10
        // of a cycle starting at 48000 is noted as 48010. Once the 4096 places are full, further
        // ones are dropped.
        if (i < n && self->buffer[size_t(at + i)].Left > 0.5f && clicks < self->clicks.size())
            self->clicks[clicks++] = now + i;
    }
    // Published after the entries are written, so Clicks copies only filled places.
    self->clickCount.store(clicks, std::memory_order_release);
    // Moved on last: the release makes the samples up to the new count visible to Recorded.
    self->done.store(at + std::max<int64_t>(n, 0), std::memory_order_release);
    return 0;
}

std::unique_ptr<TJackTestClient> TJackTestClient::Make(const std::string& aServer, bool aPlay,
                                                       std::vector<TStereoSample> aBuffer,
                                                       const std::vector<std::string>& aPeers, std::string& aWhy)
{
    std::unique_ptr<TJackTestClient> c(new TJackTestClient);
    c->impl->play = aPlay;
    c->buffer = std::move(aBuffer);   // in place before the server can call the client
    jack_status_t status{};
    const std::string name = UniqueName(aPlay ? "arvt_play" : "arvt_rec");
    c->impl->client =
        jack_client_open(name.c_str(), JackOptions(JackNoStartServer | JackServerName), &status, aServer.c_str());
    if (!c->impl->client) {
        aWhy = "the test client cannot open on " + aServer;
        return nullptr;
    }
    for (int i = 0; i < 2; ++i) {
        const std::string port = (aPlay ? "out_" : "in_") + std::to_string(i + 1);
        c->impl->ports[i] = jack_port_register(c->impl->client, port.c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                               aPlay ? JackPortIsOutput : JackPortIsInput, 0);
    }
    // The order matters: JACK takes callbacks only while the client is inactive, and activation
    // lets the server call at once. The callbacks keep the object's bare address, which stays the
    // same when the unique_ptr is returned.
    if (!c->impl->ports[0] || !c->impl->ports[1] ||
        jack_set_process_callback(c->impl->client, &TJackTestClient::OnProcess, c.get()) != 0 ||
        jack_set_xrun_callback(
            c->impl->client,
            [](void* aArg) noexcept {
                static_cast<TJackTestClient*>(aArg)->xruns.fetch_add(1, std::memory_order_acq_rel);
                return 0;
            },
            c.get()) != 0 ||
        jack_activate(c->impl->client) != 0) {
        aWhy = "the test client cannot start";
        return nullptr;
    }
    // JACK connects only ports of active clients, hence after activation. The source port is named
    // first: the own port for a player, the peer's for a recorder.
    for (size_t i = 0; i < aPeers.size() && i < 2; ++i) {
        const std::string own = jack_port_name(c->impl->ports[i]);
        if (jack_connect(c->impl->client, aPlay ? own.c_str() : aPeers[i].c_str(),
                         aPlay ? aPeers[i].c_str() : own.c_str()) != 0) {
            aWhy = "the test client cannot connect to " + aPeers[i];
            return nullptr;
        }
    }
    // Held back until both ports are connected, so that neither channel loses the start of the
    // signal.
    if (!aPeers.empty())
        c->Go();
    return c;
}

std::unique_ptr<TJackTestClient> TJackTestClient::Player(const std::string& aServer,
                                                         const std::vector<std::string>& aTo,
                                                         std::vector<TStereoSample> aSignal, std::string& aWhy)
{
    return Make(aServer, true, std::move(aSignal), aTo, aWhy);
}

std::unique_ptr<TJackTestClient> TJackTestClient::Recorder(const std::string& aServer,
                                                           const std::vector<std::string>& aFrom, int64_t aFrames,
                                                           std::string& aWhy)
{
    return Make(aServer, false, std::vector<TStereoSample>(size_t(aFrames), TStereoSample{0, 0}), aFrom, aWhy);
}

std::vector<int64_t> TJackTestClient::Clicks() const
{
    return {clicks.begin(), clicks.begin() + int64_t(clickCount.load(std::memory_order_acquire))};
}

std::vector<TStereoSample> TJackTestClient::Recorded() const
{
    const int64_t n = Done();
    return {buffer.begin(), buffer.begin() + n};
}

bool TJackTestClient::WaitFor(int64_t aFrames, double aSeconds) const
{
    // The count is checked before the clock, so frames already there give true even with a wait of
    // 0 seconds.
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(aSeconds);
    while (Done() < aFrames) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string TJackTestClient::PortName(int aIndex) const { return jack_port_name(impl->ports[aIndex]); }

std::vector<std::string> JackConnections(const std::string& aServer, const std::string& aPort)
{
    std::vector<std::string> peers;
    // The tool prints a port's name at the start of a line and its connections indented below it,
    // so the indented lines are the peers.
    std::istringstream lines(RunJackLsp({"-s", aServer, "-c", aPort}).Out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t'))
            peers.push_back(line.substr(line.find_first_not_of(" \t")));
    return peers;
}
