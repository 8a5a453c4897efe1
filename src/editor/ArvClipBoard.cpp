/*
 * Moves ranges of frames between documents and a sample store through the shared range routines.
 * Copy and cut fill the store and record the source's format and the frame count; paste inserts
 * that many frames into a document. The recorded length, not the store itself, decides whether
 * there is anything to paste.
 */
#include "editor/ArvClipBoard.h"

#include "samplestore/WavTmpDocument.h"

#include <algorithm>

namespace {

void TakeFormat(TWav& aWav, int32_t aFrequency, int32_t aBitsPerSample, bool aStereo, bool aModified)
{
    aWav.Frequency = aFrequency;
    aWav.BitsPerSample = aBitsPerSample;
    aWav.Stereo = aStereo;
    aWav.Modified = aModified;
}

}   // namespace

void TArvClipBoard::Clear()
{
    buffer.Close();
    length = 0;
}

TRangeResult TArvClipBoard::Copy(TWav& aWav, int64_t aStart, int64_t aStop, TRangeJob& aJob)
{
    return CopyOrCut(aWav, aStart, aStop, true, false, aJob);
}

TRangeResult TArvClipBoard::Cut(TWav& aWav, int64_t aStart, int64_t aStop, TRangeJob& aJob)
{
    return CopyOrCut(aWav, aStart, aStop, true, true, aJob);
}

TRangeResult TArvClipBoard::DeleteRange(TWav& aWav, int64_t aStart, int64_t aStop, TRangeJob& aJob)
{
    // With no target store the range is only removed, so buffer, length and format stay as they
    // were.
    return CopyCutRange(aWav, nullptr, aStart, aStop, false, true, TRangeCaptions::Plain, aJob);
}

TRangeResult TArvClipBoard::CopyOrCut(TWav& aWav, int64_t aStart, int64_t aStop, bool aCopy, bool aCut, TRangeJob& aJob)
{
    const TRangeResult result = CopyCutRange(aWav, &buffer, aStart, aStop, aCopy, aCut, TRangeCaptions::Plain, aJob);
    frequency = aWav.Frequency;
    bitsPerSample = aWav.BitsPerSample;
    stereo = aWav.Stereo;
    // A negative frame count is stored as 0, which makes the next Paste return at once.
    length = std::max<int64_t>(result.Frames, 0);
    return result;
}

TRangeResult TArvClipBoard::Paste(TWav& aWav, int64_t aPosition, TRangeJob& aJob)
{
    if (length <= 0)
        return {};
    if (aWav.NumSamples > 0)
        return InsertStore(aWav, buffer, length, aPosition, aJob);
    // An empty document that stays empty keeps its own format.
    const int32_t oldFrequency = aWav.Frequency, oldBits = aWav.BitsPerSample;
    const bool oldStereo = aWav.Stereo, oldModified = aWav.Modified;
    // The format has to be in place before the insertion, which works on the document as it then
    // stands; the old values are saved above because this call overwrites them, the Modified flag
    // included.
    TakeFormat(aWav, frequency, bitsPerSample, stereo, true);
    TRangeResult result = InsertStore(aWav, buffer, length, aPosition, aJob);
    if (result.Task != TTaskOutcome::Done)
        TakeFormat(aWav, oldFrequency, oldBits, oldStereo, oldModified);
    return result;
}

TRangeResult TArvClipBoard::InsertStore(TWav& aWav, TWavTmp& aStore, int64_t aCount, int64_t aPosition, TRangeJob& aJob)
{
    const int64_t position = std::max<int64_t>(aPosition, 0);
    // The last position is inclusive: 50 frames at position 100 cover 100 to 149. A negative
    // position inserts at the start.
    return InsertRange(aWav, &aStore, 0, position, position + aCount - 1, TRangeCaptions::Plain, aJob);
}
