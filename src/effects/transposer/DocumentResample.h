#pragma once
// A whole document resampled into a new sample store, optionally through a pitch transposer
// first: the format, vinyl and speed conversions of the editor and the pre-processing of record
// transfers share it. The document is replaced only when the new store is complete.
#include "platform/TaskProgress.h"

#include <cstdint>
#include <string>

class TWavTmp;
class TWavTransposerBaseStereo;
struct TSampleBufferSettings;
struct TWav;

struct TDocumentResample {
    int InputRate = 44100;
    int OutputRate = 44100;
    // The resampler's channel count; a mono one writes its left result into both sides.
    bool Stereo = true;
    // A channel change: stereo to mono averages both channels before they are resampled, mono
    // to stereo copies the left channel into the right.
    enum class TChannels { Keep, Average, LeftToBoth } Channels = TChannels::Keep;
    // Every frame passes this first (held pitch); its delay is fed ahead and skipped. Borrowed.
    TWavTransposerBaseStereo* Transposer = nullptr;
    std::string Caption;   // the progress text
};

// The frames a document of Length frames has after a conversion from Input to Output rate.
int64_t ResampledLength(int64_t aLength, int aInputRate, int aOutputRate);

// Writes the resampled Length frames of Source into Target from frame 0, ResampledLength of them;
// at equal rates without a transposer the frames are copied as they are (channels changed).
// Frames past Length are read as silence, which also flushes the resampler's and transposer's
// tails. Failed when a store closes under the run or the rates are no rates.
TTaskResult ResampleStore(TWavTmp& aSource, int64_t aLength, TWavTmp& aTarget, const TDocumentResample& aSettings,
                          TProgressSink& aSink);

// Resamples the document into a new store opened by the buffer settings. Done: the new store
// is the document's, with its new length (the rate and flags are the caller's). Otherwise the
// document, its store and its length are as they were. An empty document is left alone.
TTaskResult ResampleDocument(TWav& aWav, const TDocumentResample& aSettings, const TSampleBufferSettings& aBuffers,
                             TProgressSink& aSink);
