/*
 * Plays PCM from the device's ring and keeps a copy of the queued bytes in a ring of its own, from
 * which PeekBytes reads back what is about to be heard. SetOpen sets up both; DoStart drops old
 * sound and waits for the pre-buffer. UpdatePosition reads the device's position and lets HandOver
 * begin playback once enough is queued, while a refused write or Poll can begin it earlier. With
 * no thread here, the play position is only as fresh as the last UpdatePosition.
 */
#include "devices/WavOutMM.h"

#include "platform/PcmDevices.h"
#include "platform/PcmOutput.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr int64_t MinOutputRingBytes = 6000;
constexpr int64_t MaxRingBytes = 6000000;

}   // namespace

TWavOutMM::TWavOutMM() { preProcessLimit = BufferSize(); }

TWavOutMM::~TWavOutMM() { StopAndClose(); }

int64_t TWavOutMM::RingBytes() const { return pcm ? int64_t(ring.size()) : BufferSize(); }

void TWavOutMM::SetBufferSize(int64_t aValue)
{
    if (Open())
        return;
    const int64_t frame = BytesPerFrame();
    // Clamps first and rounds down after: with 6-byte frames, 10000 becomes 9996.
    const int64_t size = std::clamp(aValue, MinOutputRingBytes, MaxRingBytes) / frame * frame;
    SetBufferSizeValue(size);
    if (size > preProcessLimit)
        SetPreProcessLimit(size);
}

void TWavOutMM::SetPreProcessLimit(int64_t aValue)
{
    // A value below the minimum is ignored, not raised to it, so the former limit stays.
    if (Open() || aValue < MinOutputRingBytes)
        return;
    const int64_t frame = BytesPerFrame();
    preProcessLimit = std::min(aValue / frame * frame, BufferSize());
}

void TWavOutMM::SetOpen(bool aValue)
{
    if (aValue == Open())
        return;
    if (!aValue) {
        Close();
        return;
    }
    written = 0;
    played = 0;
    playing = false;
    waiting = false;
    SetLastError({});

    TWaveFormatExtensible format;
    GetWaveFormatExtensible(format);
    const TPcmOutput::TFormat pcmFormat{int(format.Format.SamplesPerSec), int(format.Format.Channels),
                                        int(format.Format.BitsPerSample)};
    const int64_t frame = BytesPerFrame();
    const std::string device = PcmDeviceId(TSoundDirection::Playback, DevNr());
    TPcmOutput::TError err = TPcmOutput::TError::None;
    std::string why = "no such device";
    if (!device.empty())
        pcm = TPcmOutput::Open(device, pcmFormat, BufferSize() / frame, err, why);
    if (!pcm) {
        SetLastError(why);
        return;
    }
    // The device may grant a smaller ring than asked for; never queue more than it holds.
    try {
        ring.resize(size_t(std::min(BufferSize(), pcm->RingFrames() * frame)));
    } catch (const std::bad_alloc&) {
        SetLastError("out of memory");
        Close();
        return;
    }
    SetEmpty(true);
    SetOpenState(true);
}

void TWavOutMM::Close()
{
    // Stopping needs both pcm and the open state: DoStart(false) discards through pcm and returns
    // at once when not open. The reset and SetOpenState therefore come after it.
    SetStart(false);
    pcm.reset();
    ring.clear();
    ring.shrink_to_fit();
    playing = false;
    waiting = false;
    SetOpenState(false);
}

void TWavOutMM::DoStart(bool aValue)
{
    if (aValue == Start() || !Open())
        return;
    if (aValue) {
        SetEmpty(true);
        pcm->Discard();   // what was queued while stopped is dropped
        written = 0;
        played = 0;
        SetStartState(true);
        waiting = true;   // the device begins once the pre-buffer fills
        return;
    }
    UpdatePosition();
    pcm->Discard();
    SetStartState(false);
    playing = false;
    waiting = false;
    SetEmpty(true);
}

void TWavOutMM::HandOver()
{
    if (!Open() || !Start() || playing)
        return;
    if (pcm->Begin()) {
        waiting = false;
        playing = true;
    } else {
        SetLastError(pcm->LastErrorText());   // a later trigger tries again
    }
}

// Reads the device's position and checks the pre-buffer trigger. True when playback has used
// up everything written: the device's position stands at or beyond the last byte written.
bool TWavOutMM::UpdatePosition()
{
    if (!Open())
        return false;
    if (!Start()) {
        played = 0;
        return false;
    }
    const int64_t writtenBefore = written;
    // Until the device plays, the position stays 0, so everything written counts toward the limit.
    played = playing ? pcm->PlayedFrames() * BytesPerFrame() : 0;
    if (waiting && GetPreProcess() >= preProcessLimit)
        HandOver();
    return playing && writtenBefore <= played;
}

int64_t TWavOutMM::GetByteCount()
{
    UpdatePosition();
    return played;
}

int64_t TWavOutMM::GetBufferByteCount() { return written; }

int64_t TWavOutMM::GetUnderruns() { return pcm ? pcm->Underruns() : 0; }

int64_t TWavOutMM::GetPreProcess() { return Open() && written > played ? written - played : 0; }

bool TWavOutMM::GetEmpty()
{
    // Flushing may queue more sound, so it comes before the position is compared with what was
    // written.
    const bool nothingHeld = FlushHeldBack();
    return UpdatePosition() && nothingHeld;
}

void TWavOutMM::SetEmpty(bool aValue)
{
    // 8-bit PCM is unsigned with its midpoint at 128; wider samples are signed, with silence at 0.
    if (aValue)
        std::fill(ring.begin(), ring.end(), std::byte(BitsPerSample() == 8 ? 128 : 0));
}

int64_t TWavOutMM::LargestWrite() const
{
    // A block fits only while the queue stays below the ring by at least one frame.
    return RingBytes() - BytesPerFrame();
}

bool TWavOutMM::WriteBytes(std::span<const std::byte> aBuffer)
{
    const int64_t count = int64_t(aBuffer.size());
    const int64_t frame = BytesPerFrame();
    if (!Open() || count <= 0 || count > RingBytes() || count % frame != 0)
        return false;
    UpdatePosition();
    if (count + GetPreProcess() >= RingBytes() || pcm->FreeFrames() < count / frame) {
        // While waiting, a full ring must start playback or no room would ever appear. With ring
        // and limit both 6000 and blocks of 2000, the third write is refused because 2000 + 4000
        // >= 6000, so the queue cannot reach the limit by itself; this call begins playback and a
        // retry can succeed.
        if (waiting)
            HandOver();
        return false;   // full; nothing copied
    }
    const int64_t taken = pcm->Write(aBuffer.data(), count / frame) * frame;
    // The device's counter may have moved on over silence played after running dry.
    written = pcm->WrittenFrames() * frame;
    const int64_t size = int64_t(ring.size());
    // The copy goes where this block begins in the stream and wraps at the end. With a size of
    // 6000, written 7000 and taken 2000, at is 5000: 1000 bytes go to the end and 1000 to the
    // start.
    const int64_t at = (written - taken) % size;
    const int64_t first = std::min(taken, size - at);
    std::memcpy(ring.data() + at, aBuffer.data(), size_t(first));
    std::memcpy(ring.data(), aBuffer.data() + first, size_t(taken - first));
    if (taken != count) {   // only when the device failed
        SetLastError(pcm->LastErrorText());
        return false;
    }
    return true;
}

bool TWavOutMM::PeekBytes(std::span<std::byte> aBuffer)
{
    const int64_t count = int64_t(aBuffer.size());
    if (count < 1 || GetPreProcess() < count)
        return false;
    UpdatePosition();
    const int64_t size = int64_t(ring.size());
    const int64_t frame = BytesPerFrame();
    // Reads from the play position and wraps as WriteBytes does, without using up any sound.
    const int64_t at = played % size / frame * frame;
    const int64_t first = std::min(count, size - at);
    std::memcpy(aBuffer.data(), ring.data() + at, size_t(first));
    std::memcpy(aBuffer.data() + first, ring.data(), size_t(count - first));
    return true;
}

void TWavOutMM::Poll()
{
    FlushHeldBack();
    // UpdatePosition may already have begun playback; HandOver then returns without a second
    // Begin.
    if (Open() && !playing && !UpdatePosition())
        HandOver();
}
