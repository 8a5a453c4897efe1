#pragma once
// The program's one audio clipboard: the frames of the last copy or cut in a sample store of its
// own, with the format of the document they came from, pasted into any document as they are.
#include "editor/RangeRoutines.h"
#include "samplestore/WavTmp.h"

#include <cstdint>

struct TWav;

class TArvClipBoard {
public:
    TArvClipBoard() = default;
    TArvClipBoard(const TArvClipBoard&) = delete;
    TArvClipBoard& operator=(const TArvClipBoard&) = delete;

    TWavTmp& Buffer() { return buffer; }
    int64_t Length() const { return length; }   // frames held; 0: empty
    int32_t Frequency() const { return frequency; }
    int32_t BitsPerSample() const { return bitsPerSample; }
    bool Stereo() const { return stereo; }

    void Clear();
    TRangeResult Copy(TWav& aWav, int64_t aStart, int64_t aStop, TRangeJob& aJob);
    TRangeResult Cut(TWav& aWav, int64_t aStart, int64_t aStop, TRangeJob& aJob);
    // Cuts the range out of the document; the clipboard keeps what it holds.
    TRangeResult DeleteRange(TWav& aWav, int64_t aStart, int64_t aStop, TRangeJob& aJob);
    // Inserts the frames held at Position. An empty document takes the clipboard's format first,
    // so that the frames play at their own rate; a mono one gets the average of both channels.
    TRangeResult Paste(TWav& aWav, int64_t aPosition, TRangeJob& aJob);
    // Inserts frames 0 .. Count - 1 of Store at Position.
    TRangeResult InsertStore(TWav& aWav, TWavTmp& aStore, int64_t aCount, int64_t aPosition, TRangeJob& aJob);
    // What Copy and Cut share: the clipboard takes the document's format whatever the outcome, and
    // holds nothing after a failed copy or a stopped cut.
    TRangeResult CopyOrCut(TWav& aWav, int64_t aStart, int64_t aStop, bool aCopy, bool aCut, TRangeJob& aJob);

private:
    TWavTmp buffer;
    int64_t length = 0;
    int32_t frequency = 44100;
    int32_t bitsPerSample = 16;
    bool stereo = true;
};
