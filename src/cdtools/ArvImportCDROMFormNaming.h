#pragma once
// How the CD import wizard names a disc's tracks: the parts of a CDDB title, the character
// conversion, the name format with its placeholders, and file names cleaned of what a path or
// a file system refuses. Texts are UTF-8. Titles come from servers and files the user did not
// write: nothing in them can make a name reach outside its folder or grow past a file name.
#include "cdtools/CddbHttpInfo.h"

#include <string>
#include <string_view>

enum class TImportArtistMode { FromTitle = 0, FromTrack = 1, Auto = 2 };
enum class TImportCharConversion { None = 0, Lower = 1, Upper = 2, FirstUpper = 3 };

// The two halves of a title: "Artist / Title", "Artist - Title" or "Title (Artist)".
struct TDiscTitleParts {
    std::string Title;
    std::string Artist;   // empty without a separator
};
TDiscTitleParts SplitDiscTitle(std::string_view aText);

// The character at Pos (an ASCII letter or a two-byte umlaut) to upper or lower case, in place;
// the bytes it takes.
size_t SetLetterCase(std::string& aText, size_t aPos, bool aUpper);
// ASCII letters and Ä, Ö, Ü; every other character stays as it is.
std::string LowerCaseText(std::string_view aText);
// ASCII letters and ä, ö, ü; then every ß becomes "SS".
std::string UpperCaseText(std::string_view aText);
std::string ConvertChars(std::string_view aText, TImportCharConversion aConversion);

// Every occurrence of Placeholder, in any case, replaced by Value; what was put in is not
// searched again.
std::string ReplacePlaceholder(std::string_view aText, std::string_view aPlaceholder, std::string_view aValue);

// A longest file name in bytes, extension included.
constexpr size_t MaxFileNameBytes = 255;
// Characters below 32, 127 and " % ' * / : ; < > ? \ | removed, double blanks made single; and,
// so that the name stays one ordinary entry of its folder, leading and trailing dots and blanks
// removed (a name of dots alone becomes empty).
std::string CleanFileName(std::string_view aText);
// Name cut at a character boundary so that Name and Extension together take at most
// MaxFileNameBytes, without a dot or blank left at its end.
std::string CutFileName(std::string_view aName, std::string_view aExtension = {});

struct TImportCDROMNameFormat {
    static constexpr std::string_view Default = "%N %A %T";
    std::string Format{Default};   // %C disc title, %A artist, %T track title, %N number
    TImportArtistMode ArtistMode = TImportArtistMode::Auto;
};

// The output name of track n (from 0) without folder or extension. Names: the disc's texts, or
// none without CD information; without a title for the track, or with nothing left of the name,
// "Track" and n + 1 in two digits.
std::string GetTrackFileName(const TImportCDROMNameFormat& aFormat, const TCDDBhttpInfo* aNames, int aTrack);
// The title part of track n's title, trimmed; the output name when that is empty.
std::string GetTrackTitle(const TImportCDROMNameFormat& aFormat, const TCDDBhttpInfo* aNames, int aTrack);
// "Track" and n + 1 in two digits.
std::string DefaultTrackName(int aTrack);
