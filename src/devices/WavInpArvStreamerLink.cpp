/*
 * Turns the blocks of a streamer program into a 16-bit recording that is read like a sound card's.
 * Two reader threads deliver them: PcmData converts channels and rate and fills a ring under
 * ringLock, while LiveData keeps an unconverted excerpt under liveLock for PeekBytes. The owner
 * takes sound out with ReadBytes; GetByteCount and failed reads also drive FillSilence, which
 * notices a stall, asks the streamer to run and tops the ring up with noise. DoStart sets up the
 * link socket before the readers and takes the readers down first.
 */
#include "devices/WavInpArvStreamerLink.h"

#include "dsp/StereoSample.h"
#include "dsp/WavResample.h"
#include "platform/UserSocket.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr size_t PcmBlock = 1000;
constexpr size_t LiveBlock = 256;
constexpr double SilenceLimitSeconds = 3.0;
constexpr int64_t RestartEverySeconds = 2;   // more than this between two attempts
constexpr double MostFillSeconds = 0.1;

// The samples of Frames frames at Channels in From as frames at ToChannels: a mono device takes
// the mean of a frame's first two samples, a wider one repeats the stream's last channel.
void MapChannels(std::span<const int16_t> aFrom, int aChannels, int aToChannels, std::vector<int16_t>& aTo)
{
    const size_t frames = aFrom.size() / size_t(aChannels);
    aTo.resize(frames * size_t(aToChannels));
    for (size_t f = 0; f < frames; ++f) {
        const int16_t* in = aFrom.data() + f * size_t(aChannels);
        int16_t* out = aTo.data() + f * size_t(aToChannels);
        // The sum is formed in int because two samples can exceed 16 bits: 30000 and 20000 add up
        // to 50000 and give 25000. In the other branch a mono stream fills both channels of a
        // stereo device, and a six-channel one gives it its first two.
        if (aToChannels == 1 && aChannels >= 2)
            out[0] = int16_t((int(in[0]) + int(in[1])) / 2);
        else
            for (int c = 0; c < aToChannels; ++c)
                out[c] = in[std::min(c, aChannels - 1)];
    }
}

}   // namespace

TWavInpArvStreamerLink::TWavInpArvStreamerLink() { SetBitsPerSample(16); }

// Stops here rather than leaving it to the base destructor, where a virtual call would no longer
// reach this class's DoStart.
TWavInpArvStreamerLink::~TWavInpArvStreamerLink() { StopAndClose(); }

double TWavInpArvStreamerLink::Now() const
{
    if (Clock)
        return Clock();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void TWavInpArvStreamerLink::SetOpen(bool aValue)
{
    // A run ends before the open state changes, in either direction.
    if (Start())
        SetStart(false);
    SetOpenState(aValue);
}

void TWavInpArvStreamerLink::SetBufferSize(int64_t aValue)
{
    if (BitsPerSample() != 16)
        SetBitsPerSample(16);   // which comes back here once
    // While the device is open the new size is ignored; DoStart allocates the ring from the stored
    // one.
    if (!Open())
        SetBufferSizeValue(aValue);
}

void TWavInpArvStreamerLink::DoStart(bool aValue)
{
    if (aValue && Open() && !Start()) {
        // The device's own format stands in as the stream's until the streamer's values differ;
        // PcmData reads both again for each block.
        streamer.Frequency = Frequency();
        streamer.Channels = Channels();
        streamer.Bitrate = 0;
        SetBitsPerSample(16);
        {
            const std::lock_guard lock(ringLock);
            // Cutting to a multiple of 4 keeps whole 16-bit mono or stereo frames in the ring, so
            // a wrap falls between frames: 1003 bytes become 1000. A negative size gives an empty
            // ring, which the other methods check for before they use it.
            ring.assign(size_t(std::max<int64_t>(BufferSize(), 0)) / 4 * 4, std::byte{});
        }
        {
            const std::lock_guard lock(liveLock);
            live.assign(LiveBlock, std::byte{});
            liveNew = false;
        }
        // Asked once, so that the link name and both pipe names are built from the same answer.
        const bool matched = streamer.IdMatched();
        std::string why;
        linkSocket = std::make_unique<TUserSocketServer>();
        // The streamer's window messages have an answer whatever they hold: 0 for one we do not know.
        linkSocket->AnswerOverlongRequests("0");
        if (!linkSocket->Listen(
                StreamerLinkName(streamer.Id(), matched),
                [this](const std::string& aRequest) { return streamer.AnswerLinkRequest(aRequest); }, why)) {
            linkSocket.reset();
            SetLastError(why);
        }
        // Readers are made only when the link socket listens; otherwise the start state stays
        // false and LastError holds the reason.
        if (linkSocket) {
            pcmReader = std::make_unique<TWavInpArvStreamerLinkPipeReaderThread>(
                StreamerPipeName(streamer.Id(), matched, false), PcmBlock,
                [this](std::span<const std::byte> aBlock) { PcmData(aBlock); });
            liveReader = std::make_unique<TWavInpArvStreamerLinkPipeReaderThread>(
                StreamerPipeName(streamer.Id(), matched, true), LiveBlock,
                [this](std::span<const std::byte> aBlock) { LiveData(aBlock); });
        }
        SetStartState(linkSocket != nullptr);
    } else if (!aValue && Start()) {
        // The readers call PcmData and LiveData on their own threads, so they go before the ring
        // and the conversion buffers, which are cleared below without a lock.
        pcmReader.reset();
        liveReader.reset();
        linkSocket.reset();
        SetStartState(false);
        ring.clear();
        ring.shrink_to_fit();
        resampler.reset();
        carry.clear();
        channelBuffer.clear();
        rateBuffer.clear();
    }
    const std::lock_guard lock(ringLock);
    writePos = readPos = 0;
    unread = ringTotal = delivered = 0;
    dataReceived = false;
    // Counting the silence from now gives a streamer that has sent nothing yet the full limit
    // before it is asked to run.
    fillerReference = lastData = startTime = Now();
    // The first stall may ask the streamer to run again at once.
    lastRestart = std::numeric_limits<int32_t>::min();
    silent = false;
    inLeadIn = true;
}

bool TWavInpArvStreamerLink::InLeadIn()
{
    // Call with ringLock held: this changes inLeadIn and fillerReference, which the reader thread
    // and the owner both use.
    if (!Start() || !inLeadIn || streamer.LeadSeconds() <= 0)
        return false;
    const double now = Now();
    if (now - startTime < streamer.LeadSeconds()) {
        // Moving the reference along keeps the dropped lead-in out of the time that FillSilence
        // makes up for. With a lead of 2 seconds, the filler counts from about second 2 and not
        // from the start.
        fillerReference = now;
        return true;
    }
    // Once over, the lead-in stays over until DoStart sets the flag again.
    inLeadIn = false;
    return false;
}

void TWavInpArvStreamerLink::PutIntoRing(std::span<const std::byte> aBytes)
{
    const size_t size = ring.size();
    // Of a block larger than the ring only the newest part is kept. The ring must not be empty,
    // since its size is a divisor below; the callers check that.
    if (aBytes.size() > size)
        aBytes = aBytes.last(size);
    // What does not fit beside the unread bytes: with a ring of 16, 12 unread and 8 arriving, 4
    // are too many, so readPos moves on by 4 and unread falls to 8 before the new bytes are added.
    const int64_t excess = unread + int64_t(aBytes.size()) - int64_t(size);
    if (excess > 0) {
        // Nobody read in time: the oldest bytes give way, and the gap is counted.
        ++overruns;
        readPos = (readPos + size_t(excess)) % size;
        unread -= excess;
    }
    // The copy is split at the end of the ring: at writePos 12 of 16, 8 bytes go as 4 to the end
    // and 4 to the front, and writePos becomes 4. Afterwards writePos again equals readPos plus
    // unread, modulo the size.
    const size_t first = std::min(aBytes.size(), size - writePos);
    std::memcpy(ring.data() + writePos, aBytes.data(), first);
    std::memcpy(ring.data(), aBytes.data() + first, aBytes.size() - first);
    writePos = (writePos + aBytes.size()) % size;
    unread += int64_t(aBytes.size());
    ringTotal += int64_t(aBytes.size());
}

std::span<const int16_t> TWavInpArvStreamerLink::ConvertChannels(std::span<const int16_t> aSamples, int aStreamChannels)
{
    // The result is either the input itself or a view of channelBuffer, valid until the next
    // conversion overwrites it.
    if (aStreamChannels == Channels())
        return aSamples;
    MapChannels(aSamples, aStreamChannels, Channels(), channelBuffer);
    return channelBuffer;
}

std::span<const int16_t> TWavInpArvStreamerLink::ConvertRate(std::span<const int16_t> aSamples, int aStreamRate,
                                                             int aChannels)
{
    if (aStreamRate == Frequency())
        return aSamples;
    const bool stereo = aChannels > 1;
    // The resampler is kept from block to block and rebuilt only when the stream's rate or channel
    // layout changes, so that successive blocks pass through the same instance.
    if (!resampler || resampler->FromFrequency() != aStreamRate || resampler->Stereo() != stereo) {
        resampler = std::make_unique<TWavResample>();
        resampler->SetFromFrequency(aStreamRate);
        resampler->SetToFrequency(Frequency());
        resampler->SetStereo(stereo);
        resampler->Init();
    }
    const size_t frames = aSamples.size() / size_t(aChannels);
    // Room for the converted frames plus 32 spare ones: 250 frames from 48000 to 44100 Hz make
    // 229.7, rounded up to 230, so 262 are allotted. Only the number that the resampler reports is
    // copied out.
    const size_t room = size_t(std::ceil(double(Frequency()) / aStreamRate * double(frames))) + 32;
    rateBuffer.clear();
    if (stereo) {
        std::vector<TStereoSample> in(frames), out(room);
        for (size_t f = 0; f < frames; ++f)
            in[f] = {SmallIntToSample(aSamples[f * size_t(aChannels)]),
                     SmallIntToSample(aSamples[f * size_t(aChannels) + 1])};
        const int64_t made = resampler->Process(in, out);
        for (int64_t f = 0; f < made; ++f)
            rateBuffer.insert(rateBuffer.end(),
                              {SampleToSmallInt(out[size_t(f)].Left), SampleToSmallInt(out[size_t(f)].Right)});
    } else {
        std::vector<float> in(frames), out(room);
        for (size_t f = 0; f < frames; ++f)
            in[f] = SmallIntToSample(aSamples[f]);
        const int64_t made = resampler->ProcessMono(in, out);
        for (int64_t f = 0; f < made; ++f)
            rateBuffer.push_back(SampleToSmallInt(out[size_t(f)]));
    }
    return rateBuffer;
}

void TWavInpArvStreamerLink::PcmData(std::span<const std::byte> aBlock)
{
    const int streamChannels = streamer.Channels > 0 ? streamer.Channels.load() : Channels();
    const int streamRate = streamer.Frequency > 0 ? streamer.Frequency.load() : Frequency();
    // Blocks need not end on a frame: what is left over waits for the next one.
    const size_t frameBytes = size_t(streamChannels) * 2;
    carry.insert(carry.end(), aBlock.begin(), aBlock.end());
    // Only whole frames are taken: 1000 bytes of a six-channel stream, at 12 bytes a frame, give
    // 83 frames or 996 bytes, and 4 bytes stay in carry.
    const size_t whole = carry.size() / frameBytes * frameBytes;
    samples.resize(whole / 2);
    std::memcpy(samples.data(), carry.data(), whole);
    carry.erase(carry.begin(), carry.begin() + std::ptrdiff_t(whole));

    // A mono stream is brought to the rate before its channel is doubled: cheaper, and both
    // channels stay equal to the sample.
    const std::span<const int16_t> out =
        streamChannels == 1 && Channels() > 1
            ? ConvertChannels(ConvertRate(samples, streamRate, 1), 1)
            : ConvertRate(ConvertChannels(samples, streamChannels), streamRate, Channels());
    // A block too short for a frame, or one the resampler makes nothing of yet, does not count as
    // received data.
    if (out.empty())
        return;
    const std::lock_guard lock(ringLock);
    // Set even during the lead-in, whose sound is dropped just below.
    dataReceived = true;
    if (ring.empty() || InLeadIn())
        return;
    PutIntoRing(std::as_bytes(out));
    // Fresh data ends a stall: the silence limit counts anew and the filler stops.
    lastData = Now();
    silent = false;
}

void TWavInpArvStreamerLink::LiveData(std::span<const std::byte> aBlock)
{
    const std::lock_guard lock(liveLock);
    if (aBlock.size() <= live.size()) {
        // The excerpt slides: older bytes move to the front and the block takes the end, so the
        // newest sound is always last. The ranges overlap, hence memmove.
        std::memmove(live.data(), live.data() + aBlock.size(), live.size() - aBlock.size());
        std::memcpy(live.data() + live.size() - aBlock.size(), aBlock.data(), aBlock.size());
    }
    liveNew = true;
}

void TWavInpArvStreamerLink::FillSilence()
{
    // Call without ringLock: it is taken twice below, and a std::mutex must not be locked again by
    // the thread that holds it.
    if (!Start())
        return;
    const double now = Now();
    bool restart = false;
    {
        const std::lock_guard lock(ringLock);
        if (now - lastData > SilenceLimitSeconds) {
            const auto second = int64_t(std::floor(now));
            // Whole seconds are compared: after an attempt in second 100 the next one comes in
            // second 103 at the earliest.
            restart = second - lastRestart > RestartEverySeconds;
            if (restart)
                lastRestart = second;
            silent = true;
        }
    }
    // Done between the two locked sections, so the reader can go on storing blocks while the
    // streamer is looked for and started.
    if (restart) {
        // A streamer that went away is started again and asked to play.
        streamer.FindOrStart();
        streamer.SendRun();
    }
    const std::lock_guard lock(ringLock);
    // Filler is needed only before the first data or during a stall; otherwise the stream itself
    // keeps the recording moving.
    if ((dataReceived && !silent) || ring.empty() || InLeadIn())
        return;
    const int channels = Channels();
    const int64_t limit = std::min<int64_t>(std::llround(Frequency() * MostFillSeconds), BufferSize() / 5);
    // Frames that real time is ahead of the ring: at 44100 Hz stereo, 2 seconds after the
    // reference, 88200 frames are due; a total of 352000 bytes is 88000 frames, so 200 are owed.
    // The cap keeps one call from flooding the ring after a long gap; later calls make up the
    // rest, since ringTotal grows with the filler too.
    const int64_t owed =
        std::min<int64_t>(int64_t(double(Frequency()) * (now - fillerReference)) - ringTotal / 2 / channels, limit);
    if (owed <= 0)
        return;
    std::vector<int16_t> noise(size_t(owed * channels));
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    // Rounding values from -1 to 1 leaves samples of -1, 0 or 1, the smallest steps 16 bits can
    // hold.
    for (int16_t& s : noise)
        s = int16_t(std::lrint(uniform(random) * 2 - 1));
    PutIntoRing(std::as_bytes(std::span<const int16_t>(noise)));
}

int64_t TWavInpArvStreamerLink::GetByteCount()
{
    FillSilence();
    const std::lock_guard lock(ringLock);
    return ringTotal;
}

int64_t TWavInpArvStreamerLink::GetBufferByteCount()
{
    const std::lock_guard lock(ringLock);
    return delivered;
}

int64_t TWavInpArvStreamerLink::GetOverruns()
{
    const std::lock_guard lock(ringLock);
    return overruns;
}

bool TWavInpArvStreamerLink::ReadBytes(std::span<std::byte> aBuffer)
{
    bool read = false;
    {
        const std::lock_guard lock(ringLock);
        // All or nothing: with fewer unread bytes than asked for, nothing is taken and the read
        // position stays.
        if (!ring.empty() && unread >= int64_t(aBuffer.size())) {
            const size_t first = std::min(aBuffer.size(), ring.size() - readPos);
            std::memcpy(aBuffer.data(), ring.data() + readPos, first);
            std::memcpy(aBuffer.data() + first, ring.data(), aBuffer.size() - first);
            readPos = (readPos + aBuffer.size()) % ring.size();
            unread -= int64_t(aBuffer.size());
            read = true;
        }
    }
    // FillSilence takes ringLock itself, so it runs between the two locked sections.
    if (!read)
        FillSilence();   // so that the next read finds something
    const std::lock_guard lock(ringLock);
    read = read && !InLeadIn();
    if (read)
        delivered += int64_t(aBuffer.size());
    return read;
}

bool TWavInpArvStreamerLink::PeekBytes(std::span<std::byte> aBuffer)
{
    const int streamChannels = streamer.Channels, streamRate = streamer.Frequency;
    if (!Start() || streamChannels < 1 || streamRate < 1 || Frequency() < 1 || Channels() < 1)
        return false;
    const std::lock_guard lock(liveLock);
    if (!liveNew)
        return false;
    // The buffer is sized in device frames, but the excerpt is held in stream frames: 4096 bytes
    // of a stereo device are 1024 frames, which take 2048 bytes of a mono stream.
    const size_t frames = aBuffer.size() / size_t(BytesPerFrame());
    const size_t needed = frames * size_t(streamChannels) * 2;
    // The excerpt grows to the largest request and keeps that size, with zeros in front until
    // later blocks have pushed them out. Growing at the front leaves the newest bytes at the end.
    if (needed > live.size())
        live.insert(live.begin(), needed - live.size(), std::byte{});
    std::vector<int16_t> newest(frames * size_t(streamChannels)), mapped;
    std::memcpy(newest.data(), live.data() + live.size() - needed, needed);
    // Only the channels are adapted; the excerpt keeps the stream's rate.
    MapChannels(newest, streamChannels, Channels(), mapped);
    std::memcpy(aBuffer.data(), mapped.data(), mapped.size() * 2);
    // The same excerpt is not handed out twice; the next peek succeeds only after another live
    // block.
    liveNew = false;
    return true;
}
