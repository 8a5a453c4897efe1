#pragma once
// Keeping the ID3v1 and the ID3v2 tag of a file alike: the copies from one to the other, the
// conversions of track and genre between them, and the test whether the two already agree.
#include "audiofiles/MP3ID3v1.h"
#include "audiofiles/MP3ID3v2.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// A text field both tags carry, through their own getters and setters.
struct TID3CommonField {
    std::string (TMP3ID3v1::*GetV1)() const;
    void (TMP3ID3v1::*SetV1)(const std::string&);
    std::string (TMP3ID3v2::*GetV2)() const;
    void (TMP3ID3v2::*SetV2)(const std::string&);
};
// Title, artist, album, year and comment.
extern const std::array<TID3CommonField, 5> ID3CommonFields;

// The ID3v2 track text of an ID3v1 track number: empty for 0 (no track).
std::string ID3v1TrackText(uint8_t aTrack);
// The whole number a track text holds (blanks around it allowed), none for any other text.
std::optional<int64_t> ID3TrackNumber(const std::string& aText);
// The ID3v1 track of an ID3v2 track text while the user types: a whole number from 0 to 255,
// 0 for anything else ("3/12" included).
uint8_t ID3v1TrackOfTyped(const std::string& aText);
// The ID3v1 track of an ID3v2 track text for the copy button: numbers above 255 become 255,
// negative numbers and other texts 0.
uint8_t ID3v1TrackOfCopied(const std::string& aText);
// The ID3v1 genre byte of a genre name: its table index, 255 (none) for any other text.
uint8_t ID3v1GenreOf(const std::string& aName);
// The ID3v2 genre text of an ID3v1 genre byte: the table name, empty for none.
std::string ID3v2GenreOf(uint8_t aGenre);

// The ID3v2 tag takes title, artist, album, year, comment, track, genre and Enabled of the ID3v1.
void CopyID3v1ToID3v2(const TMP3ID3v1& aSource, TMP3ID3v2& aTarget);
// The ID3v1 tag takes the same fields of the ID3v2, cut to its field lengths.
void CopyID3v2ToID3v1(const TMP3ID3v2& aSource, TMP3ID3v1& aTarget);

// Whether an ID3v1 field shows the ID3v2 field: equal, or a non-empty beginning of it, since
// ID3v1 fields are cut.
bool ID3FieldMatches(const std::string& aV1, const std::string& aV2);
// Whether the two tags may be kept in step without losing anything: both enabled or both not,
// and either both empty or every common field alike.
bool ID3TagsAgree(const TMP3ID3v1& aV1, const TMP3ID3v2& aV2);
