/*
 * Checks the text helpers of the track processor: control characters written as hex numbers in
 * angle brackets, encoded settings in an ini file, placeholder and file name routines, the time
 * grid and the folder test. The escaping is split by direction: TpEncode asks for the exact
 * escaped form and for an unchanged round trip, while TpDecode feeds in texts such as "<41>" that
 * the encoder would not write. The remaining text routines differ in their arguments, so their
 * table holds each call as a function and one test body runs them.
 */
#include "trackprocessor/ArvTrackProcessorText.h"

#include "foundation/CacheIniFile.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

namespace {

struct TpTextCase {
    const char* Name;
    // For TpEncode the input is the plain text, for TpDecode the escaped one.
    std::string Input, Expected;
};
std::string TpTextCaseName(const testing::TestParamInfo<TpTextCase>& aInfo) { return aInfo.param.Name; }

class TpEncode : public testing::TestWithParam<TpTextCase> {};

TEST_P(TpEncode, EscapesAndReadsBackUnchanged)
{
    const TpTextCase& c = GetParam();
    EXPECT_EQ(EncodeControlChars(c.Input), c.Expected);
    // The round trip is why an opening bracket is escaped too. Left alone, the title "<41>" would
    // read back as "A"; written as "<3C>41>" it comes back unchanged.
    EXPECT_EQ(DecodeControlChars(EncodeControlChars(c.Input)), c.Input);
}

// A closing bracket needs no escape, as it cannot begin a pair: "a<>b" becomes "a<3C>>b". The
// bytes of UTF-8 letters pass through untouched.
INSTANTIATE_TEST_SUITE_P(Table, TpEncode,
                         testing::Values(TpTextCase{"Tab", "a\tb", "a<09>b"}, TpTextCase{"LineFeed", "x\ny", "x<0A>y"},
                                         TpTextCase{"Plain", "Side A - Track 1", "Side A - Track 1"},
                                         TpTextCase{"TitleHoldingAPair", "<41>", "<3C>41>"},
                                         TpTextCase{"EmptyBrackets", "a<>b", "a<3C>>b"},
                                         TpTextCase{"BracketsAndControls", "<\x01<", "<3C><01><3C>"},
                                         TpTextCase{"Umlauts", "M\xC3\xBCller", "M\xC3\xBCller"}),
                         TpTextCaseName);

class TpDecode : public testing::TestWithParam<TpTextCase> {};

// What older settings and session files hold reads as it always did.
TEST_P(TpDecode, ReadsOldTextsAsBefore) { EXPECT_EQ(DecodeControlChars(GetParam().Input), GetParam().Expected); }

// A pair is replaced only if it holds a hex number that fits a byte: "< 0a >" is trimmed and gives
// a line feed, "<100>" would be 256 and stays. In "<<41>" the inner pair is read and the first
// bracket kept. The number is a character code, so "<E9>" gives the two UTF-8 bytes of U+00E9.
INSTANTIATE_TEST_SUITE_P(
    Table, TpDecode,
    testing::Values(TpTextCase{"HexLetter", "<41>", "A"}, TpTextCase{"Inside", "x <41> y", "x A y"},
                    TpTextCase{"TrimmedInner", "< 0a >", "\n"}, TpTextCase{"NotHex", "<XYZ>", "<XYZ>"},
                    TpTextCase{"Empty", "a<>b", "a<>b"}, TpTextCase{"Above255", "<100>", "<100>"},
                    TpTextCase{"Unclosed", "a<41", "a<41"}, TpTextCase{"NestedOpen", "<<41>", "<A"},
                    TpTextCase{"HighByte", "<E9>", "\xC3\xA9"}),
    TpTextCaseName);

TEST(TpEncodedString, SettingsKeepTheValueAsTyped)
{
    TTempDir dir;
    const std::string file = dir.File("settings.ini");
    {
        // Written by hand to stand for an older file. The inner block closes the stream, so the
        // text is on disk before the ini object reads it.
        std::ofstream old(file);
        old << "[S]\nOld=x <41> y\nGap=a<>b\n";
    }
    TCacheIniFile ini(file);
    WriteEncodedString(ini, "S", "Title", "  x <41>\ty  ");
    // A value of blanks and tabs alone leaves no entry behind, as the ValueExists check below
    // shows.
    WriteEncodedString(ini, "S", "Blank", "  \t ");
    ASSERT_TRUE(ini.UpdateFile());
    // A second object has to load the file, so the checks see what was stored and not what the
    // first one still holds in memory.
    const TCacheIniFile again(file);
    EXPECT_EQ(ReadEncodedString(again, "S", "Title", ""), "x <41>\ty");
    EXPECT_EQ(ReadEncodedString(again, "S", "Old", ""), "x A y");
    EXPECT_EQ(ReadEncodedString(again, "S", "Gap", ""), "a<>b");
    EXPECT_FALSE(again.ValueExists("S", "Blank"));
    // The default is decoded like a stored value: "<09>" comes back as a tab.
    EXPECT_EQ(ReadEncodedString(again, "S", "Missing", "<09>"), "\t");
}

struct TpRoutineCase {
    const char* Name;
    // The call is kept as a function so that it runs inside the test, not while the table is being
    // built.
    std::function<std::string()> Call;
    std::string Expected;
};

// ReplaceText changes its argument in place; the copy taken here lets a table row compare a
// returned value.
std::string Replaced(std::string aText, std::string_view aPlaceholder, std::string_view aValue)
{
    ReplaceText(aText, aPlaceholder, aValue);
    return aText;
}

class TpRoutine : public testing::TestWithParam<TpRoutineCase> {};

TEST_P(TpRoutine, GivesTheExpectedText) { EXPECT_EQ(GetParam().Call(), GetParam().Expected); }

// After a replacement the search goes on behind the inserted value; otherwise the "%T" in "Intro
// %T" would match again without end. In CleanFileName a control character as replacement removes
// the forbidden ones, and '\xFF' is taken as Latin-1 and written as UTF-8. Blanks are trimmed and
// runs of them shrink to one, so "A / B" with a blank for the slash gives "A B".
INSTANTIATE_TEST_SUITE_P(
    Table, TpRoutine,
    testing::Values(
        TpRoutineCase{"ReplaceIgnoresCaseAndSkipsTheValue", [] { return Replaced("%a - %T (%t)", "%t", "Intro %T"); },
                      "%a - Intro %T (Intro %T)"},
        TpRoutineCase{"ReplaceNothing", [] { return Replaced("abc", "", "x"); }, "abc"},
        TpRoutineCase{"InBrackets", [] { return TextInBrackets("Name [ fiClickPop ] rest]"); }, "fiClickPop"},
        TpRoutineCase{"InBracketsUnclosed", [] { return TextInBrackets("Name [open"); }, ""},
        TpRoutineCase{"InBracketsNone", [] { return TextInBrackets("no brackets"); }, ""},
        TpRoutineCase{"BeforeBracket", [] { return TextBeforeBracket("  Click filter [fiClickPop]"); }, "Click filter"},
        TpRoutineCase{"BeforeNoBracket", [] { return TextBeforeBracket(" plain "); }, "plain"},
        TpRoutineCase{"HashesStripped", [] { return StripHashes("  ## Vinyl # "); }, "Vinyl"},
        TpRoutineCase{"OnlyHashes", [] { return StripHashes("###"); }, ""},
        TpRoutineCase{"NameReplaced", [] { return CleanFileName("a:b", '_'); }, "a_b"},
        TpRoutineCase{"NameRemovedByControl", [] { return CleanFileName("a:b", '\x01'); }, "ab"},
        TpRoutineCase{"NameLatin1ReplacementInUtf8", [] { return CleanFileName("a:b?", '\xFF'); }, "a\u00ffb\u00ff"},
        TpRoutineCase{"NameEveryForbidden", [] { return CleanFileName("  \"x\"|y*?\x7F  z  ", '-'); }, "-x--y--- z"},
        TpRoutineCase{"NameBlanksShrink", [] { return CleanFileName("A / B", ' '); }, "A B"}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST(TpTextRoutines, TimeGridSnapsDown)
{
    // 44100 / 75 gives a step of 588 frames, and 1000 lies between 588 and 1176.
    EXPECT_EQ(SnapToTimeGrid(1000, 44100, 75), 588);
    // A grid of 0 means no grid: the position comes back unchanged.
    EXPECT_EQ(SnapToTimeGrid(1000, 44100, 0), 1000);
    EXPECT_EQ(SnapToTimeGrid(587, 44100, 75), 0);
    // 48 kHz at 75 steps: 640 frames; positions past 32 bits stay exact.
    EXPECT_EQ(SnapToTimeGrid(int64_t(48000) * 3600 * 20 + 639, 48000, 75), int64_t(48000) * 3600 * 20);
    // 44.1 kHz at 7: a step of 6300 frames.
    EXPECT_EQ(SnapToTimeGrid(12601, 44100, 7), 12600);
}

TEST(TpTextRoutines, FolderExistsOnlyForFolders)
{
    TTempDir dir;
    std::ofstream(dir.File("file.txt")) << "x";
    EXPECT_TRUE(FolderExists(dir.Path().string()));
    // Existing is not enough: a plain file at the path must not count as a folder.
    EXPECT_FALSE(FolderExists(dir.File("file.txt")));
    EXPECT_FALSE(FolderExists(dir.File("missing")));
}

}   // namespace
