#pragma once
// The preview of an insertion or overlay: the document as the operation would leave it plays on
// an output device from a needle on, in blocks of 256 frames, until it has played to its end or
// the window stops it. Nothing of the document changes.
#include "editor/InsOvlRoutines.h"
#include "platform/TaskProgress.h"

#include <cstdint>

class TWavOut;

// The window's side of a running preview.
class TInsOvlPreviewHost {
public:
    // The device has played up to frame Needle of the result. Lets the window's events run, for
    // about Wait milliseconds when the device is full; false ends the preview.
    virtual bool KeepPlaying(int64_t aNeedle, int aWaitMs) = 0;

protected:
    ~TInsOvlPreviewHost() = default;
};

struct TInsOvlPreviewDevice {
    int Device = -1;   // -1: the system's default
    int Bits = 16;
};

// Opens Output at the document's rate with two channels and a second of buffer, plays Result
// from Needle on and closes the device again. Done when it played to the end, Cancelled when the
// host stopped it, Failed with the device's reason when it did not open, start or keep playing.
TTaskResult PlayInsOvlPreview(TWavOut& aOutput, const TInsOvlPreviewDevice& aDevice, int aRate,
                              const TInsOvlResult& aResult, int64_t aNeedle, TInsOvlPreviewHost& aHost);
