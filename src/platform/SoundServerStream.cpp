#include "platform/SoundServerStream.h"

#include "platform/ByteRing.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// The client library's thread holds this lock while it runs our callbacks.
class TLoopLock {
public:
    explicit TLoopLock(pa_threaded_mainloop* aLoop) : loop(aLoop) { pa_threaded_mainloop_lock(loop); }
    ~TLoopLock() { pa_threaded_mainloop_unlock(loop); }
    TLoopLock(const TLoopLock&) = delete;
    TLoopLock& operator=(const TLoopLock&) = delete;

private:
    pa_threaded_mainloop* loop;
};

bool ServerSampleFormatOf(int aBits, pa_sample_format_t& aFormat)
{
    switch (aBits) {
    case 8:
        aFormat = PA_SAMPLE_U8;
        return true;
    case 16:
        aFormat = PA_SAMPLE_S16LE;
        return true;
    case 24:
        aFormat = PA_SAMPLE_S24LE;
        return true;
    case 32:
        aFormat = PA_SAMPLE_S32LE;
        return true;
    default:
        return false;
    }
}

TSoundServerStream::TError KindOf(int aCode)
{
    using TError = TSoundServerStream::TError;
    switch (aCode) {
    case PA_ERR_NOENTITY:
        return TError::NoDevice;
    case PA_ERR_INVALID:
    case PA_ERR_NOTSUPPORTED:
        return TError::FormatRefused;
    case PA_ERR_CONNECTIONREFUSED:
    case PA_ERR_CONNECTIONTERMINATED:
    case PA_ERR_TIMEOUT:
        return TError::NoServer;
    default:
        return TError::Io;
    }
}

// The server hands a capture over in pieces of this length at least: each piece wakes the
// client's thread, and 10 ms pieces cost a recording a third more CPU than these, while the
// meters and the monitoring loop hardly notice 25 ms. An owner that reads seldom asks for more.
constexpr int64_t CaptureMillisecondsPerTransfer = 25;
// The silence before the sound of a stream that follows one that ran dry (see Renew).
constexpr int64_t RenewLeadMs = 100;

}   // namespace

struct TSoundServerStream::THandle {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    // Playback: the stream that ran dry before this one, left connected and silent. Taken away
    // at once, it would make the server take back the end of it that played last.
    pa_stream* dryStream = nullptr;
    TSoundDirection direction = TSoundDirection::Playback;
    std::string device;
    pa_sample_spec spec{};
    pa_buffer_attr attr{};
    int64_t frameBytes = 1;
    std::chrono::milliseconds timeout{};

    // Touched by the library's thread only under the loop's lock.
    TByteRing ring;           // capture: captured, not yet read; playback: written since Begin
    int64_t queueBytes = 0;   // playback: the server's queue as granted
    int64_t played = 0;       // playback position last read, never going back
    int64_t overruns = 0;
    int64_t underruns = 0;    // playback: times the server ran dry
    bool losing = false;      // the capture is losing sound now (one overrun, however long)
    int64_t startBytes = 0;   // playback: queued before the stream plays
    // Playback: begun, the stream held until startBytes are written, or since it ran dry.
    bool waiting = false;
    int64_t heldAt = 0;       // playback: the bytes written when the stream ran dry
    int64_t streamBase = 0;   // playback: the bytes written before the stream began
    bool ranDry = false;      // playback: the server ran out of data, and the stream is held since
    // Playback: where the server last put the play position while it still had data of ours,
    // in bytes of the stream (below 0 while the sink still plays what it held before), and
    // when that was. Once it runs dry the server counts the stream no further.
    int64_t serverBytes = 0;
    std::chrono::steady_clock::time_point serverAt{};
    std::chrono::steady_clock::time_point playingSince{};   // playback: when the stream was let go
    // Playback: serverBytes and serverAt come from an answer of the server given while the stream
    // plays, rather than from where it was let go.
    bool serverAnswered = false;
    bool begun = false;
    TError error = TError::None;
    std::string errorText;

    ~THandle()
    {
        if (!loop)
            return;
        {
            const TLoopLock lock(loop);
            Disconnect(dryStream);
            DropStream();
            if (context) {
                pa_context_disconnect(context);
                pa_context_unref(context);
            }
        }
        pa_threaded_mainloop_stop(loop);
        pa_threaded_mainloop_free(loop);
    }

    void Fail(int aCode)
    {
        error = KindOf(aCode);
        errorText = pa_strerror(aCode);
    }
    void FailFromContext() { Fail(context ? pa_context_errno(context) : PA_ERR_INTERNAL); }

    static void Signal(void* aUser) { pa_threaded_mainloop_signal(static_cast<THandle*>(aUser)->loop, 0); }

    // Waits on the loop (its lock held) until Done holds, at most the time-out.
    template <class TDone>
    bool Await(TDone aDone)
    {
        struct TDeadline {
            pa_threaded_mainloop* loop;
            bool passed = false;
        } deadline{loop};
        timeval at{};
        pa_timeval_add(pa_gettimeofday(&at), pa_usec_t(timeout.count()) * PA_USEC_PER_MSEC);
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop);
        pa_time_event* event = api->time_new(
            api, &at,
            [](pa_mainloop_api*, pa_time_event*, const timeval*, void* aUser) {
                auto* d = static_cast<TDeadline*>(aUser);
                d->passed = true;
                pa_threaded_mainloop_signal(d->loop, 0);
            },
            &deadline);
        while (!aDone() && !deadline.passed)
            pa_threaded_mainloop_wait(loop);
        api->time_free(event);
        return aDone();
    }

    // Waits for a request to the server; false when it failed or took too long.
    bool AwaitOperation(pa_operation* aOperation)
    {
        if (!aOperation) {
            FailFromContext();
            return false;
        }
        const bool finished = Await([&] { return pa_operation_get_state(aOperation) != PA_OPERATION_RUNNING; });
        if (!finished)
            pa_operation_cancel(aOperation);
        pa_operation_unref(aOperation);
        if (!finished)
            Fail(PA_ERR_TIMEOUT);
        return finished && StreamGood();
    }

    bool Connect()
    {
        context = pa_context_new(pa_threaded_mainloop_get_api(loop), "Aurivestra");
        if (!context) {
            Fail(PA_ERR_INTERNAL);
            return false;
        }
        pa_context_set_state_callback(
            context, [](pa_context*, void* aUser) { Signal(aUser); }, this);
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            FailFromContext();
            return false;
        }
        if (!Await([&] {
                return !PA_CONTEXT_IS_GOOD(pa_context_get_state(context)) ||
                       pa_context_get_state(context) == PA_CONTEXT_READY;
            })) {
            Fail(PA_ERR_TIMEOUT);
            return false;
        }
        if (pa_context_get_state(context) != PA_CONTEXT_READY) {
            FailFromContext();
            return false;
        }
        return true;
    }

    int64_t Written() const { return ring.Filled(); }   // playback bytes since Begin

    bool StreamGood() const { return stream && pa_stream_get_state(stream) == PA_STREAM_READY; }

    // Silences the stream's callbacks and lets it go.
    static void Disconnect(pa_stream*& aStream)
    {
        if (!aStream)
            return;
        pa_stream_set_state_callback(aStream, nullptr, nullptr);
        pa_stream_set_read_callback(aStream, nullptr, nullptr);
        pa_stream_set_underflow_callback(aStream, nullptr, nullptr);
        pa_stream_disconnect(aStream);
        pa_stream_unref(aStream);
        aStream = nullptr;
    }
    void DropStream() { Disconnect(stream); }

    // A fresh stream, stopped (corked) until Begin, so that its counters start at 0.
    bool MakeStream()
    {
        DropStream();
        stream = pa_stream_new(context, "Aurivestra", &spec, nullptr);
        if (!stream) {
            FailFromContext();
            return false;
        }
        pa_stream_set_state_callback(
            stream, [](pa_stream*, void* aUser) { Signal(aUser); }, this);
        const char* name = device.empty() ? nullptr : device.c_str();
        int result = 0;
        if (direction == TSoundDirection::Playback) {
            ranDry = false;
            pa_stream_set_underflow_callback(
                stream, [](pa_stream*, void* aUser) { static_cast<THandle*>(aUser)->RanDry(); }, this);
            // The queue is the whole latency: otherwise a sink may render far ahead in large
            // pieces and run the queue dry each time. The library asks for the play position on
            // its own, often after the stream starts and seldom once it plays on (see
            // UpdatePlayed). Not interpolated: the library's interpolation runs on while the
            // stream is held.
            const auto flags =
                pa_stream_flags_t(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE);
            result = pa_stream_connect_playback(stream, name, &attr, flags, nullptr, nullptr);
        } else {
            pa_stream_set_read_callback(
                stream, [](pa_stream* aStream, size_t, void* aUser) { static_cast<THandle*>(aUser)->Take(aStream); },
                this);
            // A recording from a chosen source ends with that source rather than going on from
            // whatever the server moves it to; the default source may change under it.
            const auto flags =
                pa_stream_flags_t(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY | (name ? PA_STREAM_DONT_MOVE : 0));
            result = pa_stream_connect_record(stream, name, &attr, flags);
        }
        if (result < 0) {
            FailFromContext();
            DropStream();
            return false;
        }
        const auto settled = [&] {
            const pa_stream_state_t s = pa_stream_get_state(stream);
            return s == PA_STREAM_READY || !PA_STREAM_IS_GOOD(s);
        };
        if (!Await(settled)) {
            Fail(PA_ERR_TIMEOUT);
            DropStream();
            return false;
        }
        if (pa_stream_get_state(stream) != PA_STREAM_READY) {
            FailFromContext();
            DropStream();
            return false;
        }
        const pa_buffer_attr* granted = pa_stream_get_buffer_attr(stream);
        queueBytes = granted ? int64_t(granted->tlength) / frameBytes * frameBytes : 0;
        startBytes = std::min(startBytes, queueBytes);   // the queue must be able to reach it
        return true;
    }

    // On the library's thread: moves what the server captured into the ring. A reader a whole
    // ring behind loses its oldest unread sound to the newest, so that the newest is always
    // there to look at and the position keeps to the server's clock; that is an overrun,
    // counted once while it lasts.
    void Take(pa_stream* aStream)
    {
        static constexpr std::array<std::byte, 4096> Silence{};
        const void* data = nullptr;
        size_t bytes = 0;
        while (pa_stream_readable_size(aStream) > 0 && pa_stream_peek(aStream, &data, &bytes) == 0 && bytes > 0) {
            const bool over = int64_t(bytes) > ring.Free();
            overruns += over && !losing ? 1 : 0;
            losing = over;
            if (data) {
                ring.Push(std::span(static_cast<const std::byte*>(data), bytes));
            } else {
                // A hole: sound the server lost itself; silence keeps the timeline.
                for (size_t left = bytes; left > 0;) {
                    const size_t n = std::min(left, Silence.size());
                    ring.Push(std::span(Silence.data(), n));
                    left -= n;
                }
            }
            pa_stream_drop(aStream);
        }
    }

    // On the library's thread: the server has taken all it had. A stream that has run dry loses
    // sound: the server skips the start of what is written next, or takes back the end of what
    // it played last to put the new bytes there. So what is written from now on waits here and
    // goes to a fresh stream once the sink has played the rest (ResumeWhenPlayedOut): a late
    // writer leaves a gap of silence, never a hole in the sound.
    void RanDry()
    {
        if (!begun || waiting || !StreamGood())
            return;
        ++underruns;
        // The news may come after bytes written meanwhile reached the server: it plays on.
        const int64_t dryAt = pa_stream_get_underflow_index(stream);
        if (dryAt >= 0 && dryAt < Written() - streamBase)
            return;
        UpdatePlayed();
        ranDry = true;
        waiting = true;
        heldAt = Written();
    }

    // Playback after running dry: once the sink has played what the stream gave it, what was
    // written since goes on in a fresh stream. Not before: the two would sound at once.
    void ResumeWhenPlayedOut()
    {
        if (!ranDry || Written() == heldAt)
            return;
        UpdatePlayed();
        if (played >= heldAt)
            Release();
    }

    // Playback: bytes the owner may write now: room in the server's queue, or in the fresh
    // stream's while what is written waits for it.
    int64_t Room()
    {
        if (ranDry)
            return queueBytes - (Written() - heldAt);
        const size_t room = pa_stream_writable_size(stream);
        if (room == size_t(-1)) {
            FailFromContext();
            return -1;
        }
        return int64_t(room);
    }

    // After running dry: the fresh stream, with what was written meanwhile queued, still held.
    // A stream that begins on a running sink makes the sink take back the last few milliseconds
    // it played and play them again with the new stream in; what the sink's monitor has passed
    // on already it cannot take back, and the new stream's first bytes go missing there. A lead
    // of silence, longer than a sink takes back, goes first.
    bool Renew()
    {
        Disconnect(dryStream);
        pa_stream_set_underflow_callback(stream, nullptr, nullptr);
        dryStream = std::exchange(stream, nullptr);
        if (!MakeStream())
            return false;
        const int64_t lead = WholeFrames(double(pa_bytes_per_second(&spec)) * RenewLeadMs / 1000);
        streamBase = heldAt - lead;
        std::vector<std::byte> bytes(size_t(lead + Written() - heldAt));
        std::fill_n(bytes.begin(), lead, spec.format == PA_SAMPLE_U8 ? std::byte{0x80} : std::byte{0});
        if (!ring.CopyAt(heldAt, std::span(bytes).subspan(size_t(lead))) ||
            pa_stream_write(stream, bytes.data(), bytes.size(), nullptr, 0, PA_SEEK_RELATIVE) < 0) {
            FailFromContext();
            return false;
        }
        return true;
    }

    // Playback begins: the stream, held since Begin or since it ran dry, plays. Not waited for;
    // the counters follow.
    void Release()
    {
        UpdatePlayed();
        const bool renew = ranDry;
        waiting = false;
        ranDry = false;
        if (renew && !Renew())
            return;
        if (pa_operation* op = pa_stream_cork(stream, 0, nullptr, nullptr))
            pa_operation_unref(op);
        else
            FailFromContext();
        Playing();
    }

    // From now on the server's answers count for the play position, which holds where it is
    // until the first of them.
    void Playing()
    {
        playingSince = serverAt = std::chrono::steady_clock::now();
        serverBytes = played;
        serverAnswered = false;
    }

    int64_t WholeFrames(double aBytes) const { return int64_t(std::floor(aBytes / double(frameBytes))) * frameBytes; }

    // Takes the play position from the server's latest timing: what it had taken of the stream
    // when it answered, less what the sink still held. Answers from before the stream was let
    // go describe a held stream and are passed over.
    void ReadServerPosition(std::chrono::steady_clock::time_point aNow)
    {
        const pa_timing_info* info = pa_stream_get_timing_info(stream);
        if (!info || info->read_index_corrupt)
            return;
        const auto at = aNow - std::chrono::microseconds(pa_timeval_age(&info->timestamp));
        if (at < playingSince)
            return;
        serverBytes = streamBase + info->read_index -
                      WholeFrames(double(info->sink_usec) * double(pa_bytes_per_second(&spec)) / 1e6);
        serverAt = at;
        serverAnswered = true;
    }

    // The position goes on in real time from the server's last answer, up to what was written:
    // asking the server each time would wake the library's thread for every look at the
    // position. Once the stream has run dry the server counts it no further, though the sink
    // still plays what it took, over its latency: that too plays on from the last answer, up to
    // what had been written when it ran dry. Before the first answer the position holds where
    // the stream was let go, since the sink's latency is not known yet.
    void UpdatePlayed()
    {
        if ((waiting && !ranDry) || !StreamGood())
            return;
        const auto now = std::chrono::steady_clock::now();
        if (!ranDry)
            ReadServerPosition(now);
        const double since = std::chrono::duration<double>(now - serverAt).count();
        const bool goesOn = ranDry || serverAnswered;
        const int64_t bytes = serverBytes + (goesOn ? WholeFrames(since * double(pa_bytes_per_second(&spec))) : 0);
        played = std::clamp(bytes, played, ranDry ? heldAt : Written());
    }
};

TSoundServerStream::TSoundServerStream(std::unique_ptr<THandle> aHandle) : h(std::move(aHandle)) {}
TSoundServerStream::~TSoundServerStream() = default;

std::unique_ptr<TSoundServerStream> TSoundServerStream::Open(TSoundDirection aDirection, const std::string& aDevice,
                                                             const TFormat& aFormat, int64_t aBufferBytes,
                                                             int64_t aStartBytes, TError& aErr, std::string& aWhy,
                                                             std::chrono::milliseconds aTimeout)
{
    auto h = std::make_unique<THandle>();
    h->direction = aDirection;
    h->device = aDevice;
    h->timeout = aTimeout;
    const auto fail = [&] {
        aErr = h->error;
        aWhy = h->errorText;
        return nullptr;
    };
    h->spec.rate = uint32_t(std::max(aFormat.Rate, 0));
    h->spec.channels = uint8_t(std::clamp(aFormat.Channels, 0, 255));
    if (!ServerSampleFormatOf(aFormat.Bits, h->spec.format) || aFormat.Channels != int(h->spec.channels) ||
        !pa_sample_spec_valid(&h->spec)) {
        h->Fail(PA_ERR_NOTSUPPORTED);
        return fail();
    }
    h->frameBytes = int64_t(pa_frame_size(&h->spec));
    const int64_t second = int64_t(pa_bytes_per_second(&h->spec));
    const auto bytesAttr = [](int64_t aBytes) {
        return aBytes > 0 ? uint32_t(std::min<int64_t>(aBytes, UINT32_MAX - 1)) : uint32_t(-1);
    };
    const int64_t buffer = aBufferBytes / h->frameBytes * h->frameBytes;
    h->attr.maxlength = uint32_t(-1);
    h->attr.minreq = uint32_t(-1);
    if (aDirection == TSoundDirection::Playback) {
        h->attr.tlength = bytesAttr(buffer);
        // The start amount is kept here, holding the stream until it is queued. The server
        // starts on any data: after running dry what is written next plays at once.
        h->attr.prebuf = uint32_t(h->frameBytes);
        h->startBytes = std::min(aStartBytes, buffer);
        h->attr.fragsize = uint32_t(-1);
        h->ring = TByteRing(std::max(buffer, second));
    } else {
        h->attr.tlength = h->attr.prebuf = uint32_t(-1);
        const int64_t usual = second * CaptureMillisecondsPerTransfer / 1000;
        h->attr.fragsize =
            bytesAttr(std::max(std::max(usual, aStartBytes) / h->frameBytes, int64_t(1)) * h->frameBytes);
        h->ring = TByteRing(buffer > 0 ? buffer : second);
    }

    h->loop = pa_threaded_mainloop_new();
    if (!h->loop || pa_threaded_mainloop_start(h->loop) < 0) {
        if (h->loop)
            pa_threaded_mainloop_free(h->loop);
        h->loop = nullptr;
        h->Fail(PA_ERR_INTERNAL);
        return fail();
    }
    {
        const TLoopLock lock(h->loop);
        if (!h->Connect() || !h->MakeStream())
            return fail();
    }
    aErr = TError::None;
    aWhy.clear();
    return std::unique_ptr<TSoundServerStream>(new TSoundServerStream(std::move(h)));
}

bool TSoundServerStream::Begin()
{
    const TLoopLock lock(h->loop);
    if (h->begun)
        return true;
    if (!h->StreamGood()) {
        if (h->error == TError::None)
            h->FailFromContext();
        return false;
    }
    h->ring.Clear();
    h->played = 0;
    h->overruns = 0;
    h->underruns = 0;
    h->losing = false;
    h->begun = true;
    h->heldAt = 0;
    h->streamBase = 0;
    h->waiting = h->direction == TSoundDirection::Playback && h->startBytes > 0;
    if (h->waiting)
        return true;
    if (h->AwaitOperation(pa_stream_cork(
            h->stream, 0, [](pa_stream*, int, void* aUser) { THandle::Signal(aUser); }, h.get()))) {
        h->Playing();
        return true;
    }
    h->begun = false;
    return false;
}

bool TSoundServerStream::Halt()
{
    const TLoopLock lock(h->loop);
    if (!h->begun)
        return true;
    h->begun = false;
    THandle::Disconnect(h->dryStream);
    return h->MakeStream();
}

bool TSoundServerStream::Begun() const { return h->begun; }

bool TSoundServerStream::Write(std::span<const std::byte> aBytes)
{
    const TLoopLock lock(h->loop);
    const int64_t count = int64_t(aBytes.size());
    if (!h->begun || h->direction != TSoundDirection::Playback || count <= 0 || count % h->frameBytes != 0)
        return false;
    if (!h->StreamGood()) {
        h->FailFromContext();
        return false;
    }
    const int64_t room = h->Room();
    if (room < 0)
        return false;
    if (count > room) {
        // A held stream whose queue is full can take no more before it plays: it plays now, or,
        // after running dry, once the sink has played out. The writer's retry is the only call
        // an owner that does not ask for the position makes meanwhile.
        if (h->ranDry)
            h->ResumeWhenPlayedOut();
        else if (h->waiting && h->Written() > 0)
            h->Release();
        return false;
    }
    if (!h->ranDry && pa_stream_write(h->stream, aBytes.data(), aBytes.size(), nullptr, 0, PA_SEEK_RELATIVE) < 0) {
        h->FailFromContext();
        return false;
    }
    h->ring.Push(aBytes);
    if (h->ranDry)
        h->ResumeWhenPlayedOut();
    else if (h->waiting && h->Written() >= h->startBytes)
        h->Release();
    return true;
}

int64_t TSoundServerStream::RoomBytes()
{
    const TLoopLock lock(h->loop);
    if (!h->begun || h->direction != TSoundDirection::Playback || !h->StreamGood())
        return 0;
    return std::max<int64_t>(h->Room(), 0) / h->frameBytes * h->frameBytes;
}

void TSoundServerStream::Kick()
{
    const TLoopLock lock(h->loop);
    if (h->ranDry)
        h->ResumeWhenPlayedOut();
    else if (h->waiting && h->Written() > 0 && h->StreamGood())
        h->Release();
}

bool TSoundServerStream::Read(std::span<std::byte> aDest)
{
    const TLoopLock lock(h->loop);
    if (h->direction != TSoundDirection::Capture || int64_t(aDest.size()) % h->frameBytes != 0)
        return false;
    if (h->ring.Read(aDest))
        return true;
    if (h->begun && !h->StreamGood()) {
        // A server that went away delivers nothing more; a stream the server ended (its source
        // went away) leaves the connection without an error of its own.
        const int code = h->context ? pa_context_errno(h->context) : PA_ERR_INTERNAL;
        h->Fail(code != PA_OK ? code : PA_ERR_KILLED);
    }
    return false;
}

bool TSoundServerStream::Live(std::span<std::byte> aDest)
{
    const TLoopLock lock(h->loop);
    const int64_t count = int64_t(aDest.size());
    if (!h->begun || count <= 0)
        return false;
    if (h->direction == TSoundDirection::Capture)
        return h->ring.CopyAt(h->ring.Filled() - count, aDest);
    h->UpdatePlayed();
    return h->Written() - h->played >= count && h->ring.CopyAt(h->played, aDest);
}

int64_t TSoundServerStream::QueueBytes()
{
    const TLoopLock lock(h->loop);
    return h->queueBytes;
}

int64_t TSoundServerStream::DoneBytes()
{
    const TLoopLock lock(h->loop);
    if (h->direction == TSoundDirection::Capture)
        return h->ring.Filled();
    h->ResumeWhenPlayedOut();
    h->UpdatePlayed();
    return h->played;
}

int64_t TSoundServerStream::QueuedBytes()
{
    const TLoopLock lock(h->loop);
    return h->direction == TSoundDirection::Capture ? h->ring.Delivered() : h->Written();
}

int64_t TSoundServerStream::Overruns()
{
    const TLoopLock lock(h->loop);
    return h->overruns;
}

int64_t TSoundServerStream::Underruns()
{
    const TLoopLock lock(h->loop);
    return h->underruns;
}

TSoundServerStream::TError TSoundServerStream::LastError()
{
    const TLoopLock lock(h->loop);
    return h->error;
}

std::string TSoundServerStream::LastErrorText()
{
    const TLoopLock lock(h->loop);
    return h->errorText;
}
