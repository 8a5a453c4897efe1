/*
 * Creates track records and keeps them in a list that is addressed from 1, while the vector
 * underneath counts from 0. SetTrackCount, Insert and Append build their new records through
 * InitTrack, so a listed track has both tag objects from the start. Track does the range check for
 * the lookups and returns null for a number outside the list. The list owns the records; a plain
 * pointer from Track is good until that record is removed.
 */
#include "trackprocessor/ArvTrackProcessorTrack.h"

#include "audiofiles/MP3ID3v1.h"
#include "audiofiles/MP3ID3v2.h"
#include "trackprocessor/ArvTrackProcessorDefaults.h"

#include <algorithm>
#include <utility>

// Defined here, where the included headers complete the tag classes: the unique_ptr members can't
// destroy a type that is just declared forward.
TTrackProcessorTrack::TTrackProcessorTrack() = default;
TTrackProcessorTrack::~TTrackProcessorTrack() = default;

void InitTrack(const TTrackProcessorDefaults& aDefaults, std::unique_ptr<TTrackProcessorTrack>& aTrack,
               const TTrackProcessorTrack* aSource, bool aForceNew)
{
    if (aForceNew || !aTrack)
        aTrack = std::make_unique<TTrackProcessorTrack>();
    TTrackProcessorTrack& t = *aTrack;
    if (aSource) {
        t.FileName = aSource->FileName;
        t.Start = aSource->Start;
        t.Stop = aSource->Stop;
        t.Options = aSource->Options;
        t.Filters = aSource->Filters;
    } else {
        t.FileName.clear();
        t.Start = t.Stop = 0;
        t.Options = aDefaults.Options;
        t.Filters = aDefaults.Chain;
    }
    // Tags that exist stay when a record is filled again without aForceNew. A new record gets its
    // own tag objects, not those of the source.
    if (!t.ID3v1)
        t.ID3v1 = std::make_unique<TMP3ID3v1>();
    if (!t.ID3v2)
        t.ID3v2 = std::make_unique<TMP3ID3v2>();
}

void TTrackProcessorTracks::SetTrackCount(int aCount, const TTrackProcessorDefaults& aDefaults)
{
    const size_t count = size_t(std::max(aCount, 0));
    const size_t kept = std::min(count, tracks.size());
    // resize leaves null pointers in the new places, and the loop fills them. Going from 2 to 5
    // tracks, kept is 2 and indexes 2 to 4 are filled.
    tracks.resize(count);
    for (size_t i = kept; i < count; ++i)
        InitTrack(aDefaults, tracks[i], nullptr, true);
}

TTrackProcessorTrack* TTrackProcessorTracks::Track(int aNumber) const
{
    return aNumber >= 1 && aNumber <= Count() ? tracks[size_t(aNumber - 1)].get() : nullptr;
}

void TTrackProcessorTracks::GetTrackRange(int aNumber, int64_t& aStart, int64_t& aStop) const
{
    aStart = aStop = -1;
    if (const TTrackProcessorTrack* t = Track(aNumber)) {
        aStart = t->Start;
        aStop = t->Stop;
    }
}

void TTrackProcessorTracks::SetTrackRange(int aNumber, int64_t aStart, int64_t aStop)
{
    if (TTrackProcessorTrack* t = Track(aNumber)) {
        t->Start = aStart;
        t->Stop = aStop;
    }
}

void TTrackProcessorTracks::Delete(int aNumber)
{
    if (Track(aNumber))
        tracks.erase(tracks.begin() + (aNumber - 1));
}

void TTrackProcessorTracks::Exchange(int aNumberA, int aNumberB)
{
    // Just the owning pointers change places, so a pointer to a record held elsewhere still
    // reaches the same record under its new number.
    if (Track(aNumberA) && Track(aNumberB))
        std::swap(tracks[size_t(aNumberA - 1)], tracks[size_t(aNumberB - 1)]);
}

void TTrackProcessorTracks::Insert(int aNumber, const TTrackProcessorDefaults& aDefaults,
                                   const TTrackProcessorTrack* aSource)
{
    if (aNumber < 1 || aNumber > Count() + 1)
        return;
    std::unique_ptr<TTrackProcessorTrack> track;
    // Filled before the list changes, so aSource may be a track of this same list.
    InitTrack(aDefaults, track, aSource, true);
    tracks.insert(tracks.begin() + (aNumber - 1), std::move(track));
}

TTrackProcessorTrack& TTrackProcessorTracks::Append(const TTrackProcessorDefaults& aDefaults,
                                                    const TTrackProcessorTrack* aSource)
{
    std::unique_ptr<TTrackProcessorTrack> track;
    InitTrack(aDefaults, track, aSource, true);
    tracks.push_back(std::move(track));
    return *tracks.back();
}
