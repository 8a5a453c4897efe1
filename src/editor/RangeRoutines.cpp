#include "editor/RangeRoutines.h"

#include "samplestore/WavLoad.h"
#include "samplestore/WavTmpDocument.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int64_t BlockMask = WavTmpBlockFrames - 1;

const char* Caption(TRangeCaptions aCaptions, const char* aUndo, const char* aPlain)
{
    switch (aCaptions) {
    case TRangeCaptions::Redo:
        return "RedoingData";
    case TRangeCaptions::Undo:
        return aUndo;
    case TRangeCaptions::Plain:
        break;
    }
    return aPlain;
}

int RangePercent(double aShare) { return int(std::lrint(std::clamp(aShare, 0.0, 1.0) * 100.0)); }

TTaskResult StoreFailure() { return TTaskResult::Failed(WavTmpAbortedReason); }

// Called after each run of frames with the number done so far; false stops the transfer.
using TTransferProgress = std::function<bool(int64_t aDone)>;

// Moves Count frames from Source at From to Dest at To, in runs that stay inside one block on
// either side, so that every frame goes through the stores' quick path. Backwards runs from the
// last frame down: the direction a move to higher frames of the same store needs. A mono target
// takes the average of both channels. The frames done.
int64_t Transfer(TWavTmp& aSource, int64_t aFrom, TWavTmp& aDest, int64_t aTo, int64_t aCount, bool aBackwards,
                 bool aMono, const TTransferProgress& aProgress)
{
    std::vector<TStereoSample> run(size_t(std::min<int64_t>(aCount, WavTmpBlockFrames)));
    int64_t done = 0, lastBlock = 0;
    while (done < aCount) {
        int64_t n = aCount - done, from = 0, to = 0;
        if (aBackwards) {
            const int64_t fromEnd = aFrom + aCount - done, toEnd = aTo + aCount - done;
            n = std::min({n, ((fromEnd - 1) & BlockMask) + 1, ((toEnd - 1) & BlockMask) + 1});
            from = fromEnd - n;
            to = toEnd - n;
        } else {
            from = aFrom + done;
            to = aTo + done;
            n = std::min({n, WavTmpBlockFrames - (from & BlockMask), WavTmpBlockFrames - (to & BlockMask)});
        }
        for (int64_t i = 0; i < n; ++i)
            run[size_t(i)] = aSource.GetFrame(from + i);
        if (aMono)
            for (int64_t i = 0; i < n; ++i) {
                const float average = (run[size_t(i)].Left + run[size_t(i)].Right) * 0.5f;
                run[size_t(i)] = {average, average};
            }
        for (int64_t i = 0; i < n; ++i)
            aDest.PutFrame(to + i, run[size_t(i)]);
        done += n;
        if (aSource.Aborted() || aDest.Aborted())
            break;
        // The host hears of the work once per 65,536 frames, as the window's throttle expects.
        if (done >> 16 != lastBlock || done == aCount) {
            lastBlock = done >> 16;
            if (aProgress && !aProgress(done))
                break;
        }
    }
    return done;
}

void WriteSilence(TWavTmp& aStore, int64_t aFrom, int64_t aCount)
{
    for (int64_t i = 0; i < aCount; ++i)
        aStore.PutFrame(aFrom + i, {0, 0});
}

// Passes a phase's progress on to the host with its caption, as a share Low..High of the whole.
// With Ask a stop request is put to the user and only a confirmed one stops.
class TPhase final : public TProgressSink {
public:
    TPhase(TRangeJob& aJob, const char* aCaption, bool aAsk, double aLow = 0, double aHigh = 1)
        : host(aJob.Host), caption(aCaption), ask(aAsk), low(aLow), high(aHigh)
    {
    }

    bool Report(const TTaskProgress& aProgress) override { return Go(aProgress.Position, aProgress.Percent / 100.0); }

    // Share is the part of this phase done.
    bool Go(int64_t aPosition, double aShare)
    {
        if (host.Report({caption, aPosition, RangePercent(low + (high - low) * aShare)}))
            return true;
        if (ask && !host.AskAbortRangeOperation())
            return true;
        stopped = true;
        return false;
    }

    bool Stopped() const { return stopped; }

private:
    TRangeHost& host;
    const char* caption;
    bool ask;
    double low, high;
    bool stopped = false;
};

TTaskResult DocumentUsable(const TWav& aWav)
{
    if (!aWav.Store || !aWav.Store->Opened())
        return TTaskResult::Failed(aWav.Store && aWav.Store->Aborted() ? WavTmpAbortedReason
                                                                       : "the document's sample store is not open");
    return TTaskResult::Done();
}

// Copies Count frames from Start of the document into Dest, opened anew.
TTaskResult CopyOut(TWavTmp& aDocument, TWavTmp& aDest, int64_t aStart, int64_t aCount, TRangeJob& aJob, TPhase& aPhase)
{
    if (!OpenSampleBuffer(aDest, nullptr, aJob.Buffers))
        return TTaskResult::Failed("no sample store could be opened for the copy");
    return CopyRange(aDocument, aDest, aStart, aStart + aCount - 1, &aPhase);
}

// Moves the frames after Start..Stop down over the range. Overwritten: the store that holds the
// range's frames from Start on (needed only when frames follow the range). When the move is stopped, it is turned back
// and the range restored from Overwritten, so that the document is as it was.
TRangeResult MoveDown(TWav& aWav, TWavTmp* aOverwritten, int64_t aStart, int64_t aStop, TPhase& aPhase)
{
    TWavTmp& store = *aWav.Store;
    const int64_t count = aStop - aStart + 1, tail = aWav.NumSamples - aStop - 1;
    const int64_t moved = Transfer(store, aStop + 1, store, aStart, tail, false, false, [&](int64_t aDone) {
        return aPhase.Go(aStart + aDone, double(aDone) / double(tail));
    });
    if (store.Aborted())
        return {RangeCutStopped, StoreFailure()};
    if (moved < tail) {
        // Frames past the range that were overwritten go back first: they are still at their
        // new place, which the range's frames then take again.
        const int64_t beyond = std::max<int64_t>(moved - count, 0);
        Transfer(store, aStart, store, aStop + 1, beyond, true, false, {});
        Transfer(*aOverwritten, 0, store, aStart, std::min(moved, count), false, false, {});
        if (store.Aborted() || aOverwritten->Aborted())
            return {RangeCutStopped, StoreFailure()};
        return {RangeCutStopped, TTaskResult::Cancelled()};
    }
    aWav.NumSamples -= count;
    store.Truncate(aWav.NumSamples);
    aWav.Modified = true;
    return {count, TTaskResult::Done()};
}

}   // namespace

TRangeResult CopyCutRange(TWav& aWav, TWavTmp* aDest, int64_t aStart, int64_t aStop, bool aCopy, bool aCut,
                          TRangeCaptions aCaptions, TRangeJob& aJob)
{
    const int64_t start = std::max<int64_t>(aStart, 0);
    const int64_t stop = std::min(aStop, aWav.NumSamples - 1);
    if (stop < start)
        return {};
    if (TTaskResult usable = DocumentUsable(aWav); usable != TTaskOutcome::Done)
        return {RangeCopyFailed, usable};
    TWavTmp& store = *aWav.Store;
    const int64_t count = stop - start + 1;
    if (aCopy) {
        if (!aDest)
            return {RangeCopyFailed, TTaskResult::Failed("there is no store to copy into")};
        TPhase phase(aJob, Caption(aCaptions, "SavingUndoData", "CopyToClipBoard"), false);
        if (TTaskResult copied = CopyOut(store, *aDest, start, count, aJob, phase); copied != TTaskOutcome::Done)
            return {RangeCopyFailed, copied};
    }
    if (!aCut)
        return {aCopy ? count : 0, TTaskResult::Done()};

    const char* caption = Caption(aCaptions, "RestoringUndoData", "CutOutSelReg");
    const int64_t tail = aWav.NumSamples - stop - 1;
    // The move overwrites the range's first frames; without a copy of them a stop could not
    // give the document back. A copy that fails or is stopped has changed nothing.
    const int64_t overwritten = std::min(count, tail);
    std::unique_ptr<TWavTmp> kept;
    TWavTmp* backup = aDest;
    double moveShare = 0;
    if (!aCopy && overwritten > 0) {
        kept = std::make_unique<TWavTmp>();
        backup = kept.get();
        moveShare = double(overwritten) / double(overwritten + tail);
        TPhase phase(aJob, caption, true, 0, moveShare);
        const TTaskResult copied = CopyOut(store, *kept, start, overwritten, aJob, phase);
        if (copied == TTaskOutcome::Cancelled)
            return {RangeCutStopped, copied};
        if (copied != TTaskOutcome::Done)
            return {RangeCopyFailed, copied};
    }
    TPhase phase(aJob, caption, true, moveShare, 1);
    TRangeResult result = MoveDown(aWav, backup, start, stop, phase);
    if (result.Frames > 0)
        aJob.Host.Report({caption, stop, 100});
    return result;
}

TRangeResult InsertRange(TWav& aWav, TWavTmp* aSource, int64_t aSourceStart, int64_t aDestStart, int64_t aDestStop,
                         TRangeCaptions aCaptions, TRangeJob& aJob)
{
    const int64_t destStart = std::max<int64_t>(aDestStart, 0);
    if (!aSource || destStart > aDestStop)
        return {};
    if (TTaskResult usable = DocumentUsable(aWav); usable != TTaskOutcome::Done)
        return {0, usable};
    if (!aSource->Opened() || aSourceStart < 0)
        return {0, TTaskResult::Failed("the store to insert from is not open")};
    TWavTmp& store = *aWav.Store;
    const int64_t length = aWav.NumSamples, count = aDestStop - destStart + 1;
    const int64_t growth = destStart < length ? count : destStart - length + count;
    if (length + growth > WavTmpMaxFrames)
        return {0, TTaskResult::Failed("the document would grow too long: " + WavTmpLimitReason(aWav.Frequency))};

    // With undo captions the two phases share the percentage; otherwise each shows its own.
    const double split = aCaptions == TRangeCaptions::Plain ? 1.0 : 0.5;
    TRangeHost& host = aJob.Host;
    if (destStart < length) {
        const int64_t moving = length - destStart;
        const char* caption = Caption(aCaptions, "RestoringUndoData", "InsertSpace");
        Transfer(store, destStart, store, destStart + count, moving, true, false, [&](int64_t aDone) {
            host.Report({caption, length - aDone, RangePercent(split * double(aDone) / double(moving + 1))});
            return true;
        });
    } else {
        // Past the end the frames of the gap would be whatever the last block held there.
        WriteSilence(store, length, destStart - length);
    }
    const char* caption = Caption(aCaptions, "RestoringUndoData", "PasteData");
    const double low = split == 1.0 ? 0.0 : split;
    Transfer(*aSource, aSourceStart, store, destStart, count, false, !aWav.Stereo, [&](int64_t aDone) {
        host.Report({caption, destStart + aDone, RangePercent(low + (1 - low) * double(aDone) / double(count + 1))});
        return true;
    });
    if (store.Aborted() || aSource->Aborted())
        return {0, StoreFailure()};
    aWav.NumSamples += growth;
    aWav.Modified = true;
    host.Report({caption, aDestStop, 100});
    return {growth, TTaskResult::Done()};
}

TRangeResult OverwriteRange(TWav& aWav, TWavTmp* aSource, int64_t aStart, int64_t aStop, TRangeCaptions aCaptions,
                            TRangeJob& aJob)
{
    if (!aSource || aStop < aStart)
        return {};
    if (TTaskResult usable = DocumentUsable(aWav); usable != TTaskOutcome::Done)
        return {0, usable};
    if (!aSource->Opened())
        return {0, TTaskResult::Failed("the store to write from is not open")};
    if (aStart < 0 || aStop >= WavTmpMaxFrames)
        return {0, TTaskResult::Failed("the range to overwrite lies outside the sample store")};
    TWavTmp& store = *aWav.Store;
    const int64_t count = aStop - aStart + 1;
    const char* caption = aCaptions == TRangeCaptions::Redo ? "RedoingData" : "RestoringUndoData";
    Transfer(*aSource, 0, store, aStart, count, false, false, [&](int64_t aDone) {
        aJob.Host.Report({caption, aStart + aDone, RangePercent(double(aDone) / double(count))});
        return true;
    });
    if (store.Aborted() || aSource->Aborted())
        return {0, StoreFailure()};
    return {count, TTaskResult::Done()};
}
