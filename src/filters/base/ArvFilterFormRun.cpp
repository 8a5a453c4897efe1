/*
 * Gives a filter bounded access to the frames of a range and works out what progress to show. A
 * run ends by failure, by cancel or because the store aborted; a filter's loop learns of it from
 * ReportProgress or Stopped, and Result delivers the outcome. The meter takes the time in
 * milliseconds, and Step limits how often the caller pumps events, redraws and gets a new estimate
 * of the time left.
 */
#include "filters/base/ArvFilterFormRun.h"

#include "samplestore/WavTmp.h"

#include <algorithm>
#include <cmath>

TFilterRun::TFilterRun(TWavTmp& aStore, TFrameRange aRange, TChannelChoice aChannels, TProgressSink& aSink)
    : store(&aStore), range(aRange), channels(aChannels), sink(&aSink)
{
}

TStereoSample TFilterRun::ReadFrame(int64_t aIndex) const { return store->GetFrame(aIndex); }

void TFilterRun::WriteFrame(int64_t aIndex, TStereoSample aFrame)
{
    // Frames outside the range are dropped silently, so a filter that writes past its edges leaves
    // the neighbouring audio alone.
    if (!range.Contains(aIndex))
        return;
    if (!(channels.Enabled[0] && channels.Enabled[1])) {
        const TStereoSample stored = store->GetFrame(aIndex);
        if (!channels.Enabled[0])
            aFrame.Left = stored.Left;
        if (!channels.Enabled[1])
            aFrame.Right = stored.Right;
    }
    // A mono document keeps both sides equal, whichever channel flags the caller set.
    if (!channels.Stereo)
        aFrame.Right = aFrame.Left;
    store->PutFrame(aIndex, aFrame);
    wrote = true;
}

bool TFilterRun::ReportProgress(std::string_view aText, int64_t aPosition)
{
    if (Stopped())
        return false;
    if (store->Aborted()) {
        state = TTaskResult::Failed(WavTmpAbortedReason);
        return false;
    }
    // Counting the current frame lets the last one reach the full share: for 100 frames from 0,
    // position 49 gives 0.5, which shares of 20 to 60 turn into 40 percent. An empty range counts
    // as done.
    const double share = range.Length() > 0 ? double(aPosition - range.Start + 1) / double(range.Length()) : 1.0;
    const int percent = int(std::lrint(shareLow + std::clamp(share, 0.0, 1.0) * (shareHigh - shareLow)));
    if (!sink->Report({aText, aPosition, percent}))
        state = TTaskResult::Cancelled();
    return !Stopped();
}

void TFilterRun::Fail(std::string aReason)
{
    // The first outcome stays: a later failure replaces neither an earlier one nor a cancel.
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
    // A later stage, with low above 0, keeps the start time, so the estimate covers the stages
    // together.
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
    // Unsigned differences stay right when the 32-bit clock wraps. The end of the range skips the
    // wait, so the final state is shown.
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
        // 30 s at 25 percent make a total of 120 s, so 90000 ms are left.
        const double total = std::min(100.0 * elapsed / step.Percent, 350000.0);
        step.TimeLeftMs = std::max<int64_t>(std::llrint((total - elapsed) * 1000.0), 0);
        lastEta = aNow;
        lastEtaPercent = step.Percent;
    }
    return step;
}
