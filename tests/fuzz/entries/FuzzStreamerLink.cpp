#include "FuzzInput.h"

#include "devices/WavInpArvStreamerLink.h"

#include <QCoreApplication>

#include <algorithm>
#include <memory>

namespace {

constexpr int DeviceRate = 44100;
// Room for what the largest input the fuzzer makes (16 KB of 4 kHz mono) becomes at the device's
// rate in stereo, with room to spare. A ring many times larger only costs each run its clearing.
constexpr int64_t RingBytes = 1 << 19;

// The link socket answers on an event loop's thread: a program of its own needs the application.
void NeedApplication()
{
    static int argc = 1;
    static char name[] = "fuzz_streamerlink";
    static char* argv[] = {name, nullptr};
    static const std::unique_ptr<QCoreApplication> application(
        QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv));
}

}   // namespace

// Reads the input as the streamer's side of a recording: request lines to the link socket up to
// an empty line, then PCM handed over in blocks whose size the first byte after it picks (its
// lowest bit also picks a mono or stereo device). Every request is answered 0 or 1, the format
// kept stays sane, and the device holds whole frames of its own, no more than the stream gave.
TFuzzResult FuzzStreamerLink(std::span<const uint8_t> aData)
{
    NeedApplication();
    const std::string text(aData.begin(), aData.end());
    const size_t end = text.find("\n\n");
    const std::string requests = text.substr(0, end);
    const std::string pcm = end == std::string::npos ? std::string() : text.substr(end + 2);
    const int channels = !pcm.empty() && (pcm[0] & 1) ? 1 : 2;

    TWavInpArvStreamerLink device;
    device.Clock = [] { return 0.0; };
    device.SetFrequency(DeviceRate);
    device.SetChannels(channels);
    device.SetBufferSize(RingBytes);
    device.SetOpen(true);
    device.SetStart(true);
    if (!device.Start())
        return FuzzRefused("the device does not start: " + device.LastError());
    TWavInpArvStreamerLinkCtrl& link = device.Streamer();
    for (size_t at = 0; at <= requests.size();) {
        const size_t next = std::min(requests.find('\n', at), requests.size());
        const std::string answer = link.AnswerLinkRequest(requests.substr(at, next - at));
        if (answer != "0" && answer != "1")
            return FuzzBroken("the answer " + answer);
        at = next + 1;
    }
    const int streamChannels = link.Channels, streamRate = link.Frequency;
    if (streamChannels < 1 || streamChannels > 8 || streamRate < 4000 || streamRate > 384000)
        return FuzzBroken("kept " + std::to_string(streamChannels) + " channels at " + std::to_string(streamRate) +
                          " Hz");

    const auto bytes = std::as_bytes(std::span(pcm));
    const size_t piece = pcm.empty() ? 1 : size_t(uint8_t(pcm[0])) % 97 + 1;
    for (size_t at = 1; at < bytes.size(); at += piece)
        device.PcmData(bytes.subspan(at, std::min(piece, bytes.size() - at)));
    const int64_t got = device.GetByteCount();
    if (got % device.BytesPerFrame() != 0)
        return FuzzBroken("the ring ends inside a frame");
    const int64_t framesIn = int64_t(bytes.size() > 1 ? bytes.size() - 1 : 0) / (2 * streamChannels);
    const int64_t most = framesIn * DeviceRate / streamRate + 64;
    if (got / device.BytesPerFrame() > most)
        return FuzzBroken(std::to_string(got / device.BytesPerFrame()) + " frames from " + std::to_string(framesIn));
    return FuzzAccepted(std::to_string(got / device.BytesPerFrame()) + " frames from " + std::to_string(framesIn) +
                        " at " + std::to_string(streamRate) + " Hz");
}
