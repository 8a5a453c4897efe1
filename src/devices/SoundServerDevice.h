#pragma once
// What the desktop sound server's output and input share: one server stream per device, opened
// for the device's format and number, started and stopped the way every device is, and counted
// by the server. The two kinds differ only in their transfers.
#include "devices/WavIO.h"
#include "platform/SoundServerStream.h"

#include <memory>
#include <string>

// Opens the stream for the device's format and device number (-1 the server's default); null
// with why set when there is no such device, no server or a refused format.
std::unique_ptr<TSoundServerStream> OpenServerStream(const TWavIO& aDevice, TSoundDirection aDirection,
                                                     int64_t aStartBytes, std::string& aWhy);

// Threads: like every device, used by one thread at a time, which may be any thread.
template <class TBase>
class TSoundServerDevice : public TBase {
public:
    // Fails (Open stays false, LastError says why) when no server answers, the device does not
    // exist or the format is refused.
    void SetOpen(bool aValue) override
    {
        if (aValue == this->Open())
            return;
        if (!aValue) {
            this->SetStart(false);
            stream.reset();
            this->SetOpenState(false);
            return;
        }
        std::string why;
        stream = OpenServerStream(*this, direction, StartBytes(), why);
        this->SetLastError(why);
        this->SetOpenState(stream != nullptr);
    }
    int64_t GetByteCount() override { return stream ? stream->DoneBytes() : 0; }           // played or captured
    int64_t GetBufferByteCount() override { return stream ? stream->QueuedBytes() : 0; }   // written or read
    // The sound at the device now: the bytes about to play, or the newest captured.
    bool PeekBytes(std::span<std::byte> aBuffer) override { return stream && stream->Live(aBuffer); }

protected:
    explicit TSoundServerDevice(TSoundDirection aDirection) : direction(aDirection) {}

    void DoStart(bool aValue) override
    {
        if (!stream || aValue == this->Start())
            return;   // starting a running device does nothing
        if (aValue ? stream->Begin() : stream->Halt()) {
            this->SetStartState(aValue);
            return;
        }
        this->SetStartState(false);
        this->SetLastError(stream->LastErrorText());
    }
    // Playback: bytes queued before playing begins. Capture: the piece the server hands over at
    // a time (0: its usual).
    virtual int64_t StartBytes() const { return 0; }
    // After a refused transfer: keeps the stream's reason when it failed rather than was full.
    bool Refused()
    {
        if (stream->LastError() != TSoundServerStream::TError::None)
            this->SetLastError(stream->LastErrorText());
        return false;
    }

    std::unique_ptr<TSoundServerStream> stream;   // null while closed

private:
    TSoundDirection direction;
};
