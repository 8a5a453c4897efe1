/*
 * Records through the low-latency server by handing each run a fresh capture object and reading
 * from its ring. The member keeps that object after the run, so the byte counts can still be asked
 * for then.
 */
#include "devices/WavInpASIO.h"

TWavInpASIO::TWavInpASIO() : TAsioIO<TWavInp>(TSoundDirection::Capture) {}

TWavInpASIO::~TWavInpASIO() = default;

std::shared_ptr<TAsioStream> TWavInpASIO::MakeStream(int64_t aRingFrames, int aServerRate)
{
    capture =
        std::make_shared<TAsioCapture>(aRingFrames, PeekFrames, aServerRate, Frequency(), std::min(Channels(), 2));
    return capture;
}

int64_t TWavInpASIO::GetByteCount() { return capture ? Bytes(capture->Ring.Written()) : 0; }
int64_t TWavInpASIO::GetBufferByteCount() { return capture ? Bytes(capture->Ring.Taken()) : 0; }

bool TWavInpASIO::ReadFloat(std::span<TStereoSample> aFrames)
{
    TFrameRing* ring = Ring();
    // A short ring is refused before Read is called, so a failed call leaves the unread frames for
    // a later one.
    if (!ring || ring->Unread() < int64_t(aFrames.size()))
        return false;
    ring->Read(aFrames);
    return true;
}

bool TWavInpASIO::ReadBytes(std::span<std::byte> aBuffer) { return ToBytes(aBuffer, &TWavIO::ReadFloat); }

bool TWavInpASIO::PeekFloat(std::span<TStereoSample> aFrames)
{
    return Ring() && !aFrames.empty() && Ring()->PeekNewest(aFrames);
}

bool TWavInpASIO::PeekBytes(std::span<std::byte> aBuffer) { return ToBytes(aBuffer, &TWavIO::PeekFloat); }
