#include "devices/WavInpDX.h"

TWavInpDX::TWavInpDX() : TSoundServerDevice(TSoundDirection::Capture) { SetBufferSizeValue(0); }
TWavInpDX::~TWavInpDX() { StopAndClose(); }

void TWavInpDX::SetBufferSize(int64_t aValue)
{
    if (!Open())
        SetBufferSizeValue(aValue / BytesPerFrame() * BytesPerFrame());
}

bool TWavInpDX::ReadBytes(std::span<std::byte> aBuffer) { return stream && (stream->Read(aBuffer) || Refused()); }

int64_t TWavInpDX::GetOverruns() { return stream ? stream->Overruns() : 0; }
