#include "filters/base/ArvFilterFormRun.h"

#include "samplestore/WavTmp.h"

#include <algorithm>
#include <cmath>

TFilterRun::TFilterRun(TWavTmp& Store, TFrameRange Range, TChannelChoice Channels, TProgressSink& Sink)
    : store(&Store), range(Range), channels(Channels), sink(&Sink)
{
}

TStereoSample TFilterRun::ReadFrame(int64_t Index) const { return store->GetFrame(Index); }

void TFilterRun::WriteFrame(int64_t Index, TStereoSample Frame)
{
    if (!range.Contains(Index))
        return;
    if (!(channels.Enabled[0] && channels.Enabled[1])) {
        const TStereoSample stored = store->GetFrame(Index);
        if (!channels.Enabled[0])
            Frame.Left = stored.Left;
        if (!channels.Enabled[1])
            Frame.Right = stored.Right;
    }
    // A mono document keeps both sides equal, whichever channel flags the caller set.
    if (!channels.Stereo)
        Frame.Right = Frame.Left;
    store->PutFrame(Index, Frame);
    wrote = true;
}

bool TFilterRun::ReportProgress(std::string_view Text, int64_t Position)
{
    if (Stopped())
        return false;
    if (store->Aborted()) {
        state = TTaskResult::Failed(WavTmpAbortedReason);
        return false;
    }
    const double share = range.Length() > 0 ? double(Position - range.Start + 1) / double(range.Length()) : 1.0;
    const int percent = int(std::lrint(std::clamp(share, 0.0, 1.0) * 100.0));
    if (!sink->Report({Text, Position, percent}))
        state = TTaskResult::Cancelled();
    return !Stopped();
}

void TFilterRun::Fail(std::string Reason)
{
    if (state == TTaskOutcome::Done)
        state = TTaskResult::Failed(std::move(Reason));
}

bool TFilterRun::Stopped() const { return state != TTaskOutcome::Done || store->Aborted(); }

TTaskResult TFilterRun::Result() const
{
    // A storage error beats a cancel: the user must learn that the range was not processed.
    if (store->Aborted() && state != TTaskOutcome::Failed)
        return TTaskResult::Failed(WavTmpAbortedReason);
    return state;
}

void TFilterProgressMeter::SetProgressRange(int Low, int High)
{
    low = Low;
    high = High;
}

double TFilterProgressMeter::Percent(int64_t Position) const
{
    const int64_t length = range.End - range.Start + 1;
    if (length <= 0)
        return low;
    return double(Position - range.Start) / double(length) * (high - low) + low;
}

void TFilterProgressMeter::Restart(uint32_t Now, int64_t Position)
{
    if (low == 0 || Position < range.Start) {
        startTime = Now;
        lastEtaPercent = 0;
    }
    lastDisplay = lastUpdate = lastEta = 0;
}

TFilterProgressMeter::TStep TFilterProgressMeter::Step(uint32_t Now, int64_t Position)
{
    TStep step;
    if (Position <= range.Start && low == 0) {
        startTime = Now;
        lastEtaPercent = 0;
    }
    const bool atEnd = Position >= range.End;
    if (uint32_t(Now - lastUpdate) < 20 && !atEnd)
        return step;
    step.Pump = true;
    lastUpdate = Now;
    if (uint32_t(Now - lastDisplay) < 500 && !atEnd)
        return step;
    step.Display = true;
    lastDisplay = Now;
    step.Percent = Percent(Position);
    if (step.Percent > 0 && step.Percent - lastEtaPercent >= 0.1 && uint32_t(Now - lastEta) >= 1000) {
        const double elapsed = uint32_t(Now - startTime) / 1000.0;
        const double total = std::min(100.0 * elapsed / step.Percent, 350000.0);
        step.TimeLeftMs = std::max<int64_t>(std::llrint((total - elapsed) * 1000.0), 0);
        lastEta = Now;
        lastEtaPercent = step.Percent;
    }
    return step;
}
