/*
 * Adapts the recording interface to one server stream, taking whole-frame sizes and passing reads
 * on. A failed read may just mean too little sound, so the stream's error decides whether the run
 * ends.
 */
#include "devices/WavInpDX.h"

TWavInpDX::TWavInpDX() : TSoundServerDevice(TSoundDirection::Capture) { SetBufferSizeValue(0); }
TWavInpDX::~TWavInpDX() { StopAndClose(); }

void TWavInpDX::SetBufferSize(int64_t aValue)
{
    if (!Open())
        SetBufferSizeValue(aValue / BytesPerFrame() * BytesPerFrame());
}

bool TWavInpDX::ReadBytes(std::span<std::byte> aBuffer)
{
    if (!stream)
        return false;
    if (stream->Read(aBuffer))
        return true;
    EndIfFailed();
    return false;
}

void TWavInpDX::EndIfFailed()
{
    if (stream->LastError() == TSoundServerStream::TError::None)
        return;
    SetLastError(stream->LastErrorText());
    SetStartState(false);
}

// At 48000 Hz and a read every 100 ms this gives 2400 frames.
int64_t TWavInpDX::StartBytes() const { return int64_t(Frequency()) * ReadEveryMs() / 2 / 1000 * BytesPerFrame(); }

int64_t TWavInpDX::GetOverruns() { return stream ? stream->Overruns() : 0; }
