/*
 * Queues float frames in a ring that the sound server's thread empties, and derives the byte
 * counters from that ring. MakeStream creates the ring with the driver side; writes fill it, and
 * the Begun flag is raised once the queue reaches the limit or when Poll is called. PCM blocks are
 * converted and pass through the float methods.
 */
#include "devices/WavOutASIO.h"

#include <algorithm>

TWavOutASIO::TWavOutASIO() : TAsioIO<TWavOut>(TSoundDirection::Playback) {}

TWavOutASIO::~TWavOutASIO() = default;

std::shared_ptr<TAsioStream> TWavOutASIO::MakeStream(int64_t aRingFrames, int aServerRate)
{
    playback = std::make_shared<TAsioPlayback>(aRingFrames, 0, Frequency(), aServerRate, std::min(Channels(), 2));
    return playback;
}

int64_t TWavOutASIO::GetByteCount() { return playback ? Bytes(playback->Ring.Taken()) : 0; }
int64_t TWavOutASIO::GetBufferByteCount() { return playback ? Bytes(playback->Ring.Written()) : 0; }

void TWavOutASIO::SetPreProcessLimit(int64_t aValue)
{
    if (Open())
        return;
    const int64_t frame = BytesPerFrame();
    // Rounds down to whole frames: with 4-byte frames, 1023 becomes 1020.
    preProcessLimit = std::clamp(aValue, int64_t(0), BufferSize()) / frame * frame;
}

int64_t TWavOutASIO::GetPreProcess() { return Ring() ? Bytes(Ring()->Queued()) : 0; }

bool TWavOutASIO::GetEmpty() { return !Ring() || Ring()->Queued() == 0; }

void TWavOutASIO::SetEmpty(bool) {}

bool TWavOutASIO::WriteFloat(std::span<const TStereoSample> aFrames)
{
    TFrameRing* ring = Ring();
    // A block that does not fit is refused before anything is copied, so the caller can offer the
    // same one again.
    if (!ring || ring->Free() < int64_t(aFrames.size()))
        return false;
    if (Channels() == 1) {
        const std::span<TStereoSample> mixed = Scratch(int64_t(aFrames.size()));
        std::transform(aFrames.begin(), aFrames.end(), mixed.begin(), [](const TStereoSample& f) {
            const float m = 0.5f * f.Left + 0.5f * f.Right;
            return TStereoSample{m, m};
        });
        ring->Write(mixed);
    } else {
        ring->Write(aFrames);
    }
    // A limit of 0 is met by the first write. The release order makes the frames written above
    // visible to a thread that loads the flag with acquire.
    if (Bytes(ring->Queued()) >= preProcessLimit)
        playback->Begun.store(true, std::memory_order_release);
    return true;
}

bool TWavOutASIO::WriteBytes(std::span<const std::byte> aBuffer) { return FromBytes(aBuffer, &TWavIO::WriteFloat); }

bool TWavOutASIO::PeekFloat(std::span<TStereoSample> aFrames)
{
    return Ring() && !aFrames.empty() && Ring()->PeekOldest(aFrames);
}

bool TWavOutASIO::PeekBytes(std::span<std::byte> aBuffer) { return ToBytes(aBuffer, &TWavIO::PeekFloat); }

void TWavOutASIO::Poll()
{
    if (Ring())
        playback->Begun.store(true, std::memory_order_release);
}
