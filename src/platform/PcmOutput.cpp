#include "platform/PcmOutput.h"

#include "platform/PcmHardware.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace {

// The device must neither start on its own (the owner decides when the pre-buffer is full) nor
// stop when the data runs out; what it plays after the last frame must be silence, never the
// old contents of its ring. Devices that cannot fill silence themselves still get the first two.
// A start threshold beyond the ring keeps a sound card waiting for Begin. It stays just beyond:
// the sound server's plug-in makes it the server's pre-buffer, in bytes of 32 bits, where the
// boundary wraps to nothing; the server would then play from the prepare on, before any data,
// and drop what the owner writes later as too late.
int SetSoftwareParams(snd_pcm_t* aPcm, int64_t aRingFrames)
{
    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    int err = snd_pcm_sw_params_current(aPcm, sw);
    if (err < 0)
        return err;
    snd_pcm_uframes_t boundary = 0;
    snd_pcm_sw_params_get_boundary(sw, &boundary);
    snd_pcm_sw_params_set_start_threshold(aPcm, sw, snd_pcm_uframes_t(aRingFrames) + 1);
    snd_pcm_sw_params_set_stop_threshold(aPcm, sw, boundary);
    snd_pcm_sw_params_set_silence_threshold(aPcm, sw, 0);
    snd_pcm_sw_params_set_silence_size(aPcm, sw, boundary);
    if (snd_pcm_sw_params(aPcm, sw) >= 0)
        return 0;
    snd_pcm_sw_params_set_silence_size(aPcm, sw, 0);
    return snd_pcm_sw_params(aPcm, sw);
}

}   // namespace

struct TPcmOutput::THandle {
    TPcmPtr pcm;
    int64_t ringFrames = 0;
    int64_t written = 0;
    int64_t played = 0;
    int64_t underruns = 0;
    bool begun = false;
    int rate = 44100;
    bool underrunSeen = false;   // since the last prepare
    std::chrono::steady_clock::time_point underrunAt;
    int64_t underrunDelay = 0;
    // The last delay the device gave, with the data written then and since when it stands.
    int64_t standingDelay = -1;
    int64_t standingWritten = 0;
    std::chrono::steady_clock::time_point standingSince;
    TError error = TError::None;
    std::string errorText;

    void Fail(TError aKind, int aErr)
    {
        error = aKind;
        errorText = snd_strerror(aErr);
    }

    // The device has played everything written: it reports an underrun, or its position has
    // reached the last frame. Data written into a device in that state may land behind its
    // play position (sound servers drop it, sound cards play it a ring later), so it starts
    // afresh before the next write.
    bool RanDry()
    {
        snd_pcm_sframes_t delay = 0;
        const int err = snd_pcm_delay(pcm.get(), &delay);
        return err == -EPIPE || snd_pcm_state(pcm.get()) == SND_PCM_STATE_XRUN || (err == 0 && delay <= 0);
    }

    void UpdatePlayed()
    {
        if (!begun)
            return;
        // A device may flag an underrun late, even after it started afresh; its delay, when it
        // gives one, still tells the truth.
        snd_pcm_sframes_t delay = 0;
        const int err = snd_pcm_delay(pcm.get(), &delay);
        if (err == -EPIPE) {
            played = std::max(played, written);
        } else if (err < 0) {
            // A device that went away plays nothing more; owners waiting for the end see it.
            Fail(TError::Io, err);
            played = std::max(played, written);
        } else {
            if (snd_pcm_state(pcm.get()) == SND_PCM_STATE_XRUN)
                delay = std::min<snd_pcm_sframes_t>(delay, DelayInUnderrun(delay));
            else
                delay = DelayStandingStill(delay);
            played = std::max(played, written - int64_t(delay));
        }
    }

    // In an underrun the delay may stand still for good (the sound server's plug-in keeps giving
    // the sink's own latency once the stream ran dry), or be true with the flag late. Either way
    // what the device still held plays out in real time from the moment the underrun showed.
    int64_t DelayInUnderrun(int64_t aDelay)
    {
        const auto now = std::chrono::steady_clock::now();
        if (!underrunSeen) {
            underrunSeen = true;
            underrunAt = now;
            underrunDelay = aDelay;
        }
        const double seconds = std::chrono::duration<double>(now - underrunAt).count();
        return std::max<int64_t>(underrunDelay - int64_t(seconds * rate), 0);
    }

    // A running device's delay shrinks as it plays. The sound server's plug-in may stop it a
    // few frames short once the stream ran dry, without ever flagging the underrun (on a busy
    // machine it loses the flag): a delay that stands still while nothing is written and the
    // ring holds nothing more plays out in real time from when it first stood, so the owner
    // waiting for the end still gets there.
    int64_t DelayStandingStill(int64_t aDelay)
    {
        const auto now = std::chrono::steady_clock::now();
        // Only a device that holds nothing beyond the delay has run dry; one with data in its
        // ring gives a delay that merely has not been brought up to date yet.
        const snd_pcm_sframes_t avail = snd_pcm_avail(pcm.get());
        const bool dry = avail >= 0 && avail + aDelay >= ringFrames;
        if (!dry || aDelay != standingDelay || written != standingWritten) {
            standingDelay = aDelay;
            standingWritten = written;
            standingSince = now;
            return aDelay;
        }
        const double seconds = std::chrono::duration<double>(now - standingSince).count();
        return std::max<int64_t>(aDelay - int64_t(seconds * rate), 0);
    }

    // After running dry the device starts afresh at the current position, so new data plays
    // now; the silence played in between counts as written.
    bool Restart()
    {
        ++underruns;
        UpdatePlayed();
        written = std::max(written, played);
        snd_pcm_drop(pcm.get());
        underrunSeen = false;
        standingDelay = -1;
        const int err = snd_pcm_prepare(pcm.get());
        if (err < 0) {
            Fail(TError::Io, err);
            return false;
        }
        return true;
    }
};

TPcmOutput::TPcmOutput(std::unique_ptr<THandle> aHandle) : h(std::move(aHandle)) {}
TPcmOutput::~TPcmOutput() = default;
TPcmOutput::TPcmOutput(TPcmOutput&&) noexcept = default;
TPcmOutput& TPcmOutput::operator=(TPcmOutput&&) noexcept = default;

std::unique_ptr<TPcmOutput> TPcmOutput::Open(const std::string& aDevice, const TFormat& aFormat, int64_t aRingFrames,
                                             TError& err, std::string& why)
{
    int64_t ringFrames = aRingFrames;
    TPcmPtr pcm = OpenPcm(aDevice, SND_PCM_STREAM_PLAYBACK, aFormat, ringFrames, 0, err, why);
    if (!pcm)
        return nullptr;
    int code = SetSoftwareParams(pcm.get(), ringFrames);
    if (code < 0 || (code = snd_pcm_prepare(pcm.get())) < 0) {
        err = TError::Io;
        why = snd_strerror(code);
        return nullptr;
    }

    auto handle = std::make_unique<THandle>();
    handle->pcm = std::move(pcm);
    handle->ringFrames = ringFrames;
    handle->rate = aFormat.Rate;
    return std::unique_ptr<TPcmOutput>(new TPcmOutput(std::move(handle)));
}

int64_t TPcmOutput::RingFrames() const { return h->ringFrames; }

int64_t TPcmOutput::FreeFrames()
{
    if (h->begun && h->RanDry())
        return h->ringFrames;   // Write starts afresh with an empty ring
    const snd_pcm_sframes_t avail = snd_pcm_avail(h->pcm.get());
    return avail < 0 ? 0 : std::min<int64_t>(avail, h->ringFrames);
}

int64_t TPcmOutput::Write(const void* aFrames, int64_t aCount)
{
    if (aCount <= 0)
        return 0;
    const bool restart = h->begun && h->RanDry();
    if (restart && !h->Restart())
        return 0;
    // Some devices take more than their ring holds; the ring is the promise either way.
    const snd_pcm_sframes_t avail = snd_pcm_avail(h->pcm.get());
    if (avail <= 0)
        return 0;
    aCount = std::min<int64_t>({aCount, avail, h->ringFrames});
    const snd_pcm_sframes_t n = snd_pcm_writei(h->pcm.get(), aFrames, snd_pcm_uframes_t(aCount));
    if (n == -EAGAIN)
        return 0;
    if (n < 0) {
        h->Fail(TError::Io, int(n));
        return 0;
    }
    h->written += n;
    if (restart) {
        const int err = snd_pcm_start(h->pcm.get());
        if (err < 0)
            h->Fail(TError::Io, err);
    }
    return n;
}

bool TPcmOutput::Begin()
{
    if (h->begun)
        return true;
    const int err = snd_pcm_start(h->pcm.get());
    if (err < 0) {
        h->Fail(TError::Io, err);
        return false;
    }
    h->begun = true;
    return true;
}

void TPcmOutput::Discard()
{
    snd_pcm_drop(h->pcm.get());
    h->underrunSeen = false;
    h->standingDelay = -1;
    const int err = snd_pcm_prepare(h->pcm.get());
    if (err < 0)
        h->Fail(TError::Io, err);
    h->written = 0;
    h->played = 0;
    h->underruns = 0;
    h->begun = false;
}

int64_t TPcmOutput::Underruns() const { return h->underruns; }

int64_t TPcmOutput::WrittenFrames() const { return h->written; }

int64_t TPcmOutput::PlayedFrames()
{
    h->UpdatePlayed();
    return h->played;
}

bool TPcmOutput::Begun() const { return h->begun; }
TPcmOutput::TError TPcmOutput::LastError() const { return h->error; }
const std::string& TPcmOutput::LastErrorText() const { return h->errorText; }
