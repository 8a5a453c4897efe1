/*
 * Turns a stream of frames into repair requests and decides where the stream continues. Each frame
 * is filtered and thinned by the step, the detectors' spans are scaled back to frames and offered
 * to OnDetect, and in multi-pass mode an accepted one schedules a jump back. Rate and detector
 * kind must be set before Start; after that the owner feeds the frame at Position, asking anew
 * after each call because it can move backwards.
 */
#include "filterengines/click/ClickFilterScan.h"

#include <algorithm>
#include <cmath>

namespace {

// Feeding a few zeros settles the anti-alias filter after a jump.
void Settle(std::optional<TButterworthFilter>& aFilter)
{
    if (!aFilter)
        return;
    for (int i = 0; i < 10; ++i)
        aFilter->Process(0.0f);
}

}   // namespace

void TClickFilterScan::SetDetectorKind(TDetectorKind aKind)
{
    for (int c = 0; c < 2; ++c) {
        std::unique_ptr<TVirtualClickDetector>& d = detector[size_t(c)];
        if (aKind == TDetectorKind::Pop)
            d = std::make_unique<TPopDetector>();
        else
            d = std::make_unique<TClickDetector>();
        d->Tag = c;
        d->SetFrequency(frequency / step);
    }
}

void TClickFilterScan::SetSampleRate(int32_t aRate)
{
    if (aRate == frequency)
        return;
    frequency = aRate;
    // The detectors run at the decimated rate: 96000 gives step 2 and 192000 step 4, both 48000.
    // Steps are powers of two so that stepMask can pick out their multiples.
    step = aRate >= 100000 ? 4 : aRate >= 50000 ? 2 : 1;
    stepMask = step - 1;
    for (std::optional<TButterworthFilter>& filter : antiAlias) {
        if (step > 1)
            filter.emplace(false, double(aRate), 20000.0);
        else
            filter.reset();
    }
    for (const std::unique_ptr<TVirtualClickDetector>& d : detector)
        if (d)
            d->SetFrequency(aRate / step);
}

bool TClickFilterScan::Examined(int aChannel) const { return channels.Enabled[size_t(aChannel)]; }

// The division rounds up: at step 4, position 101 gives index 26, which is frame 104.
void TClickFilterScan::ResetChannel(int aChannel)
{
    // The detector's index of the next frame it is fed, which is the next frame whose position
    // is a multiple of the step.
    if (detector[size_t(aChannel)])
        detector[size_t(aChannel)]->Reset((position + stepMask) / step);
    Settle(antiAlias[size_t(aChannel)]);
}

void TClickFilterScan::Start(TFrameRange aRange, TChannelChoice aChannels, bool aMultiPass)
{
    multiPass = aMultiPass;
    range = aRange;
    channels = aChannels;
    rewindPos = position = range.Start;
    rewindAt = -1;
    for (int c = 0; c < 2; ++c) {
        state[size_t(c)] = TChannelState{};
        ResetChannel(c);
    }
}

void TClickFilterScan::Rewind()
{
    rewindAt = -1;
    position = rewindPos;
    for (int c = 0; c < 2; ++c) {
        // Only LastEnd is dropped, so the repaired stretch is examined again; the latest span and
        // RepeatCount must survive, or a stubborn click would never be given up.
        state[size_t(c)].LastEnd = -1;
        ResetChannel(c);
    }
}

void TClickFilterScan::ProcessFrame(TStereoSample aFrame)
{
    std::array<float, 2> x{aFrame.Left, aFrame.Right};
    const int first = channels.FirstChannel(), last = channels.LastChannel();
    // The filter carries state from sample to sample, so it also gets the frames the detector
    // skips.
    if (step > 1)
        for (int c = first; c <= last; ++c)
            if (Examined(c))
                x[size_t(c)] = antiAlias[size_t(c)]->Process(x[size_t(c)]);

    if (step == 1 || (position & stepMask) == 0) {
        int64_t earliest = -1;
        for (int c = first; c <= last; ++c) {
            TVirtualClickDetector* d = detector[size_t(c)].get();
            if (!Examined(c) || !d || !d->ProcessSample(x[size_t(c)]))
                continue;
            const int64_t startFrame = d->StartPos() * step, peakFrame = d->PeakPos() * step,
                          endFrame = d->EndPos() * step;
            TChannelState& s = state[size_t(c)];
            if (s.LastEnd >= peakFrame)
                continue;
            if (multiPass) {
                // A click that comes back inside its own repair again and again is given up.
                if (s.LastStart <= peakFrame && peakFrame <= s.LastSpanEnd)
                    ++s.RepeatCount;
                else
                    s.RepeatCount = 0;
                // After a first repair, three repeats in a row still reach OnDetect; the fourth is
                // dropped.
                if (s.RepeatCount > 3)
                    continue;
            }
            // A refused repair leaves the latest span as it was and schedules no jump.
            if (OnDetect && OnDetect(c, startFrame, endFrame, peakFrame)) {
                s.LastStart = startFrame;
                s.LastSpanEnd = s.LastEnd = endFrame;
                earliest = earliest < 0 ? peakFrame : std::min(earliest, peakFrame);
            }
        }
        if (multiPass) {
            if (earliest >= 0 && rewindAt < 0) {
                const int32_t latency = detector[0] ? detector[0]->GetLatency() : 0;
                // At 44100 the click detector's latency is 550, so the target lies 825 frames
                // before the earliest peak of both channels.
                int64_t target = earliest - std::lrint(latency * 1.5);
                if (target <= range.Start)
                    target = range.Start + 1;
                // The jump target only ever moves forward, so the scan cannot loop for ever.
                if (target > rewindPos)
                    rewindPos = target;
                else
                    rewindPos += latency / 20;
                // The scan first runs on for a twentieth of a second, 2205 frames at 44100;
                // repairs made meanwhile do not move the pending jump.
                rewindAt = position + frequency / 20;
                // Near the end of the range the jump is brought forward, as it fires only once
                // position has passed rewindAt.
                if (rewindAt >= range.End - 1)
                    rewindAt = range.End - 2;
            }
            if (rewindAt >= 0 && rewindAt < position) {
                // The next frame fed is the one at the jump target itself.
                Rewind();
                return;
            }
        }
    }
    ++position;
}
