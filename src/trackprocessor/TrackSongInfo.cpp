/*
 * Reads, edits, numbers and copies the ID3v1 and ID3v2 tags that each track may carry. Two
 * templates hold the switch over the fields for both tag types, and small overloads take up the
 * one real difference, the genre, which is a number in one tag and text in the other. Edits go to
 * each enabled tag, while reading takes a single tag, the ID3v2 one first. The functions keep no
 * state of their own: everything lives in the tracks and settings passed in.
 */
#include "trackprocessor/TrackSongInfo.h"

#include "audiofiles/MP3ID3Genre.h"
#include "audiofiles/MP3ID3Text.h"
#include "audiofiles/MP3ID3v1.h"
#include "audiofiles/MP3ID3v2.h"
#include "trackprocessor/ArvTrackProcessorNames.h"
#include "trackprocessor/ArvTrackProcessorSettings.h"
#include "trackprocessor/ArvTrackProcessorTrack.h"

#include <cstdint>

namespace {

constexpr uint8_t NoGenre = 255;

// The genre as the page shows it: the ID3v1 tag's number as its name, the ID3v2 tag's text.
std::string GenreText(const TMP3ID3v1& aTag) { return TMP3ID3Genre().GetGenreName(aTag.Genre()); }

std::string GenreText(const TMP3ID3v2& aTag) { return aTag.Genre(); }

// No genre or one the ID3v1 list does not know is 255 there.
void SetGenreText(TMP3ID3v1& aTag, const std::string& aText)
{
    // -1 stands for "no genre" on both paths, so the empty text skips the lookup and ends as 255
    // just like a name the list lacks.
    const int index = aText.empty() ? -1 : TMP3ID3Genre().IndexOfGenre(aText);
    aTag.SetGenre(index >= 0 ? uint8_t(index) : NoGenre);
}

void SetGenreText(TMP3ID3v2& aTag, const std::string& aText) { aTag.SetGenre(aText); }

// The GenreText call is resolved by the tag's type. Its overloads sit in the unnamed namespace and
// must stay declared above this template to be found.
template <typename Tag>
std::string FieldText(const Tag& aTag, TSongInfoField aField)
{
    switch (aField) {
    case TSongInfoField::Title:
        return aTag.Title();
    case TSongInfoField::Artist:
        return aTag.Artist();
    case TSongInfoField::Album:
        return aTag.Album();
    case TSongInfoField::Comment:
        return aTag.Comment();
    case TSongInfoField::Year:
        return aTag.Year();
    case TSongInfoField::Genre:
        return GenreText(aTag);
    }
    // Reached only by a value outside the enumeration, since each enumerator returns above.
    return {};
}

template <typename Tag>
void SetTagText(Tag& aTag, TSongInfoField aField, const std::string& aText)
{
    switch (aField) {
    case TSongInfoField::Title:
        aTag.SetTitle(aText);
        break;
    case TSongInfoField::Artist:
        aTag.SetArtist(aText);
        break;
    case TSongInfoField::Album:
        aTag.SetAlbum(aText);
        break;
    case TSongInfoField::Comment:
        aTag.SetComment(aText);
        break;
    case TSongInfoField::Year:
        aTag.SetYear(aText);
        break;
    case TSongInfoField::Genre:
        SetGenreText(aTag, aText);
        break;
    }
}

}   // namespace

std::string TagFieldText(const TMP3ID3v1& aTag, TSongInfoField aField) { return FieldText(aTag, aField); }
std::string TagFieldText(const TMP3ID3v2& aTag, TSongInfoField aField) { return FieldText(aTag, aField); }

bool SongInfoSupported(const TTrackProcessorSettings& aSettings, const std::vector<TTrackOutputFormat>& aFormats)
{
    if (aSettings.FileMode && aSettings.TrackFileMode > 0 && !aSettings.UseOutputFormat)
        return true;
    // The sign is tested before the cast: -1 as size_t would be a huge index. A format number
    // outside the list counts as carrying no tags.
    return aSettings.FileFormat >= 0 && size_t(aSettings.FileFormat) < aFormats.size() &&
           aFormats[size_t(aSettings.FileFormat)].SongInfo;
}

std::string SongInfoFieldText(const TTrackProcessorTrack& aTrack, TSongInfoField aField)
{
    if (aTrack.ID3v2 && aTrack.ID3v2->Enabled())
        return TagFieldText(*aTrack.ID3v2, aField);
    if (aTrack.ID3v1 && aTrack.ID3v1->Enabled())
        return TagFieldText(*aTrack.ID3v1, aField);
    return {};
}

void SetSongInfoField(TTrackProcessorTrack& aTrack, TSongInfoField aField, const std::string& aText)
{
    // Only a genre is normalised; the other fields go in exactly as typed, spaces included. For
    // example " -- " is trimmed to "--" and then cleared, which gives the ID3v1 tag 255 and the
    // ID3v2 tag an empty text.
    std::string text = aText;
    if (aField == TSongInfoField::Genre) {
        text = id3text::Trim(aText);
        if (text == "-" || text == "--" || text == "---")
            text.clear();
    }
    if (aTrack.ID3v1 && aTrack.ID3v1->Enabled())
        SetTagText(*aTrack.ID3v1, aField, text);
    if (aTrack.ID3v2 && aTrack.ID3v2->Enabled())
        SetTagText(*aTrack.ID3v2, aField, text);
}

std::string SongInfoPlaceholder(TSongInfoField aField)
{
    switch (aField) {
    case TSongInfoField::Title:
        return "%T";
    case TSongInfoField::Artist:
        return "%A";
    case TSongInfoField::Album:
        return "%C";
    case TSongInfoField::Comment:
        return {};
    case TSongInfoField::Year:
        return "%Y";
    case TSongInfoField::Genre:
        return "%G";
    }
    return {};
}

// The flag is derived from the tracks, so it can go stale when an output name changes, as
// CopySongInfoToAllTracks may do, until this runs again.
void RecomputeUseOutputFileNames(TTrackProcessorSettings& aSettings, const TTrackProcessorTracks& aTracks)
{
    aSettings.UseOutputFileNames = AnyOutputFileName(aTracks);
}

void NumberTracks(const TTrackProcessorTracks& aTracks, int aFirstNumber)
{
    for (int i = 1; i <= aTracks.Count(); ++i) {
        TTrackProcessorTrack& track = *aTracks.Track(i);
        const int number = aFirstNumber + i - 1;
        // Tracks count from 1, so with a first number of 250 track 6 gets 255 and track 7 would
        // need 256: its ID3v1 tag is passed over, while the ID3v2 tag takes "256" as text.
        if (track.ID3v1 && !track.ID3v1->IsEmpty() && number >= 0 && number <= 255)
            track.ID3v1->SetTrack(uint8_t(number));
        if (track.ID3v2 && !track.ID3v2->IsEmpty())
            track.ID3v2->SetTrack(std::to_string(number));
    }
}

void CopySongInfoToAllTracks(const TTrackProcessorTracks& aTracks, int aSource, bool aCopyTitle, bool aCopyArtist)
{
    const TTrackProcessorTrack* source = aTracks.Track(aSource);
    if (!source)
        return;
    // A plain name would give all tracks the same output name, so only a pattern is handed on.
    const bool copyName = source->OutputFileName.find('%') != std::string::npos;
    for (int i = 1; i <= aTracks.Count(); ++i) {
        if (i == aSource)
            continue;
        TTrackProcessorTrack& track = *aTracks.Track(i);
        // Saved before Assign, which overwrites the whole tag. Titles and artists are kept per tag
        // because the two tags of a track may differ.
        const std::string v1Title = track.ID3v1->Title(), v1Artist = track.ID3v1->Artist();
        const std::string v2Title = track.ID3v2->Title(), v2Artist = track.ID3v2->Artist();
        track.ID3v1->Assign(*source->ID3v1);
        track.ID3v2->Assign(*source->ID3v2);
        if (!aCopyTitle) {
            track.ID3v1->SetTitle(v1Title);
            track.ID3v2->SetTitle(v2Title);
        }
        if (!aCopyArtist) {
            track.ID3v1->SetArtist(v1Artist);
            track.ID3v2->SetArtist(v2Artist);
        }
        if (copyName)
            track.OutputFileName = source->OutputFileName;
    }
}
