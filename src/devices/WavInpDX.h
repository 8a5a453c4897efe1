#pragma once
// Recording through the desktop sound server: a thin adapter of the device interface onto one
// server stream, whose captured sound waits in a ring until it is read.
#include "devices/SoundServerDevice.h"
#include "devices/WavInp.h"

class TWavInpDX final : public TSoundServerDevice<TWavInp> {
public:
    TWavInpDX();   // BufferSize 0: a ring of one second
    ~TWavInpDX() override;

    void SetBufferSize(int64_t aValue) override;   // the ring in bytes, whole frames; kept while closed
    bool ReadBytes(std::span<std::byte> aBuffer) override;
    int64_t GetOverruns() override;

protected:
    // The piece the server hands over at a time: half the reader's pace, so that a read finds
    // most of what came and the server's thread wakes seldom.
    int64_t StartBytes() const override;

private:
    // A stream the server ended (its source went away) captures nothing more: the run ends, so
    // that the owner learns of it from Start, and LastError says why.
    void EndIfFailed();
};
