/*
 * Runs a filter over a frame range of a sample store and does the arithmetic of its progress
 * display. The header's loops hold a block of stored frames, let the filter work on it and pass
 * the output to WriteFrames, which clips it to the range, keeps the disabled channels and writes
 * the store. Whatever the held block or a registered reader has in memory of those frames is then
 * read again, so later reads match the store. A cancel or failure kept in state, or an aborted
 * store, ends the loops at their next progress report. The meter works apart from the run, on
 * clock values its caller passes in.
 */
#include "filterengines/base/ArvFilterFormRun.h"

#include "samplestore/WavTmp.h"

#include <algorithm>
#include <cmath>

TFilterRun::TFilterRun(TWavTmp& aStore, TFrameRange aRange, TChannelChoice aChannels, TProgressSink& aSink)
    : store(&aStore), range(aRange), channels(aChannels), sink(&aSink)
{
}

TStereoSample TFilterRun::StoredFrame(int64_t aIndex) const { return store->GetFrame(aIndex); }

void TFilterRun::ReadFrames(int64_t aFirst, std::span<TStereoSample> aFrames, int64_t aSilentFrom) const
{
    // With aFirst 100, ten frames and aSilentFrom 104, four frames are read and six are silence.
    // An aSilentFrom at or before aFirst silences the whole block and leaves the store unread.
    const size_t stored = size_t(std::clamp<int64_t>(aSilentFrom - aFirst, 0, int64_t(aFrames.size())));
    std::fill(aFrames.begin() + ptrdiff_t(stored), aFrames.end(), TStereoSample{0, 0});
    const std::span<TStereoSample> read = aFrames.first(stored);
    if (read.empty())
        return;
    // The block a loop is working on is already in memory.
    if (aFirst >= heldFirst && aFirst + int64_t(read.size()) <= heldFirst + heldCount)
        std::copy_n(held.begin() + ptrdiff_t(aFirst - heldFirst), read.size(), read.begin());
    else
        store->GetFrames(aFirst, read);
}

void TFilterRun::WriteFrames(int64_t aFirst, std::span<const TStereoSample> aFrames)
{
    // For a range of 100..199, a block covering 90..109 is cut to 100..109 and its first ten
    // frames are dropped.
    const int64_t from = std::max(aFirst, range.Start);
    const int64_t to = std::min(aFirst + int64_t(aFrames.size()) - 1, range.End);
    if (from > to)
        return;
    std::span<const TStereoSample> frames = aFrames.subspan(size_t(from - aFirst), size_t(to - from + 1));
    const bool keepLeft = !channels.Enabled[0], keepRight = !channels.Enabled[1];
    if (keepLeft || keepRight || !channels.Stereo) {
        adjusted.resize(frames.size());
        // Stored frames matter only when a side is kept. Otherwise the loop sets both sides of
        // each frame, so nothing an earlier call left in the buffer gets through.
        if (keepLeft || keepRight)
            store->GetFrames(from, adjusted);
        for (size_t i = 0; i < frames.size(); ++i) {
            TStereoSample& frame = adjusted[i];
            if (!keepLeft)
                frame.Left = frames[i].Left;
            if (!keepRight)
                frame.Right = frames[i].Right;
            // A mono document keeps both sides equal, whichever channel flags the caller set.
            if (!channels.Stereo)
                frame.Right = frame.Left;
        }
        frames = adjusted;
    }
    store->PutFrames(from, frames);
    wrote = true;
    // A frame written while a loop holds its block is read as it now stands.
    const int64_t heldFrom = std::max(from, heldFirst), heldTo = std::min(to, heldFirst + heldCount - 1);
    if (heldFrom <= heldTo)
        store->GetFrames(heldFrom,
                         std::span(held).subspan(size_t(heldFrom - heldFirst), size_t(heldTo - heldFrom + 1)));
    for (TFilterRunReader* reader : readers)
        reader->Written(from, to);
}

std::span<TStereoSample> TFilterRun::Hold(int64_t aFirst, int64_t aCount)
{
    Release();
    // The buffer only grows, and Release leaves its contents alone, so ProcessFrames can still
    // write the block after releasing it. The next Hold overwrites it.
    if (held.size() < size_t(aCount))
        held.resize(size_t(aCount));
    const std::span<TStereoSample> block(held.data(), size_t(aCount));
    store->GetFrames(aFirst, block);
    heldFirst = aFirst;
    heldCount = aCount;
    return block;
}

std::span<TStereoSample> TFilterRun::Outgoing(int64_t aCount)
{
    if (outgoing.size() < size_t(aCount))
        outgoing.resize(size_t(aCount));
    return {outgoing.data(), size_t(aCount)};
}

// Run and reader hold bare pointers to each other, so the run must outlive its readers and stay at
// its address.
TFilterRunReader::TFilterRunReader(TFilterRun& aRun) : run(&aRun) { run->readers.push_back(this); }

TFilterRunReader::~TFilterRunReader() { std::erase(run->readers, this); }

TStereoSample TFilterRunReader::ReadAhead(int64_t aIndex)
{
    frames.resize(size_t(TFilterRun::BlockFrames));
    run->ReadFrames(aIndex, frames);
    first = aIndex;
    count = TFilterRun::BlockFrames;
    return frames.front();
}

void TFilterRunReader::Written(int64_t aFirst, int64_t aLast)
{
    const int64_t from = std::max(aFirst, first), to = std::min(aLast, first + count - 1);
    if (from <= to)
        run->store->GetFrames(from, std::span(frames).subspan(size_t(from - first), size_t(to - from + 1)));
}

bool TFilterRun::ReportProgress(std::string_view aText, int64_t aPosition)
{
    if (Stopped())
        return false;
    if (store->Aborted()) {
        state = TTaskResult::Failed(WavTmpAbortedReason);
        return false;
    }
    // The frame at aPosition counts as done: position 149 in 100..199 gives 0.5, which a share of
    // 50..100 turns into 75 percent. The clamp below covers delayed loops, which report positions
    // past the range.
    const double share = range.Length() > 0 ? double(aPosition - range.Start + 1) / double(range.Length()) : 1.0;
    const int percent = int(std::lrint(shareLow + std::clamp(share, 0.0, 1.0) * (shareHigh - shareLow)));
    if (!sink->Report({aText, aPosition, percent}))
        state = TTaskResult::Cancelled();
    return !Stopped();
}

void TFilterRun::Fail(std::string aReason)
{
    // The first outcome stands: a later failure replaces neither a cancel nor an earlier reason.
    if (state == TTaskOutcome::Done)
        state = TTaskResult::Failed(std::move(aReason));
}

bool TFilterRun::Stopped() const { return state != TTaskOutcome::Done || store->Aborted(); }

TTaskResult TFilterRun::Result() const
{
    // A storage error beats a cancel: the user must learn that the range was not processed.
    if (store->Aborted() && state != TTaskOutcome::Failed)
        return TTaskResult::Failed(WavTmpAbortedReason);
    return state;
}

void TFilterProgressMeter::SetProgressRange(int aLow, int aHigh)
{
    low = aLow;
    high = aHigh;
}

double TFilterProgressMeter::Percent(int64_t aPosition) const
{
    const int64_t length = range.End - range.Start + 1;
    if (length <= 0)
        return low;
    return double(aPosition - range.Start) / double(length) * (high - low) + low;
}

void TFilterProgressMeter::Restart(uint32_t aNow, int64_t aPosition)
{
    // A later pass, with low above 0, keeps the start time, so its estimate covers the passes
    // before it too.
    if (low == 0 || aPosition < range.Start) {
        startTime = aNow;
        lastEtaPercent = 0;
    }
    lastDisplay = lastUpdate = lastEta = 0;
}

TFilterProgressMeter::TStep TFilterProgressMeter::Step(uint32_t aNow, int64_t aPosition)
{
    TStep step;
    if (aPosition <= range.Start && low == 0) {
        startTime = aNow;
        lastEtaPercent = 0;
    }
    const bool atEnd = aPosition >= range.End;
    // Unsigned subtraction gives the right gap across a clock wrap. The end position skips both
    // throttles, so the final state is shown.
    if (uint32_t(aNow - lastUpdate) < 20 && !atEnd)
        return step;
    step.Pump = true;
    lastUpdate = aNow;
    if (uint32_t(aNow - lastDisplay) < 500 && !atEnd)
        return step;
    step.Display = true;
    lastDisplay = aNow;
    step.Percent = Percent(aPosition);
    if (step.Percent > 0 && step.Percent - lastEtaPercent >= 0.1 && uint32_t(aNow - lastEta) >= 1000) {
        const double elapsed = uint32_t(aNow - startTime) / 1000.0;
        // 30 seconds at 25 percent make a total of 120, so 90000 ms are left. The total is capped
        // at 350000 seconds.
        const double total = std::min(100.0 * elapsed / step.Percent, 350000.0);
        step.TimeLeftMs = std::max<int64_t>(std::llrint((total - elapsed) * 1000.0), 0);
        lastEta = aNow;
        lastEtaPercent = step.Percent;
    }
    return step;
}
