#pragma once
// Where a batch element's tracks go, apart from its page: the even spread of a fixed number of
// tracks, what a finished scan leaves in each scan mode, and the placing of track lengths that
// the track identifier delivered.
#include <cstdint>
#include <vector>

// First and last frame of one track.
struct TBatchTrackSpan {
    int64_t Start = 0;
    int64_t Stop = 0;
    bool operator==(const TBatchTrackSpan&) const = default;
};

// How the element came by its tracks; the no-tracks page's choices stand for them, none chosen
// is 0.
enum TBatchScanMode : int {
    bsmNone = 0,
    bsmScanAnyNumber = 1,
    bsmScanFixedNumber = 2,
    bsmFixedNumberByHand = 8,
    bsmScanDone = 9,
    bsmOneTrack = bsmScanDone,   // the whole file as one track counts as scanned
};

// Count tracks of equal length over the whole file.
std::vector<TBatchTrackSpan> EvenTrackSpread(int aCount, int64_t aFrames);

// What a successful scan leaves: the number found, or one track over the whole file when a
// batch scan of a fixed number found another number and the fail mode asks for that.
struct TBatchScanOutcome {
    TBatchScanMode Mode = bsmScanDone;
    bool SingleTrack = false;   // one track over the file, set by hand
    int NumTracks = 0;
    int Expected = 0;   // the expected number afterwards
    bool NumTracksCorrected = false;
};
TBatchScanOutcome BatchScanOutcome(int aExpected, int aTracksBefore, int aFound, int aFailMode, bool aBatchScan);

// Changing the number of tracks needs the user's yes only when a fixed number was expected.
bool NeedsAskChangeNumTracks(int aMode, int aExpected, int aNewCount);

// A track whose length would not fit: the box names it, and with ToTotal the last track too.
struct TBatchLengthError {
    int Track = 0;     // as the box names it
    int ToTotal = 0;   // 0: no "to" part
    bool operator==(const TBatchLengthError&) const = default;
};
struct TBatchLengthPlacement {
    int FirstUnplaced = 0;   // position of the first track that got no span of its own
    std::vector<TBatchLengthError> Errors;
};
// Places tracks First..Last one after another by their lengths in ms (below 1000: the track
// keeps its span), from the end of the track before First; then a following track gets the rest
// of the file when more than 1000 frames remain. Spans holds every track.
TBatchLengthPlacement PlaceTrackLengths(std::vector<TBatchTrackSpan>& aSpans, int aFirst, int aLast,
                                        const std::vector<int64_t>& aLengthsMs, int64_t aFrames, int aRate);
// Tracks From.. that have no span yet share the end of the file with the track before them,
// which keeps the first share of its own span.
void SpreadNewTracks(std::vector<TBatchTrackSpan>& aSpans, int aFrom, int64_t aFrames);
