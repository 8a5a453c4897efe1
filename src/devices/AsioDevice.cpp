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
    client = TLowLatencyClient::Open(name, direction == TSoundDirection::Playback ? "aurivestra_out" : "aurivestra_in",
                                     why);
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

// Channel c goes to the physical port the mapping names for it, or to port c when the mapping
// names none of the server's ports; a channel beyond the server's ports stays unconnected.
template <class TBase>
std::vector<std::string> TAsioIO<TBase>::ConnectTo(int aPorts) const
{
    const std::vector<std::string> physical = client->PhysicalPorts(direction);
    const int count = int(physical.size());
    std::vector<std::string> names;
    for (int c = 0; c < aPorts; ++c) {
        const TAsioChannelMapper& mapper = AsioChannelMapper();
        int port = direction == TSoundDirection::Playback ? mapper.ReadOutput(server, c) : mapper.ReadInput(server, c);
        if (port < 0 || port >= count)
            port = c;
        names.push_back(port < count ? physical[size_t(port)] : std::string());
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
    const std::vector<std::string> connectTo = ConnectTo(ports);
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
    this->SetStartState(true);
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
