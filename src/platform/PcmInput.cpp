#include "platform/PcmInput.h"

#include "platform/ByteRing.h"
#include "platform/PcmHardware.h"

#include <algorithm>
#include <cerrno>
#include <vector>

struct TPcmInput::THandle {
    TPcmPtr pcm;
    int64_t frameBytes = 0;
    TByteRing ring;
    std::vector<std::byte> transfer;   // one device transfer; allocated at open
    int64_t deviceFull = 0;            // frames at which the device has no room for another transfer
    int64_t overruns = 0;
    bool losing = false;   // an overrun under way, counted once
    bool begun = false;
    TError error = TError::None;
    std::string errorText;

    void Fail(int aErr)
    {
        error = TError::Io;
        errorText = snd_strerror(aErr);
    }

    // After running over the device captures afresh; the frames it could not keep are lost.
    void Recover()
    {
        ++overruns;
        losing = false;
        int err = snd_pcm_prepare(pcm.get());
        if (err >= 0)
            err = snd_pcm_start(pcm.get());
        if (err < 0)
            Fail(err);
    }

    // Moves what the device holds into the ring, as far as the ring has room for unread
    // frames; the rest waits at the device. With the ring full and the device full too, what
    // the device captures next has nowhere to go: that is an overrun, even on devices that drop
    // the sound themselves rather than report it.
    void Drain()
    {
        if (!begun)
            return;
        for (;;) {
            const int64_t room = std::min<int64_t>(ring.Free(), int64_t(transfer.size())) / frameBytes;
            if (room <= 0) {
                const snd_pcm_sframes_t avail = snd_pcm_avail(pcm.get());
                const bool full = avail == -EPIPE || avail >= deviceFull;
                overruns += full && !losing ? 1 : 0;
                losing = full;
                return;
            }
            const snd_pcm_sframes_t n = snd_pcm_readi(pcm.get(), transfer.data(), snd_pcm_uframes_t(room));
            if (n == -EAGAIN || n == 0)
                return;
            if (n == -EPIPE) {
                Recover();
                continue;
            }
            if (n < 0) {
                // A device that went away captures nothing more; the owner sees why.
                Fail(int(n));
                begun = false;
                return;
            }
            ring.Push(std::span(transfer.data(), size_t(n * frameBytes)));
            losing = false;
        }
    }
};

TPcmInput::TPcmInput(std::unique_ptr<THandle> aHandle) : h(std::move(aHandle)) {}
TPcmInput::~TPcmInput() = default;

std::unique_ptr<TPcmInput> TPcmInput::Open(const std::string& aDevice, const TFormat& aFormat, int64_t aPeriodFrames,
                                           int64_t aRingFrames, TError& aErr, std::string& aWhy)
{
    int64_t deviceFrames = aRingFrames;
    TPcmPtr pcm = OpenPcm(aDevice, SND_PCM_STREAM_CAPTURE, aFormat, deviceFrames, aPeriodFrames, aErr, aWhy);
    if (!pcm)
        return nullptr;
    auto handle = std::make_unique<THandle>();
    handle->pcm = std::move(pcm);
    handle->frameBytes = int64_t(aFormat.Bits / 8 * aFormat.Channels);
    handle->ring = TByteRing(aRingFrames * handle->frameBytes);
    handle->transfer.resize(size_t(std::max<int64_t>(aPeriodFrames, 1) * handle->frameBytes));
    snd_pcm_uframes_t buffer = 0, period = 0;
    snd_pcm_get_params(handle->pcm.get(), &buffer, &period);
    handle->deviceFull = std::max<int64_t>(int64_t(buffer) - int64_t(period), 1);
    return std::unique_ptr<TPcmInput>(new TPcmInput(std::move(handle)));
}

int64_t TPcmInput::RingFrames() const { return h->ring.Size() / h->frameBytes; }

bool TPcmInput::Begin()
{
    Halt();
    h->ring.Clear();
    h->overruns = 0;
    h->losing = false;
    const int err = snd_pcm_start(h->pcm.get());
    if (err < 0) {
        h->Fail(err);
        return false;
    }
    h->begun = true;
    return true;
}

void TPcmInput::Halt()
{
    if (!h->begun)
        return;
    h->Drain();
    h->begun = false;
    snd_pcm_drop(h->pcm.get());
    const int err = snd_pcm_prepare(h->pcm.get());
    if (err < 0)
        h->Fail(err);
}

bool TPcmInput::Begun() const { return h->begun; }

bool TPcmInput::Read(std::span<std::byte> aDest)
{
    if (int64_t(aDest.size()) % h->frameBytes != 0)
        return false;
    h->Drain();
    return h->ring.Read(aDest);
}

bool TPcmInput::Newest(std::span<std::byte> aDest)
{
    if (int64_t(aDest.size()) % h->frameBytes != 0)
        return false;
    h->Drain();
    return h->ring.CopyAt(h->ring.Filled() - int64_t(aDest.size()), aDest);
}

int64_t TPcmInput::CapturedFrames()
{
    h->Drain();
    int64_t waiting = 0;   // what the ring had no room for yet
    if (h->begun) {
        const snd_pcm_sframes_t avail = snd_pcm_avail(h->pcm.get());
        waiting = avail > 0 ? int64_t(avail) : 0;
    }
    return h->ring.Filled() / h->frameBytes + waiting;
}

int64_t TPcmInput::ReadFrames() const { return h->ring.Delivered() / h->frameBytes; }
int64_t TPcmInput::Overruns() const { return h->overruns; }
TPcmInput::TError TPcmInput::LastError() const { return h->error; }
const std::string& TPcmInput::LastErrorText() const { return h->errorText; }
