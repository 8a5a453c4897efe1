#pragma once
// The routines through which the clipboard, the undo store and the editor's commands move frames
// between a document and another sample store. Each reports to its host after every 65,536
// frames; the progress text is the key of its caption in "arvgeneral.txr", which the host
// translates. A cut is all or nothing: stopped or failing, it leaves the document as it was.
#include "platform/TaskProgress.h"
#include "samplestore/WavTmpTempFiles.h"

#include <cstdint>

struct TWav;
class TWavTmp;

// The caller's side of a range routine: its progress display and the one question it asks.
class TRangeHost : public TProgressSink {
public:
    // Asked when the host's report has answered "stop" during a cut ("QueryAbortCopyCutUndo"):
    // true when the user did not confirm going on. Answering false, the host forgets the stop
    // request, so that its next report lets the cut go on.
    virtual bool AskAbortRangeOperation() = 0;

protected:
    ~TRangeHost() = default;
};

// What every range routine needs besides its arguments: the host, and where the stores it opens
// keep their blocks (read afresh from the settings by the caller).
struct TRangeJob {
    TRangeHost& Host;
    TSampleBufferSettings Buffers;
};

// Which captions the progress shows; they never change what is moved.
enum class TRangeCaptions { Plain, Undo, Redo };

inline constexpr int64_t RangeCopyFailed = -1;
inline constexpr int64_t RangeCutStopped = -2;

struct TRangeResult {
    // CopyCutRange: the frames copied or cut, 0 for an empty range, RangeCopyFailed or
    // RangeCutStopped; InsertRange: the frames by which the document grew; OverwriteRange: the
    // frames written.
    int64_t Frames = 0;
    TTaskResult Task = TTaskResult::Done();
};

// Copies Start..Stop (inclusive, limited to the document) into Dest, which is opened anew, so
// that its frame 0 holds frame Start; and/or cuts the range out of the document. A stop during
// the copy ends it without a question (RangeCopyFailed, Cancelled); during the cut the host is
// asked, and a confirmed stop gives RangeCutStopped with the document as it was, frames,
// length and Modified flag. A storage error below fails the call with its reason.
TRangeResult CopyCutRange(TWav& aWav, TWavTmp* aDest, int64_t aStart, int64_t aStop, bool aCopy, bool aCut,
                          TRangeCaptions aCaptions, TRangeJob& aJob);

// Opens a gap at DestStart..DestStop and fills it from frames SourceStart.. of Source; a mono
// document takes the average of both channels. Past the end the document grows to DestStop + 1
// with silence between its old end and DestStart. It cannot be stopped: the host's answers are
// not asked for.
TRangeResult InsertRange(TWav& aWav, TWavTmp* aSource, int64_t aSourceStart, int64_t aDestStart, int64_t aDestStop,
                         TRangeCaptions aCaptions, TRangeJob& aJob);

// Writes frames 0.. of Source over Start..Stop as stored; the length and the Modified flag stay.
// It cannot be stopped.
TRangeResult OverwriteRange(TWav& aWav, TWavTmp* aSource, int64_t aStart, int64_t aStop, TRangeCaptions aCaptions,
                            TRangeJob& aJob);
