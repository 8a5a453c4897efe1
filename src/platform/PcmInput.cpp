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

    // Moves what the device holds into the ring. A reader a whole ring behind loses its oldest
    // unread sound to the newest, so that the newest is always there to look at and the capture
    // position keeps to the device's clock; that is an overrun, counted once while it lasts.
    // At most one ring's worth per call: a device that makes its sound on demand would keep
    // the loop going for ever, and more would only be overwritten within the call.
    void Drain()
    {
        const int64_t transferFrames = int64_t(transfer.size()) / frameBytes;
        for (int64_t budget = ring.Size(); begun && budget > 0; budget -= int64_t(transfer.size())) {
            const snd_pcm_sframes_t n = snd_pcm_readi(pcm.get(), transfer.data(), snd_pcm_uframes_t(transferFrames));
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
            const int64_t bytes = n * frameBytes;
            const bool over = bytes > ring.Free();
            overruns += over && !losing ? 1 : 0;
            losing = over;
            ring.Push(std::span(transfer.data(), size_t(bytes)));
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
    return std::unique_ptr<TPcmInput>(new TPcmInput(std::move(handle)));
}

int64_t TPcmInput::RingFrames() const { return h->ring.Size() / h->frameBytes; }

bool TPcmInput::Begin()
{
    Halt();
    h->ring.Clear();
    h->error = TError::None;
    h->errorText.clear();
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
    // Only what reached the ring counts: frames still at the device could yet be lost to an
    // overrun there, and the position would run backwards.
    h->Drain();
    return h->ring.Filled() / h->frameBytes;
}

int64_t TPcmInput::ReadFrames() const { return h->ring.Delivered() / h->frameBytes; }
int64_t TPcmInput::Overruns() const { return h->overruns; }
TPcmInput::TError TPcmInput::LastError() const { return h->error; }
const std::string& TPcmInput::LastErrorText() const { return h->errorText; }
