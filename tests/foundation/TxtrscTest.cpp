/*
 * Checks a table of translated texts that is loaded from a small line format: a line beginning
 * with "#" names a key, and the lines below it give one text per language, in order. Most tests
 * write such a file, load it for one language and look texts up by key or by index. A text that
 * cannot be found comes back as a mark, "?(key)" or "?(index)", and TranslateText relies on that
 * leading "?" to fall back to the caller's own text. Files hold code page bytes while lookups and
 * results are UTF-8; a block given in memory is UTF-8 already.
 */
#include "foundation/Txtrsc.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace {
// Language files written into a fresh folder.
class TxrFile : public testing::Test {
protected:
    std::string Write(const std::string& aBytes, const std::string& aName = "test.txr")
    {
        const std::string file = dir.File(aName);
        WriteFileBytes(file, aBytes);
        return file;
    }
    // Each call overwrites the same test.txr; a table loaded earlier keeps the texts it has read.
    TTxtRsc Load(const std::string& aBytes, int aLanguage = 0) { return TTxtRsc(aLanguage, Write(aBytes)); }

    TTempDir dir;
};

TEST_F(TxrFile, OneTextPerLanguage)
{
    const std::string file = Write("#Hello\nHallo\nHello\n");
    // Language 2 asks for a third line that the block lacks, so it gets the mark, while the
    // language count stays 2.
    const char* expected[] = {"Hallo", "Hello", "?(Hello)"};
    for (int language = 0; language < 3; ++language) {
        const TTxtRsc table(language, file);
        EXPECT_EQ(table.GetText("Hello"), expected[language]);
        EXPECT_EQ(table.GetLanguageCount(), 2);
    }
    // A key too short for the language is not stored at all.
    EXPECT_EQ(TTxtRsc(2, file).GetCount(), 0);
}

TEST_F(TxrFile, Escapes)
{
    struct TCase {
        const char* Line;
        const char* Text;
    };
    // The doubled backslashes are C++ escapes; the file holds single ones. "\n" yields CR LF, and
    // three decimal digits give a character code: 065 is "A". Sequences that do not fit stay as
    // written. In "a\\n" the first backslash stays and the second forms the line break with the n.
    const TCase cases[] = {
        {"A\\nB\\tC\\065", "A\r\nB\tCA"},
        {"\\299", "+"},         // 299 modulo 256 = 43
        {"x\\300", "x\\300"},   // the first digit must be 0, 1 or 2
        {"x\\06", "x\\06"},     // three digits needed within the text
        {"x\\0a9", "x\\0a9"},
        {"a\\\\n", "a\\\r\n"},   // a backslash before a backslash stays
        {"end\\", "end\\"},
        {"\\q", "\\q"},
        {"\\128 \\228", "\xE2\x82\xAC \xC3\xA4"},   // code page characters: euro sign, a umlaut
    };
    for (const auto& c : cases)
        EXPECT_EQ(Load(std::string("#K\n") + c.Line + "\n").GetText("K"), c.Text) << c.Line;
}

TEST_F(TxrFile, TextsAreCodePageBytesHandedOutInUtf8)
{
    // The literals are split because a hex escape takes in all hex digits that follow it: "\xD6ff"
    // would be read as one number.
    const TTxtRsc table = Load("#\xD6"
                               "ffnen\nSchlie\xDF"
                               "en \x80\n");
    // Names are converted to UTF-8 like texts, so a lookup must use the UTF-8 form of the key.
    EXPECT_EQ(table.GetName(1), "\xC3\x96"
                                "ffnen");
    EXPECT_EQ(table.GetText("\xC3\x96"
                            "ffnen"),
              "Schlie\xC3\x9F"
              "en \xE2\x82\xAC");
}

TEST_F(TxrFile, UntranslatedTextGivesTheMissingMark)
{
    // A text starting with a brace and a digit counts as not yet translated, for that language
    // alone.
    const std::string file = Write("#Later\n{1} noch offen\nstill open\n#Brace\n{x}\n{y}\n");
    const TTxtRsc german(0, file);
    EXPECT_EQ(german.GetText("Later"), "?(Later)");
    EXPECT_EQ(german.GetTextByIndex(1), "?(1)");
    EXPECT_EQ(german.GetText("Brace"), "{x}");   // a brace without a digit is a text
    EXPECT_EQ(TTxtRsc(1, file).GetText("Later"), "still open");
}

TEST_F(TxrFile, RemarksVersionAndFreeText)
{
    // Keywords ignore case, and a remark's lines are skipped until the next key. "#rem" must end
    // there or be followed by white space, so "#REMARK" is a key. That leaves three keys:
    // AfterRemark, REMARK and Trimmed.
    const TTxtRsc table = Load("text before any key is ignored\n"
                               "##version\n"
                               "  2.5  \n"
                               "#rem\n"
                               "remark line\n"
                               "#AfterRemark\n"
                               "Text\n"
                               "#REM\tremark after a tab\n"
                               "ignored\n"
                               "#REMARK\n"
                               "a key, not a remark\n"
                               "\t #Trimmed \t\n"
                               "\n"
                               "   Trimmed text  \n");
    EXPECT_EQ(table.GetVersion(), "2.5");
    EXPECT_EQ(table.GetText("AfterRemark"), "Text");
    EXPECT_EQ(table.GetText("REMARK"), "a key, not a remark");
    EXPECT_EQ(table.GetText("Trimmed"), "Trimmed text");
    EXPECT_EQ(table.GetCount(), 3);
}

TEST_F(TxrFile, VersionAtTheEndOfTheFile)
{
    // A version line with nothing after it gives "0.0", which tells it apart from a file without a
    // version line, where the result is empty.
    EXPECT_EQ(Load("##VERSION").GetVersion(), "0.0");
    EXPECT_EQ(Load("#K\nA\n").GetVersion(), "");
    // "##VERSIO" is too short to be a version line: it is the key "#VERSIO".
    EXPECT_EQ(Load("##VERSIO\nv\n").GetText("#VERSIO"), "v");
}

TEST_F(TxrFile, FirstOfTwoEqualKeysWinsRegardlessOfCase)
{
    // Both entries are stored and counted. The lookup by name stops at the first, so the second
    // can be reached by its index only.
    const TTxtRsc table = Load("#Save\nErste\n#SAVE\nZweite\n");
    EXPECT_EQ(table.GetText("save"), "Erste");
    EXPECT_EQ(table.GetCount(), 2);
    EXPECT_EQ(table.GetName(2), "SAVE");
    EXPECT_EQ(table.GetTextByIndex(2), "Zweite");
}

TEST_F(TxrFile, LanguageCountIsTheSmallestBlock)
{
    // The blocks hold 3, 2, 0 and 3 texts. The count is the smallest one above zero, as the empty
    // block "None" is not stored and does not lower it to 0.
    const TTxtRsc table = Load("#Three\na\nb\nc\n#Two\n\na\n\nb\n\n#None\n#Last\nx\ny\nz\n", 1);
    EXPECT_EQ(table.GetLanguageCount(), 2);
    EXPECT_EQ(table.GetText("Two"), "b");   // blank lines inside a block are skipped
    EXPECT_EQ(table.GetText("None"), "?(None)");
    EXPECT_EQ(table.GetCount(), 3);
}

TEST_F(TxrFile, LineEnds)
{
    for (const char* eol : {"\r\n", "\n", "\r"}) {
        const std::string e = eol;
        // The last line has no line end, so its text must be taken at the end of the file too.
        const TTxtRsc table = Load("#A" + e + "eins" + e + "one" + e + "#B" + e + "zwei" + e + "two", 1);
        EXPECT_EQ(table.GetText("A"), "one");
        EXPECT_EQ(table.GetText("B"), "two");
    }
}

TEST_F(TxrFile, MalformedInputLoadsWhatItCan)
{
    EXPECT_EQ(Load("").GetCount(), 0);
    EXPECT_EQ(Load("no key at all\nat all\n").GetLanguageCount(), 0);
    // A lone "#" is a key with an empty name; binary junk becomes text.
    const TTxtRsc table = Load("#\nempty key\n#Bin\n\x01\x02\xFF\n#Open\n");
    EXPECT_EQ(table.GetText(""), "empty key");
    // Control characters pass unchanged, and byte 0xFF becomes the two UTF-8 bytes of its code
    // page letter.
    EXPECT_EQ(table.GetText("Bin"), "\x01\x02\xC3\xBF");
    EXPECT_EQ(table.GetText("Open"), "?(Open)");
}

TEST_F(TxrFile, MissingFileLeavesTheTableEmpty)
{
    // A missing file raises no error: lookups give the mark, just as in a table that never had a
    // file name.
    const TTxtRsc missing(0, dir.File("none.txr"));
    EXPECT_EQ(missing.GetCount(), 0);
    EXPECT_EQ(missing.GetText("Hello"), "?(Hello)");
    const TTxtRsc unnamed;
    EXPECT_EQ(unnamed.GetText("Hello"), "?(Hello)");
}

TEST_F(TxrFile, IndexOutOfRange)
{
    const TTxtRsc table = Load("#A\nx\n");
    // Indices start at 1, so 0 is already outside; the mark then carries the index instead of a
    // key.
    EXPECT_EQ(table.GetName(0), "?(0)");
    EXPECT_EQ(table.GetName(2), "?(2)");
    EXPECT_EQ(table.GetTextByIndex(-1), "?(-1)");
    EXPECT_EQ(table.GetName(1), "A");
    EXPECT_EQ(table.GetTextByIndex(1), "x");
}

TEST_F(TxrFile, ReloadsOnlyOnChange)
{
    const std::string file = Write("#K\nalt\nold\n");
    TTxtRsc table;
    table.SetFileName(file);
    EXPECT_EQ(table.GetText("K"), "alt");
    Write("#K\nneu\nnew\n");
    table.SetFileName(file);   // the same name: no reload
    table.SetLanguage(0);      // the same language: no reload
    EXPECT_EQ(table.GetText("K"), "alt");
    // A new language reads the file again, which is when the text changed on disk above is first
    // seen.
    table.SetLanguage(1);
    EXPECT_EQ(table.GetText("K"), "new");
    // Clear drops the texts but not the file name, so the SetLanguage call below can load again.
    table.Clear();
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_EQ(table.GetLanguageCount(), 0);
    table.SetLanguage(1);   // nothing loaded: the same language loads again
    EXPECT_EQ(table.GetText("K"), "new");
}

// A window's own texts, held in the program as UTF-8, load without a file.
TEST_F(TxrFile, BlockInMemoryIsReadAsUtf8AndStaysAcrossLanguages)
{
    // The blank lines around and between the keys are skipped, and escapes work as in a file: \065
    // gives "A". The language set beforehand applies to the block.
    const std::string block = "\n\n#CopyRight\nL\xC3\xB6schen \\065\n\xF0\x9F\x8E\xB5 note\n\n#Hello\nHallo\nHello\n";
    TTxtRsc table;
    table.SetLanguage(0);
    table.LoadFromText(block);
    EXPECT_EQ(table.FileName(), "");
    EXPECT_EQ(table.GetText("copyright"), "L\xC3\xB6schen A");
    EXPECT_EQ(table.GetLanguageCount(), 2);
    table.SetLanguage(1);   // reloads from the block, not from a file
    EXPECT_EQ(table.GetText("COPYRIGHT"), "\xF0\x9F\x8E\xB5 note");
    table.SetFileName(Write("#Hello\nHallo\nFile\n"));   // a file takes over from the block
    EXPECT_EQ(table.GetText("Hello"), "File");
    EXPECT_EQ(table.GetText("CopyRight"), "?(CopyRight)");
    table.SetLanguage(0);
    EXPECT_EQ(table.GetText("Hello"), "Hallo");
}

TEST(TranslateText, KeysBeginWithAHash)
{
    TTempDir dir;
    WriteFileBytes(dir.File("t.txr"), "#Open\n&\xD6"
                                      "ffnen\n#Quest\n?Frage\n");
    const TTxtRsc table(0, dir.File("t.txr"));
    // The "&" is ignored when looking up the key, wherever it stands. The one in the result comes
    // from the translated text, so it leads even for "#Op&en".
    EXPECT_EQ(TranslateText(table, "#&Open"), "&\xC3\x96"
                                              "ffnen");
    EXPECT_EQ(TranslateText(table, "#Op&en"), "&\xC3\x96"
                                              "ffnen");
    EXPECT_EQ(TranslateText(table, "Open"), "Open");
    // An unknown key comes back unchanged with its hash, not as the mark.
    EXPECT_EQ(TranslateText(table, "#Nokey"), "#Nokey");
    EXPECT_EQ(TranslateText(table, "#Quest"), "#Quest");   // a text beginning with "?" is no answer
    EXPECT_EQ(TranslateText(table, ""), "");
}
}   // namespace
