/*
 * Edits and searches an ascending list of (start, stop) frame ranges, and converts between a page
 * start and a bar position. The drag functions clamp against the neighbour first and snap
 * afterwards; the set and split functions take the frame as given. The edits rely on the list
 * being sorted on entry, because they find the gap for a new track by looking for the first later
 * start.
 */
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormZoomTracks.h"

#include "trackprocessor/ArvTrackProcessorText.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int MarkerReach = 5;   // pixels

bool Holds(const TWavTmpPeaksTrack& aTrack, int64_t aFrame) { return aTrack.Start <= aFrame && aFrame <= aTrack.Stop; }

// The frames under the columns From .. To, each clamped into the box.
bool UnderColumns(int64_t aFrame, int aFrom, int aTo, int aBoxWidth, const TZoomFrameAtX& aFrameAt)
{
    // At the box's edge the columns collapse onto the edge: with X = 2 the start test covers
    // columns 0 .. 1. A box of width 0 still yields column 0.
    const auto column = [aBoxWidth](int aX) { return std::clamp(aX, 0, std::max(aBoxWidth - 1, 0)); };
    return aFrameAt(column(aFrom)) <= aFrame && aFrame <= aFrameAt(column(aTo));
}

void SnapEnds(TWavTmpPeaksTrack& aTrack, const TZoomTimeGrid& aGrid)
{
    aTrack.Start = aGrid.Start(aTrack.Start);
    aTrack.Stop = aGrid.Stop(aTrack.Stop);
}

}   // namespace

int64_t TZoomTimeGrid::Start(int64_t aFrame) const { return SnapToTimeGrid(aFrame, Rate, Grid); }

int64_t TZoomTimeGrid::Stop(int64_t aFrame) const
{
    // With 44100 frames and 100 steps a second a step is 441 frames: Stop(1000) snaps 1001 down to
    // 882 and returns 881, so a following track can start on the grid at 882.
    return Grid > 0 && Rate > 0 ? SnapToTimeGrid(aFrame + 1, Rate, Grid) - 1 : aFrame;
}

int ZoomTrackAt(const TWavTmpPeaksTrackList& aTracks, int64_t aFrame)
{
    const auto found =
        std::find_if(aTracks.begin(), aTracks.end(), [aFrame](const auto& t) { return Holds(t, aFrame); });
    return found == aTracks.end() ? -1 : int(found - aTracks.begin());
}

int ZoomStartMarkerAt(const TWavTmpPeaksTrackList& aTracks, int aX, int aBoxWidth, const TZoomFrameAtX& aFrameAt)
{
    for (size_t i = 0; i < aTracks.size(); ++i)
        if (UnderColumns(aTracks[i].Start, aX - MarkerReach, aX - 1, aBoxWidth, aFrameAt))
            return int(i);
    return -1;
}

int ZoomStopMarkerAt(const TWavTmpPeaksTrackList& aTracks, int aX, int aBoxWidth, const TZoomFrameAtX& aFrameAt)
{
    for (size_t i = 0; i < aTracks.size(); ++i)
        if (UnderColumns(aTracks[i].Stop, aX + 1, aX + MarkerReach, aBoxWidth, aFrameAt))
            return int(i);
    return -1;
}

bool ZoomDragStart(TWavTmpPeaksTrackList& aTracks, int aIndex, int64_t aFrame, const TZoomTimeGrid& aGrid)
{
    if (aIndex < 0 || size_t(aIndex) >= aTracks.size())
        return false;
    TWavTmpPeaksTrack& track = aTracks[size_t(aIndex)];
    const TWavTmpPeaksTrack before = track;
    if (aIndex > 0)
        aFrame = std::max(aFrame, aTracks[size_t(aIndex) - 1].Stop + 1);
    // A frame at or past the track's own stop leaves the start as it was, but both ends are still
    // snapped, which is why the result compares both.
    if (aFrame < track.Stop)
        track.Start = aFrame;
    SnapEnds(track, aGrid);
    return track.Start != before.Start || track.Stop != before.Stop;
}

bool ZoomDragStop(TWavTmpPeaksTrackList& aTracks, int aIndex, int64_t aFrame, const TZoomTimeGrid& aGrid)
{
    if (aIndex < 0 || size_t(aIndex) >= aTracks.size())
        return false;
    TWavTmpPeaksTrack& track = aTracks[size_t(aIndex)];
    const TWavTmpPeaksTrack before = track;
    // The mark is the frame after the stop: with the next track at 882, a drag to 1000 becomes 882
    // and the stop 881.
    if (size_t(aIndex) + 1 < aTracks.size())
        aFrame = std::min(aFrame, aTracks[size_t(aIndex) + 1].Start);
    if (track.Start < aFrame - 1)
        track.Stop = aFrame - 1;
    SnapEnds(track, aGrid);
    return track.Start != before.Start || track.Stop != before.Stop;
}

TZoomTrackEdit ZoomSetStart(TWavTmpPeaksTrackList& aTracks, int64_t aFrame, int64_t aFrameCount)
{
    const int holder = ZoomTrackAt(aTracks, aFrame);
    if (holder >= 0) {
        aTracks[size_t(holder)].Start = aFrame;
        return {true, false, holder};
    }
    const auto next =
        std::find_if(aTracks.begin(), aTracks.end(), [aFrame](const auto& t) { return t.Start > aFrame; });
    // The new track fills the gap to its right: with tracks 0 .. 99 and 200 .. 299, a start at 150
    // inserts 150 .. 199 as index 1. Inserting in front of the next track keeps the order.
    const int64_t stop = next == aTracks.end() ? aFrameCount - 1 : next->Start - 1;
    const auto added = aTracks.insert(next, TWavTmpPeaksTrack{aFrame, stop});
    return {true, true, int(added - aTracks.begin())};
}

TZoomTrackEdit ZoomSetStop(TWavTmpPeaksTrackList& aTracks, int64_t aFrame)
{
    const int holder = ZoomTrackAt(aTracks, aFrame);
    if (holder >= 0) {
        aTracks[size_t(holder)].Stop = aFrame;
        return {true, false, holder};
    }
    const auto next =
        std::find_if(aTracks.begin(), aTracks.end(), [aFrame](const auto& t) { return t.Start > aFrame; });
    // The mirror case fills the gap to the left: with the same two tracks a stop at 150 inserts
    // 100 .. 150.
    const int64_t start = next == aTracks.begin() ? 0 : std::prev(next)->Stop + 1;
    const auto added = aTracks.insert(next, TWavTmpPeaksTrack{start, aFrame});
    return {true, true, int(added - aTracks.begin())};
}

TZoomTrackEdit ZoomSplit(TWavTmpPeaksTrackList& aTracks, int64_t aFrame)
{
    const int holder = ZoomTrackAt(aTracks, aFrame);
    // A split at the track's first frame would leave the front half empty, so it reports no
    // change.
    if (holder < 0 || aTracks[size_t(holder)].Start >= aFrame)
        return {};
    const int64_t oldStop = aTracks[size_t(holder)].Stop;
    aTracks[size_t(holder)].Stop = aFrame - 1;
    aTracks.insert(aTracks.begin() + holder + 1, TWavTmpPeaksTrack{aFrame, oldStop});
    return {true, true, holder + 1};
}

int ZoomTimeBarPosition(int64_t aViewStart, int64_t aViewStop, int64_t aFrameCount, int aMax)
{
    // The room is the last possible page start: for 1000 frames and a page 0 .. 99 it is 900. A
    // page starting at 450 then gives 500 of 1000, and ZoomPageStartAt turns 500 back into 450.
    const int64_t room = aFrameCount + aViewStart - aViewStop - 1;
    if (room <= 0)
        return 0;
    return int(std::clamp<int64_t>(int64_t(std::nearbyint(double(aViewStart) / double(room) * aMax)), 0, aMax));
}

int64_t ZoomPageStartAt(int aPosition, int aMax, int64_t aViewStart, int64_t aViewStop, int64_t aFrameCount)
{
    const int64_t room = aFrameCount - (aViewStop - aViewStart) - 1;
    if (room <= 0 || aMax <= 0)
        return 0;
    // The ratio in single precision, as the bar's own position is.
    const float ratio = float(aPosition) / float(aMax);
    return int64_t(std::nearbyint(double(room) * double(ratio)));
}
