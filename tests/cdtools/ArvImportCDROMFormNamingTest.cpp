// How the CD import wizard names tracks and folders, as tables of the cases that matter: the
// placeholders, the artist modes, characters a file name refuses, server texts that would leave
// the folder, and the character conversion.
#include "cdtools/ArvImportCDROMFormNaming.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

// Format and Mode go to GetTrackFileName together as its options, while DiscTitle and Titles fill
// the disc information as a server would send it, with artist and title still in one text.
struct IcdNameCase {
    const char* Name;
    const char* Format;
    TImportArtistMode Mode;
    const char* DiscTitle;
    std::vector<const char*> Titles;   // from track 1 on
    int Track;                         // from 0
    std::string Expected;
};

void PrintTo(const IcdNameCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class IcdTrackNames : public testing::TestWithParam<IcdNameCase> {};

TEST_P(IcdTrackNames, FollowTheFormat)
{
    const IcdNameCase& c = GetParam();
    TCDDBhttpInfo names;
    // Tracks beyond the end of Titles get no title at all, which the row with one title and track
    // index 4 relies on to reach Track05.
    names.DTitle = c.DiscTitle;
    for (size_t i = 0; i < c.Titles.size(); ++i)
        names.TrackTitles[i] = c.Titles[i];
    const std::string name = GetTrackFileName({c.Format, c.Mode}, &names, c.Track);
    EXPECT_EQ(name, c.Expected);
    // Checked for each row, and in bytes, not characters, so a name of two-byte letters reaches
    // the limit at half the length.
    EXPECT_LE(name.size(), MaxFileNameBytes);
}

// The row that uses this title keeps a bare pointer into it, so the string has to outlive the
// tests; a local or temporary one would not.
const std::string IcdLongTitle = [] {
    std::string s;
    // 200 letters of two bytes make 400 bytes, well above what a file name may hold.
    for (int i = 0; i < 200; ++i)
        s += "\xc3\xa9";   // é, two bytes each
    return s;
}();

// Filling in comes first, cleaning after. An empty artist in "%N %A %T" leaves two blanks that
// shrink to one, giving "01 Song". "A%TB" goes in as it is and loses its percent sign later,
// giving "ATB". "../../etc/passwd" loses its slashes and then the leading dots. A name with
// nothing left, or a track without a title, becomes TrackNN whatever the format says. The long
// title ends at 254 bytes, 127 whole letters, because a 255th byte would be half of one.
INSTANTIATE_TEST_SUITE_P(
    Table, IcdTrackNames,
    testing::Values(
        IcdNameCase{"LowerCasePlaceholders",
                    "%n - %a - %t",
                    TImportArtistMode::Auto,
                    "Disc Artist / Disc Title",
                    {"One", "Two", "Plain Song"},
                    2,
                    "03 - Disc Artist - Plain Song"},
        IcdNameCase{"AutomaticArtistFromTheTrack",
                    "%N %A %T",
                    TImportArtistMode::Auto,
                    "Band / Album",
                    {"Song (Guest)"},
                    0,
                    "01 Guest Song"},
        IcdNameCase{"ArtistFromTheDiscKeepsTheWholeTrackTitle",
                    "%A - %T",
                    TImportArtistMode::FromTitle,
                    "Band / Album",
                    {"Song (Guest)"},
                    0,
                    "Band - Song"},
        IcdNameCase{"ArtistFromTheTrackEvenWhenItHasNone",
                    "%N %A %T",
                    TImportArtistMode::FromTrack,
                    "Band / Album",
                    {"Song"},
                    0,
                    "01 Song"},
        IcdNameCase{"AlbumTitle", "%C %N", TImportArtistMode::Auto, "Band - Album", {"Song"}, 0, "Album 01"},
        IcdNameCase{"PlaceholderInTheTitleDoesNotGrow",
                    "%T %T",
                    TImportArtistMode::Auto,
                    "Band / Album",
                    {"A%TB"},
                    0,
                    "ATB ATB"},
        IcdNameCase{"ColonAndQuestionMarkGoDoubleBlankShrinks",
                    "%T",
                    TImportArtistMode::Auto,
                    "Band / Album",
                    {"What : Now?"},
                    0,
                    "What Now"},
        IcdNameCase{"NoTitleForTheTrack", "%N %A %T", TImportArtistMode::Auto, "Band / Album", {"One"}, 4, "Track05"},
        IcdNameCase{"NothingLeftOfTheName", "%C", TImportArtistMode::Auto, "Band / ..", {"One"}, 0, "Track01"},
        IcdNameCase{"PathInTheTitleStaysInTheFolder",
                    "%T",
                    TImportArtistMode::Auto,
                    "Band / Album",
                    {"../../etc/passwd"},
                    0,
                    "etcpasswd"},
        IcdNameCase{
            "TrailingDotsAndBlanksGo", "%T", TImportArtistMode::Auto, "Band / Album", {"Hello... "}, 0, "Hello"},
        IcdNameCase{"LongTitleCutAtACharacter",
                    "%T",
                    TImportArtistMode::Auto,
                    "Band / Album",
                    {IcdLongTitle.c_str()},
                    0,
                    IcdLongTitle.substr(0, 254)}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

// The number is the index plus one, padded to two digits: 0 gives Track01 and 11 gives Track12.
// Null information and information that lacks this track's title end in the same fallback.
TEST(IcdTrackNamesWithoutInformation, AreNumbered)
{
    EXPECT_EQ(GetTrackFileName({}, nullptr, 0), "Track01");
    EXPECT_EQ(GetTrackFileName({}, nullptr, 11), "Track12");
    EXPECT_EQ(GetTrackTitle({}, nullptr, 1), "Track02");
    TCDDBhttpInfo names;
    names.TrackTitles[0] = " Artist / Title ";
    EXPECT_EQ(GetTrackTitle({}, &names, 0), "Title");
    EXPECT_EQ(GetTrackTitle({}, &names, 1), "Track02");
}

// Title stands before Artist here although the texts mostly have the artist first; keep to this
// order when adding rows.
struct IcdSplitCase {
    const char* Text;
    const char* Title;
    const char* Artist;
};

TEST(IcdDiscTitles, SplitAtTheFirstSeparatorOfItsKind)
{
    // Text without a separator is all title and leaves the artist empty. In "A / B - C" the split
    // is at the slash and the dash stays in the title. A bracket need not be closed, and what
    // follows a closed one is dropped.
    const IcdSplitCase cases[] = {
        {"Artist / Title", "Title", "Artist"},
        {"Artist - Title", "Title", "Artist"},
        {"A / B - C", "B - C", "A"},
        {"Song (Guest)", "Song", "Guest"},
        {"Song (Guest", "Song", "Guest"},
        {"Song (Guest) tail", "Song", "Guest"},
        {"  Plain  ", "Plain", ""},
        {"", "", ""},
    };
    for (const IcdSplitCase& c : cases) {
        const TDiscTitleParts parts = SplitDiscTitle(c.Text);
        EXPECT_EQ(parts.Title, c.Title) << c.Text;
        EXPECT_EQ(parts.Artist, c.Artist) << c.Text;
    }
}

struct IcdConvertCase {
    TImportCharConversion Conversion;
    const char* Text;
    const char* Expected;
};

// FirstUpper also lowers the rest of each word, so "wORLD" becomes "World", and a tab or control
// character starts a new word just as a blank does. Upper turns the sharp s into SS, but
// FirstUpper leaves it alone at the start of a word.
TEST(IcdConvertChars, TouchOnlyAsciiAndTheGermanLetters)
{
    // Some literals are broken after an escape because a hex escape takes in every hex digit that
    // follows: written in one piece, the byte c3 followed by "ab" would be read as one oversized
    // number.
    const IcdConvertCase cases[] = {
        {TImportCharConversion::None, "MiXeD \xc3\x84", "MiXeD \xc3\x84"},
        {TImportCharConversion::Lower, "\xc3\x84\xc3\x96\xc3\x9c ABC \xc3\x89",
         "\xc3\xa4\xc3\xb6\xc3\xbc abc \xc3\x89"},
        {TImportCharConversion::Upper,
         "stra\xc3\x9f"
         "e \xc3\xa9\xc3\xa4\xc3\xb6\xc3\xbc",
         "STRASSE \xc3\xa9\xc3\x84\xc3\x96\xc3\x9c"},
        {TImportCharConversion::FirstUpper, "hello wORLD \xc3\xa4pfel", "Hello World \xc3\x84pfel"},
        {TImportCharConversion::FirstUpper, "\xc3\x9f \xc3\xa9t\xc3\xa9", "\xc3\x9f \xc3\xa9t\xc3\xa9"},
        {TImportCharConversion::FirstUpper,
         "a\tb\x01"
         "c",
         "A\tB\x01"
         "C"},
        // A lead byte whose second byte is missing is a character of its own.
        {TImportCharConversion::Upper,
         "\xc3"
         "ab\xc3",
         "\xc3"
         "AB\xc3"},
        {TImportCharConversion::Lower,
         "\xc3"
         "AB",
         "\xc3"
         "ab"},
        {TImportCharConversion::FirstUpper,
         "x \xc3"
         "ab",
         "X \xc3"
         "ab"},
    };
    for (const IcdConvertCase& c : cases)
        EXPECT_EQ(ConvertChars(c.Text, c.Conversion), c.Expected) << c.Text;
}

TEST(IcdPlaceholders, ReplaceEveryOccurrenceInAnyCaseButNotWhatWasPutIn)
{
    // The search goes on behind the inserted text, so the %T inside the brackets is not replaced
    // again; doing so would never come to an end.
    EXPECT_EQ(ReplacePlaceholder("%t-%T-%x", "%T", "[%T]"), "[%T]-[%T]-%x");
    // Text shorter than the placeholder comes back unchanged.
    EXPECT_EQ(ReplacePlaceholder("%", "%T", "x"), "%");
}

TEST(IcdFileNames, CleanAndCut)
{
    EXPECT_EQ(CleanFileName("a\"b%c'd*e/f:g;h<i>j?k\\l|m\x7fn\x1fo"), "abcdefghijklmno");
    EXPECT_EQ(CleanFileName(" . a  b . "), "a b");
    // An empty result is allowed here; GetTrackFileName answers it with the track number.
    EXPECT_EQ(CleanFileName(".."), "");
    const std::string name(300, 'a');
    // The extension is counted in: 251 bytes and the 4 of ".wav" make 255. It is not appended to
    // the result.
    EXPECT_EQ(CutFileName(name, ".wav"), std::string(251, 'a'));
    EXPECT_EQ(CutFileName("short", ".wav"), "short");
    // Cutting can bare a new blank end: these 255 bytes are cut to 251, the last of them a blank,
    // and trimming that leaves 250.
    EXPECT_EQ(CutFileName(std::string(250, 'a') + "  . b", ".wav"), std::string(250, 'a'));
}

}   // namespace
