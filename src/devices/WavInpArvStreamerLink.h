#pragma once
// A recording device fed by the streamer program: to the record engine it looks like any sound
// card input. The stream's channels and rate become the device's; while the stream stalls the
// recording keeps real time with a faint noise floor and the streamer is asked to run again; a
// lead-in at the start can be dropped.
#include "devices/ArvStreamerLink.h"
#include "devices/WavInp.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <span>
#include <vector>

class TUserSocketServer;
class TWavResample;

// Threads: the window thread runs the device (and owns the link socket, whose requests it
// answers); the two readers feed the ring and the live excerpt from their own threads.
class TWavInpArvStreamerLink final : public TWavInp {
public:
    TWavInpArvStreamerLink();
    ~TWavInpArvStreamerLink() override;

    TWavInpArvStreamerLinkCtrl& Streamer() { return streamer; }
    const TWavInpArvStreamerLinkCtrl& Streamer() const { return streamer; }

    void SetOpen(bool aValue) override;            // nothing is opened
    void SetBufferSize(int64_t aValue) override;   // the ring, in whole 4-byte steps; 16 bits
    int64_t GetByteCount() override;               // runs the filler, then the ring's total
    int64_t GetBufferByteCount() override;         // bytes read since the start
    bool ReadBytes(std::span<std::byte> aBuffer) override;
    bool PeekBytes(std::span<std::byte> aBuffer) override;
    // Times that stream data overwrote bytes not yet read.
    int64_t GetOverruns() override;

    // The handlers of the two readers; public so that tests and the fuzz target can feed blocks
    // the way the readers do.
    void PcmData(std::span<const std::byte> aBlock);
    void LiveData(std::span<const std::byte> aBlock);

    // Seconds of a steady clock; none: the system's. Set before the start.
    std::function<double()> Clock;

protected:
    void DoStart(bool aValue) override;

private:
    double Now() const;
    bool InLeadIn();
    void FillSilence();
    void PutIntoRing(std::span<const std::byte> aBytes);   // under the ring lock
    // The block at the device's channels, and at its rate (samples of 1 or 2 channels).
    std::span<const int16_t> ConvertChannels(std::span<const int16_t> aSamples, int aStreamChannels);
    std::span<const int16_t> ConvertRate(std::span<const int16_t> aSamples, int aStreamRate, int aChannels);

    TWavInpArvStreamerLinkCtrl streamer;
    std::unique_ptr<TUserSocketServer> linkSocket;
    std::unique_ptr<TWavInpArvStreamerLinkPipeReaderThread> pcmReader, liveReader;

    std::mutex ringLock;
    std::vector<std::byte> ring;
    size_t writePos = 0, readPos = 0;
    int64_t unread = 0;      // bytes in the ring not yet read
    int64_t ringTotal = 0;   // stream data and filler put in since the start
    int64_t delivered = 0;   // bytes read since the start
    int64_t overruns = 0;
    bool dataReceived = false;
    bool silent = false;
    double fillerReference = 0, lastData = 0, startTime = 0;
    int64_t lastRestart = 0;   // whole seconds
    bool inLeadIn = true;
    std::minstd_rand random;

    // Reader thread only: the partial frame a block ended in, and the conversion buffers.
    std::vector<std::byte> carry;
    std::vector<int16_t> samples, channelBuffer, rateBuffer;
    std::unique_ptr<TWavResample> resampler;

    std::mutex liveLock;
    std::vector<std::byte> live;   // the latest bytes of the live socket, at the stream's format
    bool liveNew = false;
};
