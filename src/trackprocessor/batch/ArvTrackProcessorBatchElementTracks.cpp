/*
 * Works out track spans and the outcome of a scan from plain numbers, without touching a window or
 * a marker list. Start and Stop both belong to the track, so a following track begins at Stop + 1.
 * PlaceTrackLengths changes the spans in place, and its FirstUnplaced is the index from which
 * SpreadNewTracks can share out the rest.
 */
#include "ArvTrackProcessorBatchElementTracks.h"

#include <cmath>

std::vector<TBatchTrackSpan> EvenTrackSpread(int aCount, int64_t aFrames)
{
    std::vector<TBatchTrackSpan> spans;
    // Three tracks in 1000 frames give 0 .. 332, 333 .. 666 and 667 .. 999. A count of 0 gives no
    // spans.
    for (int i = 0; i < aCount; ++i)
        spans.push_back({int64_t(std::rint(double(i) / aCount * double(aFrames))),
                         int64_t(std::rint(double(aFrames) * (i + 1) / aCount)) - 1});
    return spans;
}

TBatchScanOutcome BatchScanOutcome(int aExpected, int aTracksBefore, int aFound, int aFailMode, bool aBatchScan)
{
    TBatchScanOutcome outcome;
    outcome.Expected = aBatchScan ? 0 : aExpected;
    // With four tracks expected and present, a batch scan that finds three ends as one track if
    // aFailMode is above 0.
    if (aFailMode > 0 && aFound != aTracksBefore && aExpected > 0 && aBatchScan) {
        outcome.SingleTrack = true;
        outcome.Mode = bsmFixedNumberByHand;
        outcome.NumTracks = 1;
        outcome.Expected = 1;
    } else {
        outcome.NumTracks = aFound;
        // The scanned element counts as fixed to what it found; an unchanged count keeps its number.
        if (aFound != aTracksBefore)
            outcome.Expected = aFound;
    }
    outcome.NumTracksCorrected = aTracksBefore != aFound && aExpected > 0;
    return outcome;
}

bool NeedsAskChangeNumTracks(int aMode, int aExpected, int aNewCount)
{
    return aMode > bsmScanAnyNumber && aExpected != 0 && aNewCount != aExpected;
}

TBatchLengthPlacement PlaceTrackLengths(std::vector<TBatchTrackSpan>& aSpans, int aFirst, int aLast,
                                        const std::vector<int64_t>& aLengthsMs, int64_t aFrames, int aRate)
{
    const int total = int(aSpans.size());
    TBatchLengthPlacement placement;
    int64_t sum = aFirst == 0 ? 0 : aSpans[size_t(aFirst - 1)].Stop + 1;
    for (int p = aFirst; p <= aLast; ++p) {
        const int64_t length = p < int(aLengthsMs.size()) ? aLengthsMs[size_t(p)] : 0;
        // Lengths under one second, the 0 of a missing entry among them, are passed over: the
        // track keeps its span and sum stays.
        if (length <= 999)
            continue;
        if (sum >= aFrames - 5) {
            placement.Errors.push_back({p + 1, total});
            placement.FirstUnplaced = p + 1;
            return placement;
        }
        const int64_t start = sum;
        sum += int64_t(std::rint(double(length) / 1000.0 * aRate));
        if (sum - 1 >= aFrames - 1) {
            // The rest of the lengths has no room left; the tracks after it are spread instead.
            aSpans[size_t(p)] = {start, aFrames - 1};
            placement.Errors.push_back({p + 1, 0});
            placement.FirstUnplaced = p + 1;
            return placement;
        }
        aSpans[size_t(p)] = {start, sum - 1};
    }
    placement.FirstUnplaced = aLast + 1;
    if (aLast + 1 < total) {
        // With more than 1000 frames left, the next track takes the rest of the file, and any
        // after it remain unplaced.
        if (sum < aFrames - 1000) {
            aSpans[size_t(aLast + 1)] = {sum, aFrames - 1};
            placement.FirstUnplaced = aLast + 2;
        } else {
            placement.Errors.push_back({aLast + 1, 0});
        }
    }
    return placement;
}

void SpreadNewTracks(std::vector<TBatchTrackSpan>& aSpans, int aFrom, int64_t aFrames)
{
    const int total = int(aSpans.size());
    if (aFrom >= total || aFrom < 0)
        return;
    const int shares = total - aFrom;
    int64_t start = 0;
    if (aFrom > 0) {
        TBatchTrackSpan& before = aSpans[size_t(aFrom - 1)];
        // The track before keeps one part of its span: with three new tracks, 0 .. 999 is cut to 0
        // .. 248 and the new ones start at 249.
        start = before.Start + (before.Stop - before.Start) / (shares + 1);
        before.Stop = start - 1;
    }
    if (2 * int64_t(shares) >= aFrames - start)
        return;
    auto shareStart = [&](int k) {
        return int64_t(std::rint(double(start) + double(k) / shares * double(aFrames - start)));
    };
    // One share's stop and the next one's start come from the same shareStart value, so they meet
    // without gap or overlap; the last ends at aFrames - 1.
    for (int k = 0; k < shares; ++k)
        aSpans[size_t(aFrom + k)] = {shareStart(k), shareStart(k + 1) - 1};
}
