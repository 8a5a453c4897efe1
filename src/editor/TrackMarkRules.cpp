/*
 * Applies the track-marking rules to a 1-based list that the caller supplies through the virtual
 * TTrackMarkList. SetStart and SetStop snap the cursor to the time grid, then either add a track
 * among the others or, inside a track, move a boundary or split, as the caller chooses. The
 * returned edit tells what to show next; a refused request returns a default one with Changed
 * false. Insert and Delete shift entries, so an index taken before them may name another track
 * afterwards.
 */
#include "editor/TrackMarkRules.h"

#include <algorithm>
#include <cmath>

// A length lies on the grid when snapping leaves it unchanged.
bool OnTimeGrid(int64_t aFrames, int aFrequency, int aTimeGrid)
{
    return SnapToTimeGrid(aFrames, aFrequency, aTimeGrid) == aFrames;
}

// At 44100 Hz and 75 steps a second a step is 588 frames, so 0..1177 loses its last frame, then
// its first, and ends as 1..1176, two full steps. On false the ends may already have moved.
bool ShortenRangeToTimeGrid(int64_t& aStart, int64_t& aStop, int aFrequency, int aTimeGrid)
{
    while (aStart < aStop) {
        --aStop;
        if (OnTimeGrid(aStop - aStart + 1, aFrequency, aTimeGrid))
            return aStart < aStop;
        ++aStart;
        if (OnTimeGrid(aStop - aStart + 1, aFrequency, aTimeGrid))
            return aStart < aStop;
    }
    return false;
}

// Unset entries move like the others, so none is left behind twice.
void TTrackMarkList::Insert(int32_t aPlace)
{
    const int32_t n = Count();
    SetCount(n + 1);
    // From the top down, so no entry is overwritten before it is copied: with Place 2 of 3, entry
    // 3 goes to 4, then 2 to 3.
    for (int32_t j = n; j >= aPlace; --j)
        Set(j + 1, Get(j));
}

TTrackMarkRules::TTrackMarkRules(TTrackMarkList& aList, TTrackMarkSettings aSettings) : list(aList), settings(aSettings)
{
}

int64_t TTrackMarkRules::SnapToTimeGrid(int64_t aPosition) const
{
    return ::SnapToTimeGrid(aPosition, settings.SampleRate, settings.TimeGrid);
}

int32_t TTrackMarkRules::TrackAt(int64_t aPosition) const
{
    for (int32_t j = 1; j <= list.Count(); ++j) {
        const TTrackMark m = list.Get(j);
        if (m.IsSet() && m.Start <= aPosition && aPosition <= m.Stop)
            return j;
    }
    return 0;
}

TTrackMarkEdit TTrackMarkRules::Write(int32_t aIndex, TTrackMark aMark, bool aMakeCurrent)
{
    list.Set(aIndex, aMark);
    return {true, aIndex, aMark, aMakeCurrent};
}

TTrackMarkEdit TTrackMarkRules::Split(int64_t aPosition)
{
    for (int32_t f = 1; f <= list.Count(); ++f) {
        const TTrackMark old = list.Get(f);
        // Strictly inside, so neither half is empty: 0..999 split at 400 gives 0..399 and
        // 400..999.
        if (!old.IsSet() || !(old.Start < aPosition && aPosition < old.Stop))
            continue;
        // The track keeps its number and what it carries; the new one follows it.
        list.Insert(f + 1);
        list.Set(f + 1, {aPosition, old.Stop});
        return Write(f, {old.Start, aPosition - 1}, false);
    }
    return {};
}

TTrackMarkEdit TTrackMarkRules::Add(int64_t aPosition, bool aAsStop)
{
    if (TrackAt(aPosition) != 0)
        return {};
    const int32_t n = list.Count();
    int32_t last = n;
    while (last >= 1 && !list.Get(last).IsSet())
        --last;
    // At 44100 Hz, 22050 frames must remain after the last track and after the position.
    if (settings.KeepHalfSecond && last >= 1) {
        const int64_t half = settings.SampleRate / 2;
        if (settings.NumSamples - list.Get(last).Stop < half || settings.NumSamples - aPosition < half)
            return {};
    }
    int32_t k = 0;
    TTrackMark mark;
    if (aAsStop) {
        if (n >= 1 && list.Get(1).IsSet() && aPosition < list.Get(1).Start)
            k = 1;
        // With tracks at 1000..1999 and from 5000 on, a stop at 3000 finds track 1, so the new
        // track 2 spans 2000..2999.
        for (int32_t j = last; k == 0 && j >= 1; --j) {
            const TTrackMark m = list.Get(j);
            if (m.IsSet() && m.Stop < aPosition)
                k = j + 1;
        }
        // Nothing before it: the new first track begins with the recording.
        k = std::max(k, 1);
        mark = {k == 1 ? 0 : list.Get(k - 1).Stop + 1, aPosition - 1};
    } else {
        for (int32_t j = 1; k == 0 && j <= n; ++j) {
            const TTrackMark m = list.Get(j);
            if (m.IsSet() && aPosition < m.Start)
                k = j;
        }
        mark = {aPosition, k != 0 ? list.Get(k).Start - 1 : SnapToTimeGrid(settings.NumSamples) - 1};
        if (k == 0)
            k = n + 1;
    }
    // A stop at 2000 right behind a track ending at 1999 would make 2000..1999.
    if (mark.Stop < mark.Start)
        return {};
    list.Insert(k);
    return Write(k, mark, true);
}

TTrackMarkEdit TTrackMarkRules::Move(int64_t aPosition, bool aStop)
{
    const int32_t n = list.Count();
    for (int32_t i = 1; i <= n; ++i) {
        // Stops are sought from the last entry down, starts from the first up.
        const int32_t j = aStop ? n + 1 - i : i;
        const TTrackMark m = list.Get(j);
        if (!m.IsSet())
            continue;
        const bool inside = m.Start <= aPosition && aPosition <= m.Stop;
        if (!inside && !(aStop ? m.Stop < aPosition : aPosition < m.Start))
            continue;
        const TTrackMark moved = aStop ? TTrackMark{m.Start, aPosition - 1} : TTrackMark{aPosition, m.Stop};
        // A stop at the track's own first frame would leave nothing of it.
        if (moved.Stop < moved.Start)
            return {};
        return Write(j, moved, false);
    }
    return {};
}

TTrackMarkEdit TTrackMarkRules::SetBoundary(int64_t aCursor, bool aStop, const TChooseInside& aChoose)
{
    // The snapped position decides, since snapping can carry the cursor across a track's edge.
    const int64_t p = SnapToTimeGrid(aCursor);
    if (TrackAt(p) == 0)
        return Add(p, aStop);
    switch (aChoose()) {
    case TTrackInsideChoice::MoveBoundary:
        return Move(p, aStop);
    case TTrackInsideChoice::Split:
        return Split(p);
    case TTrackInsideChoice::Cancel:
        break;
    }
    return {};
}

TTrackMarkEdit TTrackMarkRules::SetStart(int64_t aCursor, const TChooseInside& aChoose)
{
    return SetBoundary(aCursor, false, aChoose);
}

TTrackMarkEdit TTrackMarkRules::SetStop(int64_t aCursor, const TChooseInside& aChoose)
{
    return SetBoundary(aCursor, true, aChoose);
}

TTrackMarkEdit TTrackMarkRules::Delete(int32_t aCurrent)
{
    const int32_t n = list.Count();
    if (n < 1 || aCurrent < 1 || aCurrent > n)
        return {};
    for (int32_t j = aCurrent + 1; j <= n; ++j)
        list.Set(j - 1, list.Get(j));
    list.Set(n, {});
    list.SetCount(n - 1);
    // Deleting the last of three makes track 2 current; deleting the only one gives 0 and an unset
    // range.
    const int32_t current = std::min(aCurrent, n - 1);
    return {true, current, current >= 1 ? list.Get(current) : TTrackMark{}, true};
}

TTrackMarkEdit TTrackMarkRules::Clear()
{
    list.SetCount(0);
    return {true, 0, {}, true};
}
