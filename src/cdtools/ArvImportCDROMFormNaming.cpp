/*
 * Turns CDDB titles into track names, working on UTF-8 bytes throughout. GetTrackFileName splits
 * the disc and track titles, picks the artist, fills the placeholders, then cleans and shortens
 * the result. Cleaning has to follow the filling, because the inserted titles may hold slashes or
 * control characters, and cutting comes last so that it measures the final bytes. The functions
 * share no state.
 */
#include "cdtools/ArvImportCDROMFormNaming.h"

#include "samplestore/WavTmpText.h"

#include <cstdio>

namespace {

// The umlauts as UTF-8: lead byte 0xC3 and the second byte of each case.
constexpr unsigned char Utf8Lead = 0xC3;
struct TUmlaut {
    unsigned char Upper, Lower;
};
// Other letters with the same lead byte, such as é, are not listed and so keep their case.
constexpr TUmlaut Umlauts[] = {{0x84, 0xA4}, {0x96, 0xB6}, {0x9C, 0xBC}};   // Ä ä, Ö ö, Ü ü
constexpr unsigned char SharpS = 0x9F;                                      // ß

std::string SetCaseAll(std::string_view aText, bool aUpper)
{
    std::string text(aText);
    // The step comes from SetLetterCase, 1 or 2 bytes, so the second byte of an umlaut is not
    // looked at as a character of its own.
    for (size_t i = 0; i < text.size();)
        i += SetLetterCase(text, i, aUpper);
    return text;
}

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

bool IsRemovedFromFileNames(char c)
{
    // Where char is signed, bytes from 0x80 up are negative and would pass the test below 32,
    // which would remove every non-ASCII letter.
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127)
        return true;
    for (const char refused : std::string_view("\"%'*/:;<>?\\|"))
        if (c == refused)
            return true;
    return false;
}

// Without dots and blanks at either end: a name "..", "." or "..." would mean another folder,
// and one ending in a dot or blank is a name many file systems and programs mangle.
std::string_view StripDotsAndBlanks(std::string_view aText)
{
    // Dots and blanks inside the name stay: ". a.b ." gives "a.b". The result is a view into aText
    // and is valid only as long as that text.
    const size_t first = aText.find_first_not_of(". ");
    if (first == std::string_view::npos)
        return {};
    return aText.substr(first, aText.find_last_not_of(". ") - first + 1);
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    // The length test also makes a placeholder fail to match when fewer bytes than it needs are
    // left at the end of the text.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

}   // namespace

// aPos must lie inside the text. The text keeps its length, so callers can go on with the same
// index plus the returned width.
size_t SetLetterCase(std::string& aText, size_t aPos, bool aUpper)
{
    char& c = aText[aPos];
    if (aUpper && c >= 'a' && c <= 'z')
        c = char(c - 'a' + 'A');
    else if (!aUpper && c >= 'A' && c <= 'Z')
        c = char(c - 'A' + 'a');
    else if (static_cast<unsigned char>(c) == Utf8Lead && aPos + 1 < aText.size() &&
             IsContinuationByte(aText[aPos + 1])) {
        // A lead byte without its second byte is a broken character of its own: the letter
        // behind it is cased as every other one.
        auto& second = reinterpret_cast<unsigned char&>(aText[aPos + 1]);
        for (const TUmlaut& u : Umlauts)
            if (second == (aUpper ? u.Lower : u.Upper)) {
                second = aUpper ? u.Upper : u.Lower;
                break;
            }
        return 2;
    }
    return 1;
}

TDiscTitleParts SplitDiscTitle(std::string_view aText)
{
    // " / " is looked for in the whole text before " - " is tried, so "A - B / C" gives artist "A
    // - B" and title "C". The first match splits the text.
    for (const std::string_view separator : {std::string_view(" / "), std::string_view(" - ")})
        if (const size_t at = aText.find(separator); at != std::string_view::npos)
            return {TrimBlanks(aText.substr(at + separator.size())), TrimBlanks(aText.substr(0, at))};
    // "Song (Band) x" gives title "Song" and artist "Band"; what follows the bracket is dropped.
    // Without a closing bracket the artist runs to the end of the text.
    if (const size_t at = aText.find(" ("); at != std::string_view::npos) {
        const std::string_view after = aText.substr(at + 2);
        return {TrimBlanks(aText.substr(0, at)), TrimBlanks(after.substr(0, after.find(')')))};
    }
    return {TrimBlanks(aText), {}};
}

std::string LowerCaseText(std::string_view aText) { return SetCaseAll(aText, false); }

std::string UpperCaseText(std::string_view aText)
{
    // ß has no entry among the umlauts and passes through SetCaseAll unchanged, so a second pass
    // replaces it: "straße" becomes "STRAßE", then "STRASSE".
    const std::string upper = SetCaseAll(aText, true);
    std::string text;
    text.reserve(upper.size());
    for (size_t i = 0; i < upper.size(); ++i)
        if (static_cast<unsigned char>(upper[i]) == Utf8Lead && i + 1 < upper.size() &&
            static_cast<unsigned char>(upper[i + 1]) == SharpS) {
            text += "SS";
            ++i;
        } else
            text += upper[i];
    return text;
}

std::string ConvertChars(std::string_view aText, TImportCharConversion aConversion)
{
    switch (aConversion) {
    case TImportCharConversion::None:
        return std::string(aText);
    case TImportCharConversion::Lower:
        return LowerCaseText(aText);
    case TImportCharConversion::Upper:
        return UpperCaseText(aText);
    case TImportCharConversion::FirstUpper:
        break;
    }
    // Everything is lowered first, so "HELLO wORLD" becomes "Hello World".
    std::string text = LowerCaseText(aText);
    bool wordStart = true;
    for (size_t i = 0; i < text.size();) {
        // Blanks and control characters separate words, other signs do not: "(live)" stays as it
        // is, because the bracket uses up the word start.
        const bool separator = static_cast<unsigned char>(text[i]) <= 32;
        const size_t width = wordStart && !separator ? SetLetterCase(text, i, true) : 1;
        wordStart = separator;
        i += width;
        while (i < text.size() && IsContinuationByte(text[i]))
            ++i;
    }
    return text;
}

std::string ReplacePlaceholder(std::string_view aText, std::string_view aPlaceholder, std::string_view aValue)
{
    std::string text;
    size_t i = 0;
    while (i < aText.size()) {
        // An empty placeholder would match everywhere without moving i, and the loop would not
        // end.
        if (!aPlaceholder.empty() && EqualNoCase(aText.substr(i, aPlaceholder.size()), aPlaceholder)) {
            text += aValue;
            i += aPlaceholder.size();
        } else
            text += aText[i++];
    }
    return text;
}

std::string CleanFileName(std::string_view aText)
{
    std::string text;
    text.reserve(aText.size());
    // Blanks are compared with the last character kept, not the last one read, so "A / B" becomes
    // "A B" once the slash is gone.
    for (const char c : aText)
        if (!IsRemovedFromFileNames(c) && !(c == ' ' && !text.empty() && text.back() == ' '))
            text += c;
    return std::string(StripDotsAndBlanks(text));
}

std::string CutFileName(std::string_view aName, std::string_view aExtension)
{
    // An extension that fills the limit leaves no room and gives an empty name; the test keeps the
    // unsigned subtraction from wrapping.
    const size_t room = aExtension.size() < MaxFileNameBytes ? MaxFileNameBytes - aExtension.size() : 0;
    if (aName.size() <= room)
        return std::string(aName);
    size_t end = room;
    // aName[end] is the first byte cut off. If it continues a character, end moves back to that
    // character's lead byte: a two-byte character at 254 and 255 is dropped whole.
    while (end > 0 && IsContinuationByte(aName[end]))
        --end;
    return std::string(StripDotsAndBlanks(aName.substr(0, end)));
}

std::string DefaultTrackName(int aTrack)
{
    char name[24];
    std::snprintf(name, sizeof name, "Track%02d", aTrack + 1);
    return name;
}

std::string GetTrackFileName(const TImportCDROMNameFormat& aFormat, const TCDDBhttpInfo* aNames, int aTrack)
{
    if (!aNames || aTrack < 0 || aTrack >= TCDDBhttpInfo::MaxTracks || aNames->TrackTitles[size_t(aTrack)].empty())
        return DefaultTrackName(aTrack);
    const TDiscTitleParts disc = SplitDiscTitle(aNames->DTitle);
    const std::string title = TrimBlanks(aNames->TrackTitles[size_t(aTrack)]);
    const TDiscTitleParts track = SplitDiscTitle(title);
    std::string artist = disc.Artist;
    // With disc "Various / Hits" and track "Band - Song", Auto and FromTrack give "Band",
    // FromTitle gives "Various". For a track titled just "Song", Auto keeps "Various" and
    // FromTrack leaves the artist empty.
    if (aFormat.ArtistMode == TImportArtistMode::FromTrack)
        artist = track.Artist;
    else if (aFormat.ArtistMode == TImportArtistMode::Auto && !track.Artist.empty() && track.Artist != title)
        artist = track.Artist;
    char number[16];
    std::snprintf(number, sizeof number, "%02d", aTrack + 1);
    std::string name = TrimBlanks(aFormat.Format);
    name = ReplacePlaceholder(name, "%C", disc.Title);
    name = ReplacePlaceholder(name, "%A", artist);
    name = ReplacePlaceholder(name, "%T", track.Title);
    name = ReplacePlaceholder(name, "%N", number);
    // Cleaning also closes the gap an empty artist leaves: "01  Song" becomes "01 Song".
    name = CutFileName(CleanFileName(name));
    return name.empty() ? DefaultTrackName(aTrack) : name;
}

std::string GetTrackTitle(const TImportCDROMNameFormat& aFormat, const TCDDBhttpInfo* aNames, int aTrack)
{
    // The title is returned without file name cleaning, so it is for display and not for a path. A
    // null aNames or a bad index is left to GetTrackFileName, which then gives the default name.
    if (aNames && aTrack >= 0 && aTrack < TCDDBhttpInfo::MaxTracks)
        if (std::string title = SplitDiscTitle(aNames->TrackTitles[size_t(aTrack)]).Title; !title.empty())
            return title;
    return GetTrackFileName(aFormat, aNames, aTrack);
}
