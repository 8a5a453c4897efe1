/*
 * Hands PCM blocks to one server stream and answers queue questions from its counters. The buffer
 * size and the limit change only while closed; writes and GetRoom need a stream that has been
 * started.
 */
#include "devices/WavOutDX.h"

#include <algorithm>

TWavOutDX::TWavOutDX() : TSoundServerDevice(TSoundDirection::Playback) {}
TWavOutDX::~TWavOutDX() { StopAndClose(); }

void TWavOutDX::SetBufferSize(int64_t aValue)
{
    if (!Open())
        SetBufferSizeValue(aValue);
}

void TWavOutDX::SetPreProcessLimit(int64_t aValue)
{
    if (!Open())
        preProcessLimit = std::max<int64_t>(aValue, 0) / BytesPerFrame() * BytesPerFrame();
}

int64_t TWavOutDX::GetPreProcessLimit() const
{
    // A negative limit follows the buffer size, even when that is changed later.
    return preProcessLimit < 0 ? BufferSize() : std::min(preProcessLimit, BufferSize());
}

int64_t TWavOutDX::GetPreProcess() { return stream ? stream->QueuedBytes() - stream->DoneBytes() : 0; }

bool TWavOutDX::GetEmpty()
{
    // Flushed first, so that a block this call sends is counted as queued below.
    const bool nothingHeld = FlushHeldBack();
    return nothingHeld && GetPreProcess() == 0;
}

int64_t TWavOutDX::GetRoom() { return stream && Start() ? stream->RoomBytes() : 0; }

int64_t TWavOutDX::LargestWrite() const { return stream ? std::max<int64_t>(stream->QueueBytes(), 1) : BufferSize(); }

bool TWavOutDX::WriteBytes(std::span<const std::byte> aBuffer)
{
    if (!stream || !Start())
        return false;
    return stream->Write(aBuffer) || Refused();
}

void TWavOutDX::Poll()
{
    FlushHeldBack();
    if (stream)
        stream->Kick();
}
