#pragma once
// The playback branch of the device family.
#include "devices/WavIO.h"

class TWavOut : public TWavIO {
public:
    ~TWavOut() override;

    // Bytes that must be queued before playback begins.
    virtual void SetPreProcessLimit(int64_t aValue) = 0;
    virtual int64_t GetPreProcessLimit() const = 0;
    virtual int64_t GetPreProcess() = 0;      // bytes queued and not yet played
    virtual bool GetEmpty() = 0;              // playback has used up everything written
    virtual void SetEmpty(bool aValue) = 0;   // true: the output buffer becomes silence
    // Times since the start that playback ran out of sound before more was written: each left
    // a gap where it had to wait for the writer.
    virtual int64_t GetUnderruns() = 0;
    // Bytes one write takes whole now, so that an owner can hand over all the device has room
    // for at once; -1 where the device cannot say, and the owner writes in pieces of its own.
    virtual int64_t GetRoom() { return -1; }

protected:
    TWavOut() = default;
};
