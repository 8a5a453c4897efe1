#pragma once
// The rules of the batch zoom view's track list, without a window: snapping marks onto the time
// grid, finding the mark under the mouse, dragging a mark between its neighbours, the track
// assistant's start, stop and split, and the arithmetic of the time bar. The list holds
// (start, stop) pairs in ascending order that never overlap; every rule keeps it so.
#include "waveview/WavTmpPeaksPaint.h"

#include <cstdint>
#include <functional>

// The time grid of one file: Grid steps a second at Rate frames a second; none at 0 or below.
struct TZoomTimeGrid {
    int32_t Rate = 44100;
    int32_t Grid = 0;

    // Down onto the grid.
    int64_t Start(int64_t aFrame) const;
    // Down so that the frame after the stop lies on the grid.
    int64_t Stop(int64_t aFrame) const;
};

// The track whose range holds Frame; -1 when none does.
int ZoomTrackAt(const TWavTmpPeaksTrackList& aTracks, int64_t aFrame);

// The frame under pixel column X of a box, for the marker hit test.
using TZoomFrameAtX = std::function<int64_t(int aX)>;
// The first track whose start lies 1 .. 5 pixels left of X; -1 when none does.
int ZoomStartMarkerAt(const TWavTmpPeaksTrackList& aTracks, int aX, int aBoxWidth, const TZoomFrameAtX& aFrameAt);
// The first track whose stop lies 1 .. 5 pixels right of X; -1 when none does.
int ZoomStopMarkerAt(const TWavTmpPeaksTrackList& aTracks, int aX, int aBoxWidth, const TZoomFrameAtX& aFrameAt);

// Track Index's start dragged to Frame (already on the grid): never before the previous track's
// stop + 1, never up to its own stop; both ends snapped afterwards. Whether the list changed.
bool ZoomDragStart(TWavTmpPeaksTrackList& aTracks, int aIndex, int64_t aFrame, const TZoomTimeGrid& aGrid);
// Track Index's stop dragged to Frame (already on the grid): the stop becomes Frame - 1, never
// past the next track's start, never down to its own start; both ends snapped afterwards.
bool ZoomDragStop(TWavTmpPeaksTrackList& aTracks, int aIndex, int64_t aFrame, const TZoomTimeGrid& aGrid);

// What an assistant edit did to the list.
struct TZoomTrackEdit {
    bool Changed = false;
    bool Inserted = false;   // a track was added: every line after it moved down
    int Index = -1;          // the track changed or added
};
// A start at Frame: the track holding it starts there; otherwise a new track from Frame to the
// frame before the next track's start, or to the last frame of the file.
TZoomTrackEdit ZoomSetStart(TWavTmpPeaksTrackList& aTracks, int64_t aFrame, int64_t aFrameCount);
// A stop at Frame: the track holding it stops there; otherwise a new track from the frame after
// the previous track's stop, or from 0, to Frame.
TZoomTrackEdit ZoomSetStop(TWavTmpPeaksTrackList& aTracks, int64_t aFrame);
// The track holding Frame ends before it and a new one runs from Frame to the old stop. A track
// is only split inside, so that neither half is empty.
TZoomTrackEdit ZoomSplit(TWavTmpPeaksTrackList& aTracks, int64_t aFrame);

// The time bar (0 .. Max) for a visible page of a file: where the page starts within the room it
// has to move in.
int ZoomTimeBarPosition(int64_t aViewStart, int64_t aViewStop, int64_t aFrameCount, int aMax);
// The page start for a time bar position, the page's width kept; 0 when the page fills the file.
int64_t ZoomPageStartAt(int aPosition, int aMax, int64_t aViewStart, int64_t aViewStop, int64_t aFrameCount);
