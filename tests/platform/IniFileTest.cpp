/*
 * Checks how the INI reader parses, converts and lists entries, and how values are coded for the
 * file. The reader tests write exact bytes into a temporary folder, open a reader on that one path
 * and look keys up with a default that shows when nothing was found. Because a reader follows
 * later changes of its file, one object can be questioned again after the file is replaced,
 * rewritten or removed. The coding and name tests need no file: they check that encoding and
 * decoding undo each other and which names the syntax can hold.
 */
#include "platform/IniFile.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using TStrings = std::vector<std::string>;

class IniFileTest : public testing::Test {
protected:
    // A reader on a file holding exactly these bytes.
    TIniFile FileWith(const std::string& aBytes)
    {
        // Each call overwrites the same path, so a reader from an earlier call would see the new
        // bytes too.
        WriteFileBytes(fileName, aBytes);
        return TIniFile(fileName);
    }

    // Must stay above fileName, whose initialiser uses it: members are initialised in the order of
    // their declaration.
    TTempDir dir;
    std::string fileName = dir.File("test.ini");
};

}   // namespace

TEST_F(IniFileTest, ReaderRules)
{
    // No row expects this text as a stored value, so getting it back means the key was not found.
    // That keeps an empty value apart from a missing one.
    const char* missing = "<default>";
    struct TCase {
        const char* name;
        std::string text;
        const char* section;
        const char* ident;
        std::string expected;
    };
    const TCase cases[] = {
        {"plain", "[S]\nA=1\n", "S", "A", "1"},
        {"names ignore letter case", "[Sec]\nKey=v\n", "sEC", "kEY", "v"},
        {"non-ASCII names ignore letter case", "[\xc3\x96l]\n\xc3\x84x=1\n", "\xc3\xb6L", "\xc3\xa4X", "1"},
        {"first duplicate key wins", "[S]\nA=1\na=2\n", "S", "A", "1"},
        {"first duplicate section wins", "[S]\nA=1\n[T]\nB=2\n[s]\nA=3\nC=4\n", "S", "A", "1"},
        {"keys of a repeated section are not seen", "[S]\nA=1\n[T]\nB=2\n[s]\nA=3\nC=4\n", "S", "C", missing},
        {"CR LF line ends", "[S]\r\nA=x y\r\nB=2\r\n", "S", "A", "x y"},
        {"no line end at the end", "[S]\nA=v", "S", "A", "v"},
        {"comment line", "[S]\n;A=1\n", "S", ";A", missing},
        {"indented comment line", "[S]\n  ; B=2\nC=3\n", "S", "C", "3"},
        {"byte order mark skipped", "\xEF\xBB\xBF[S]\nA=1\n", "S", "A", "1"},
        {"blanks around names and values", "  [ S ]  \n \t A  =  v w \t\n", "S", "A", "v w"},
        {"lookup names trimmed", "[S]\nA=1\n", " S ", " A ", "1"},
        {"keys before the first section ignored", "A=1\n[S]\n", "S", "A", missing},
        {"line without = ignored", "[S]\nA\nB=2\n", "S", "A", missing},
        {"broken section line ignored", "[S]\n[T\nA=1\n", "S", "A", "1"},
        {"empty value is a value", "[S]\nA=\n", "S", "A", ""},
        {"value keeps later =", "[S]\nA=b=c\n", "S", "A", "b=c"},
        {"quoted value unescaped", "[S]\nA=\"a\\nb\\\\c\\q\\\"\"\n", "S", "A", "a\nb\\c\\q\""},
        {"quoted value keeps its blanks", "[S]\nA=\" x \"\n", "S", "A", " x "},
        {"single quote char is plain", "[S]\nA=\"\n", "S", "A", "\""},
        {"empty section name", "[]\nA=1\n", "", "A", "1"},
    };
    // The checks are EXPECT, so one failing row does not hide the rows after it; the row's name
    // tells them apart.
    for (const auto& c : cases) {
        const TIniFile ini = FileWith(c.text);
        EXPECT_EQ(ini.ReadString(c.section, c.ident, missing), c.expected) << c.name;
    }
}

TEST_F(IniFileTest, MissingFileGivesDefaults)
{
    // Opening a reader on a path without a file is no error; lookups then answer with the caller's
    // default and lists are empty.
    const TIniFile ini(dir.File("absent.ini"));
    EXPECT_EQ(ini.ReadString("S", "A", "d"), "d");
    EXPECT_EQ(ini.ReadInteger("S", "A", 5), 5);
    EXPECT_TRUE(ini.ReadSections().empty());
    EXPECT_FALSE(ini.SectionExists("S"));
    // A folder in place of the file reads as empty as well.
    const TIniFile folder(dir.Path().string());
    EXPECT_EQ(folder.ReadString("S", "A", "d"), "d");
}

TEST_F(IniFileTest, Numbers)
{
    // Hexadecimal digits may fill the whole 32-bit pattern, so 0xFFFFFFFF reads as -1, while a
    // decimal number must lie within the signed range: 2147483648 already gives the default. The
    // default 7 is not the expected result of a valid row.
    struct TCase {
        std::string text;
        int expected;
    };
    // clang-format off
    const TCase cases[] = {
        {"12", 12}, {"-5", -5}, {"+3", 3}, {"0x1F", 31}, {"0X1f", 31}, {"$FF", 255},
        {"0xFFFFFFFF", -1}, {"-$10", -16}, {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
        {" 42 ", 42},
        // No 32-bit integer: the default.
        {"2147483648", 7}, {"-2147483649", 7}, {"0x100000000", 7}, {"12a", 7}, {"", 7}, {"0x", 7},
        {"$", 7}, {"abc", 7}, {"1.5", 7}, {"0x-5", 7}, {"--5", 7}, {"\"5\"x", 7},
    };
    // clang-format on
    for (const auto& c : cases) {
        const TIniFile ini = FileWith("[S]\nA=" + c.text + "\n");
        EXPECT_EQ(ini.ReadInteger("S", "A", 7), c.expected) << c.text;
    }

    // A number other than zero reads as true, also in hexadecimal. A word such as yes is no number
    // and gives the default, hence the check with both defaults.
    const TIniFile ini = FileWith("[S]\nTwo=2\nZero=0\nWord=yes\nReal=1.5\nHex=0x10\n");
    EXPECT_TRUE(ini.ReadBool("S", "Two", false));
    EXPECT_FALSE(ini.ReadBool("S", "Zero", true));
    EXPECT_TRUE(ini.ReadBool("S", "Word", true));
    EXPECT_FALSE(ini.ReadBool("S", "Word", false));
    EXPECT_TRUE(ini.ReadBool("S", "Hex", false));
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "Real", 0), 1.5);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "Word", 2.5), 2.5);
}

TEST_F(IniFileTest, ListsInFileOrder)
{
    // Section Zeta comes twice in different letter case and key b twice within it. The lists keep
    // the first spelling and the first b, so b=3 and the later c=4 do not show up.
    const TIniFile ini = FileWith("[Zeta]\nb=2\nA=1\nb=3\n[Empty]\n[alpha]\nx= y \n[zeta]\nc=4\n");
    EXPECT_EQ(ini.ReadSections(), (TStrings{"Zeta", "Empty", "alpha"}));
    EXPECT_EQ(ini.ReadSection("ZETA"), (TStrings{"b", "A"}));
    EXPECT_EQ(ini.ReadSectionValues("zeta"), (TStrings{"b=2", "A=1"}));
    EXPECT_TRUE(ini.ReadSection("Empty").empty());
    EXPECT_TRUE(ini.SectionExists("ALPHA"));
    // Stricter than the list of sections: a header without keys is listed, yet does not count as
    // existing.
    EXPECT_FALSE(ini.SectionExists("Empty"));
    EXPECT_TRUE(ini.ValueExists("zeta", "a"));
    EXPECT_FALSE(ini.ValueExists("zeta", "c"));
}

TEST_F(IniFileTest, SeesEveryChangeOfTheFile)
{
    // One reader serves the whole test, so the answers below depend on it noticing the change and
    // not on being opened anew.
    const TIniFile ini = FileWith("[S]\nA=1\n");
    EXPECT_EQ(ini.ReadString("S", "A", ""), "1");

    // Replaced by another file of the same size and time stamp: a new file all the same.
    const std::string other = dir.File("other.ini");
    WriteFileBytes(other, "[S]\nA=2\n");
    // Both texts have the same length, so with the stamp copied a check of size and modification
    // time alone would go on answering 1.
    fs::last_write_time(other, fs::last_write_time(fileName));
    fs::rename(other, fileName);
    EXPECT_EQ(ini.ReadString("S", "A", ""), "2");

    // Rewritten in place with another size.
    WriteFileBytes(fileName, "[S]\nA=333\n");
    EXPECT_EQ(ini.ReadString("S", "A", ""), "333");

    // What was read before must be dropped once the file is gone, and a file created later under
    // the same path must be picked up again.
    fs::remove(fileName);
    EXPECT_EQ(ini.ReadString("S", "A", "gone"), "gone");
    WriteFileBytes(fileName, "[S]\nA=4\n");
    EXPECT_EQ(ini.ReadString("S", "A", ""), "4");
}

TEST(IniValueCoding, RoundTripsEveryValue)
{
    // Mostly values that plain text would lose: blanks at the ends are trimmed, line breaks would
    // split the entry, and a pair of outer quotes would be stripped. The value with a null byte is
    // built with its length, as a C string would end there.
    const std::string values[] = {
        "",
        "plain",
        "C:\\dir\\n.wav",
        "a\"b",
        "\"",
        "\"open",
        "close\"",
        "ends\\",
        " lead",
        "trail ",
        "\ttab",
        "/music/a\nb.wav",
        "a\r\nb",
        std::string("a\0b", 3),
        "\"quoted\"",
        "\"\"",
        "\"\\n\"",
    };
    for (const std::string& value : values) {
        const std::string text = EncodeIniValue(value);
        // The length 3 makes the null byte part of the searched set.
        EXPECT_EQ(text.find_first_of(std::string("\r\n\0", 3)), std::string::npos) << value;
        EXPECT_EQ(DecodeIniValue(text), value) << text;
    }
    // Values that read back as they stand are written as they stand.
    for (const char* plain : {"plain", "C:\\dir\\n.wav", "a\"b", "\"open", "a = b"})
        EXPECT_EQ(EncodeIniValue(plain), plain);
    // The line feed forces quotes, and within quotes backslashes and quotes need escapes too.
    // Without that need, a path with backslashes stays as it is, as checked above.
    EXPECT_EQ(EncodeIniValue("/a\nb\\c \"d\""), "\"/a\\nb\\\\c \\\"d\\\"\"");
}

TEST(IniNames, WhatTheFileCanHold)
{
    // An opening bracket inside the name does no harm, as a section name ends at the closing one.
    for (const char* section : {"Window", "a[b", "Profile.My one", ""})
        EXPECT_TRUE(IniSectionNameFits(section)) << section;
    for (const std::string& section : TStrings{"a]b", "a\nb", "a\rb", std::string("a\0b", 3)})
        EXPECT_FALSE(IniSectionNameFits(section)) << section;
    // Brackets and semicolons are harmless inside a key; only at its start would they make the
    // line read as a section or a comment.
    for (const char* ident : {"Key", "a]b", "a[b", "a;b"})
        EXPECT_TRUE(IniIdentFits(ident)) << ident;
    for (const std::string& ident : TStrings{"a=b", "[a]b", ";a", "a\nb", std::string("a\0b", 3)})
        EXPECT_FALSE(IniIdentFits(ident)) << ident;
}
