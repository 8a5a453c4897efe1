#pragma once
// Playback through the desktop sound server: a thin adapter of the device interface onto one
// server stream, which queues, plays and counts on its own.
#include "devices/SoundServerDevice.h"
#include "devices/WavOut.h"

class TWavOutDX final : public TSoundServerDevice<TWavOut> {
public:
    TWavOutDX();
    ~TWavOutDX() override;

    void SetBufferSize(int64_t aValue) override;   // the server's queue in bytes; kept while closed
    // Bytes queued before playing begins: whole frames, at most BufferSize; kept while closed.
    void SetPreProcessLimit(int64_t aValue) override;
    int64_t GetPreProcessLimit() const override;
    int64_t GetPreProcess() override;
    bool GetEmpty() override;         // everything written has played
    void SetEmpty(bool) override {}   // the server plays silence once the queue runs out
    int64_t GetUnderruns() override { return stream ? stream->Underruns() : 0; }
    // What the server has asked for: each write wakes its client library's thread and goes to
    // the server as a message of its own, so fewer, larger writes cost less.
    int64_t GetRoom() override;
    bool WriteBytes(std::span<const std::byte> aBuffer) override;   // whole frames; false when full
    // Sends a held-back block and plays what is queued without waiting for the limit.
    void Poll() override;

protected:
    int64_t StartBytes() const override { return GetPreProcessLimit(); }
    int64_t LargestWrite() const override;

private:
    int64_t preProcessLimit = -1;   // -1: the whole buffer
};
