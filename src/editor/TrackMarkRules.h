#pragma once
// The rules by which the user marks tracks in a long recording: snapping positions to the time
// grid, splitting a track, adding one before, between or after the others, moving a boundary,
// deleting and clearing. They work on any 1-based list of (start, stop) frame pairs, both ends
// inclusive, so the editor's own marks and the track processor's list share them. Entries whose
// start is -1 are unset and every rule passes over them.
#include "trackprocessor/ArvTrackProcessorText.h"

#include <cstdint>
#include <functional>

struct TTrackMark {
    int64_t Start = -1;   // -1: unset
    int64_t Stop = -1;
    bool IsSet() const { return Start != -1; }
    bool operator==(const TTrackMark&) const = default;
};

// The list the rules change; its owner keeps it (and anything drawn from it) up to date.
class TTrackMarkList {
public:
    virtual int32_t Count() const = 0;
    // New entries are written by the rule before it reads them.
    virtual void SetCount(int32_t aCount) = 0;
    // Index 1 .. Count.
    virtual TTrackMark Get(int32_t aIndex) const = 0;
    virtual void Set(int32_t aIndex, TTrackMark aMark) = 0;
    // One more entry at Place (1 .. Count + 1), the entries from there on one up; the rule writes
    // the new entry before it reads it. A list whose entries carry more than their marks moves
    // that with them.
    virtual void Insert(int32_t aPlace);

protected:
    ~TTrackMarkList() = default;
};

struct TTrackMarkSettings {
    int32_t SampleRate = 44100;
    int64_t NumSamples = 0;
    int32_t TimeGrid = 75;   // grid steps per second; 0 or below: no grid
    // The track processor's lists keep half a second free at the end of the recording for a new
    // track; the editor's own marks do not.
    bool KeepHalfSecond = false;
};

// What a rule did and what its caller shows next.
struct TTrackMarkEdit {
    bool Changed = false;
    int32_t Track = 0;   // the track made, changed or now current (1-based); 0: none
    TTrackMark Range;    // its marks now; unset: no selection
    // Track becomes the current track and Range the selection. Otherwise the selection follows
    // Range only when Track already is the current track.
    bool MakeCurrent = false;
};

// Whether a range of Frames frames lies on the time grid.
bool OnTimeGrid(int64_t aFrames, int aFrequency, int aTimeGrid);
// Shortens Start..Stop (inclusive), from its end and then its start by one frame at a time, until
// its length lies on the grid; false when the range ran out first.
bool ShortenRangeToTimeGrid(int64_t& aStart, int64_t& aStop, int aFrequency, int aTimeGrid);

// The choice of the caller when a new boundary falls inside a track.
enum class TTrackInsideChoice { Cancel, MoveBoundary, Split };

class TTrackMarkRules {
public:
    using TChooseInside = std::function<TTrackInsideChoice()>;

    TTrackMarkRules(TTrackMarkList& aList, TTrackMarkSettings aSettings);

    int64_t SnapToTimeGrid(int64_t aPosition) const;
    // The first set track with start <= position <= stop; 0: none.
    int32_t TrackAt(int64_t aPosition) const;

    // Splits the track that holds the position strictly inside: it ends at position - 1 and a new
    // track follows from position to its old stop. Track: the first half.
    TTrackMarkEdit Split(int64_t aPosition);
    // A new track beginning (AsStop false) or ending (AsStop true, at position - 1) at the
    // position, in its place among the others. Nothing inside a track, or when the new track
    // would be empty. Track: the new one, made current.
    TTrackMarkEdit Add(int64_t aPosition, bool aAsStop);
    // The cursor, snapped, becomes a track's start or (its frame before) a track's stop. Inside a
    // track Choose is asked whether to move that boundary there or to split the track; elsewhere a
    // track is added.
    TTrackMarkEdit SetStart(int64_t aCursor, const TChooseInside& aChoose);
    TTrackMarkEdit SetStop(int64_t aCursor, const TChooseInside& aChoose);
    // Deletes the current track; the tracks after it move down. Track: the new current track.
    TTrackMarkEdit Delete(int32_t aCurrent);
    // No tracks, no current track, no selection.
    TTrackMarkEdit Clear();

private:
    TTrackMarkEdit Write(int32_t aIndex, TTrackMark aMark, bool aMakeCurrent);
    TTrackMarkEdit Move(int64_t aPosition, bool aStop);
    TTrackMarkEdit SetBoundary(int64_t aCursor, bool aStop, const TChooseInside& aChoose);

    TTrackMarkList& list;
    TTrackMarkSettings settings;
};
