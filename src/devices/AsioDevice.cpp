#include "devices/AsioDevice.h"

#include "devices/AsioChannelMapper.h"
#include "platform/LowLatencyClient.h"
#include "platform/LowLatencyServers.h"

#include <algorithm>
#include <mutex>

namespace {

// The servers DevNr counts through. The full list can be asked for only while no device holds
// a client (LowLatencyServersInUse); meanwhile the list of the last such time is used, so that
// a device number keeps naming the same server.
std::vector<std::string> KnownServers()
{
    static std::mutex lock;
    static std::vector<std::string> known;
    const std::lock_guard guard(lock);
    if (LowLatencyServersInUse().empty() || known.empty())
        known = ListLowLatencyServers();
    return known;
}

}   // namespace

template <class TBase>
TAsioIO<TBase>::TAsioIO(TSoundDirection aDirection) : direction(aDirection)
{
}

template <class TBase>
TAsioIO<TBase>::~TAsioIO()
{
    this->StopAndClose();
}

template <class TBase>
void TAsioIO<TBase>::SetBufferSize(int64_t aValue)
{
    if (this->Open())
        return;
    const int64_t frame = this->BytesPerFrame();
    this->SetBufferSizeValue(std::max(aValue / frame, int64_t(1)) * frame);
}

template <class TBase>
void TAsioIO<TBase>::SetOpen(bool aValue)
{
    if (aValue == this->Open())
        return;
    if (!aValue) {
        Close();
        return;
    }
    this->SetLastError({});
    // The default device is the default server, opened without asking the others.
    std::string name = DefaultLowLatencyServer();
    if (this->DevNr() >= 0) {
        const std::vector<std::string> servers = KnownServers();
        if (size_t(this->DevNr()) >= servers.size()) {
            this->SetLastError("no low-latency sound server answers as device " + std::to_string(this->DevNr()));
            return;
        }
        name = servers[size_t(this->DevNr())];
    }
    std::string why;
    client =
        TLowLatencyClient::Open(name, direction == TSoundDirection::Playback ? "aurivestra_out" : "aurivestra_in", why);
    if (!client) {
        this->SetLastError(why);
        return;
    }
    server = name;
    this->SetOpenState(true);
}

template <class TBase>
void TAsioIO<TBase>::Close()
{
    this->SetStart(false);
    client.reset();
    stream.reset();
    server.clear();
    this->SetOpenState(false);
}

// Channel c goes to the physical port the mapping names for it, or to port c when it names none;
// a named port the server no longer has falls back to port c too, and Note says so. A channel
// beyond the server's ports stays unconnected.
template <class TBase>
std::vector<std::string> TAsioIO<TBase>::ConnectTo(int aPorts, std::string& aNote) const
{
    const std::vector<std::string> physical = client->PhysicalPorts(direction);
    std::vector<std::string> names;
    for (int c = 0; c < aPorts; ++c) {
        const TAsioChannelMapper& mapper = AsioChannelMapper();
        const std::string stored =
            direction == TSoundDirection::Playback ? mapper.ReadOutput(server, c) : mapper.ReadInput(server, c);
        const std::string own = size_t(c) < physical.size() ? physical[size_t(c)] : std::string();
        if (stored.empty() || std::find(physical.begin(), physical.end(), stored) != physical.end()) {
            names.push_back(stored.empty() ? own : stored);
            continue;
        }
        aNote += (aNote.empty() ? "" : "; ") + std::string("the port ") + stored + " chosen for channel " +
                 std::to_string(c + 1) + " is gone, " +
                 (own.empty() ? "the channel stays unconnected" : own + " is used");
        names.push_back(own);
    }
    return names;
}

template <class TBase>
void TAsioIO<TBase>::DoStart(bool aValue)
{
    if (aValue == this->Start() || !this->Open())
        return;
    if (!aValue) {
        if (!client->Deactivate())
            this->SetLastError("the sound server " + server + " did not stop the device in time");
        this->SetStartState(false);
        return;
    }
    const int ports = std::min(this->Channels(), 2);
    std::string note;
    const std::vector<std::string> connectTo = ConnectTo(ports, note);
    if (std::all_of(connectTo.begin(), connectTo.end(), [](const std::string& s) { return s.empty(); })) {
        this->SetLastError("the sound server " + server + " has no physical ports on this side");
        return;
    }
    stream = MakeStream(this->BufferSize() / this->BytesPerFrame(), client->SampleRate());
    std::string why;
    if (!client->Activate(direction, connectTo, stream, why)) {
        this->SetLastError(why);
        return;
    }
    this->SetLastError(note);   // the device runs; a channel that had to fall back is told
    this->SetStartState(true);
}

template <class TBase>
TFrameRing* TAsioIO<TBase>::Ring()
{
    if (!this->Start() || !stream)
        return nullptr;
    if (!client->ServerStopped())
        return &stream->Ring;
    // The server called no one since it went, and closing the client is all that is left; a
    // new open finds a server again once one runs. The counts of the run stay readable.
    client.reset();
    server.clear();
    this->SetStartState(false);
    this->SetOpenState(false);
    this->SetLastError(LowLatencyServerStoppedText);
    return nullptr;
}

template <class TBase>
bool TAsioIO<TBase>::ShowControlPanel(std::string& aWhy) const
{
    return ShowLowLatencyControlProgram(aWhy);
}

template <class TBase>
std::string TAsioIO<TBase>::PortName(int aChannel) const
{
    return client && this->Start() ? client->PortName(size_t(aChannel)) : std::string();
}

template <class TBase>
std::span<TStereoSample> TAsioIO<TBase>::Scratch(int64_t aFrames)
{
    if (!this->Start()) {
        scratch = {};   // released while stopped, like the scratch of every device
        return {};
    }
    if (int64_t(scratch.size()) < aFrames)
        scratch.resize(size_t(aFrames));
    return std::span(scratch).first(size_t(aFrames));
}

template <class TBase>
bool TAsioIO<TBase>::FromBytes(std::span<const std::byte> aBuffer,
                               bool (TAsioIO::*aTake)(std::span<const TStereoSample>))
{
    const int64_t frames = int64_t(aBuffer.size()) / this->BytesPerFrame();
    const std::span<TStereoSample> f = Scratch(frames);
    if (frames <= 0 || int64_t(f.size()) < frames)
        return false;
    PcmToStereoSamples(aBuffer.data(), Bytes(frames), this->BitsPerSample(), this->Channels(), f.data());
    return (this->*aTake)(f);
}

template <class TBase>
bool TAsioIO<TBase>::ToBytes(std::span<std::byte> aBuffer, bool (TAsioIO::*aGive)(std::span<TStereoSample>))
{
    const int64_t frames = int64_t(aBuffer.size()) / this->BytesPerFrame();
    const std::span<TStereoSample> f = Scratch(frames);
    if (frames <= 0 || int64_t(f.size()) < frames || !(this->*aGive)(f))
        return false;
    StereoSamplesToPcm(f.data(), frames, this->BitsPerSample(), this->Channels(), aBuffer.data(), Bytes(frames));
    return true;
}

template class TAsioIO<TWavOut>;
template class TAsioIO<TWavInp>;
