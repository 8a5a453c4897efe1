/*
 * Checks the Huffman books of the Zod format from three sides: their general properties, the exact
 * codes they hold, and how a book is built or refused. AllBooks and SharedBooks list the same 22
 * books in the same order, one as texts with expected figures, the other as the shared objects, so
 * that they can be compared by index. Codes go through a TZodBitStream and are compared as strings
 * of 0 and 1 made by CodeText. The canonical books are rebuilt from code lengths alone, while the
 * remaining ones are checked against codes written out here.
 */
#include "audiofiles/zod/ZodHuffman.h"
#include "audiofiles/zod/ZodHuffmanCodec.h"
#include "audiofiles/zod/ZodHuffmanTable00.h"
#include "audiofiles/zod/ZodHuffmanTable01.h"
#include "audiofiles/zod/ZodHuffmanTable02.h"
#include "audiofiles/zod/ZodHuffmanTable03.h"

#include "ZodTestStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

// What a book built from Text must show. Min and Max bound the values that have a code, and
// Longest is the length of its longest code in bits.
struct BookCase {
    std::string Name;
    std::string_view Text;
    int Min, Max;
    int Longest;
    double Kraft;   // sum of 2^-length over the codes: 1 for a complete prefix code
};

// GoogleTest finds this overload by the argument's type and uses it wherever it prints the
// parameter. Without it the struct would be shown as raw bytes.
void PrintTo(const BookCase& c, std::ostream* os) { *os << c.Name; }

// The longest code of each value book, [family][resolution - 2], from the code lengths the
// format lists.
constexpr int LongestCodes[4][5] = {{3, 4, 5, 6, 7}, {3, 4, 5, 6, 7}, {4, 5, 7, 11, 12}, {4, 7, 12, 11, 15}};

// The built-in texts, in the order of the books: resolution, sign, then family by family.
std::vector<BookCase> AllBooks()
{
    // Pointers to the tables, indexed by family; within a table the text of resolution r is at r -
    // 2, because value books start at resolution 2.
    const std::array<const std::array<std::string_view, 5>*, 4> families{&ZodHuffmanTable00, &ZodHuffmanTable01,
                                                                         &ZodHuffmanTable02, &ZodHuffmanTable03};
    std::vector<BookCase> all{{"Resolution", ZodResolutionCodesText, 0, 6, 5, 1.0},
                              {"Sign", ZodSignCodesText, -1, 1, 2, 1.0}};
    for (int f = 0; f < ZodFamilies; ++f)
        for (int r = ZodLowestValueResolution; r <= ZodHighestValueResolution; ++r) {
            // The largest magnitude of the resolution: 2 gives -2 to 2, five values, and 6 gives
            // -32 to 32, 65 values.
            const int m = 1 << (r - 1);
            // Two books leave one 4-bit prefix unused.
            const bool gap = (f == 1 && r == 5) || (f == 2 && r == 4);
            // An unused four-bit prefix takes 2^-4 out of the sum, which leaves 15/16.
            all.push_back({"Family" + std::to_string(f) + "Resolution" + std::to_string(r),
                           (*families[size_t(f)])[size_t(r - 2)], -m, m, LongestCodes[f][r - 2],
                           gap ? 15.0 / 16.0 : 1.0});
        }
    return all;
}

// The shared books in the same order.
std::vector<const TZodHuffman*> SharedBooks()
{
    // The order has to stay that of AllBooks, since the comparison further down pairs the two
    // lists by index and a shift would compare unrelated books.
    std::vector<const TZodHuffman*> all{&ZodResolutionCodes(), &ZodSignCodes()};
    for (int f = 0; f < ZodFamilies; ++f)
        for (int r = ZodLowestValueResolution; r <= ZodHighestValueResolution; ++r)
            all.push_back(&ZodValueCodes(f, r));
    return all;
}

// Spells a code in the order its bits enter the stream. Bit 0 of Bits is the first one, so "110"
// is held as the number 3 with Length 3. A value without a code has length 0 and gives an empty
// string.
std::string CodeText(const TZodHuffman::TCode& aCode)
{
    std::string s;
    for (int b = 0; b < aCode.Length; ++b)
        s += (aCode.Bits >> b) & 1 ? '1' : '0';
    return s;
}

class ZodBook : public testing::TestWithParam<BookCase> {
protected:
    // Built anew from the text for each test, so these tests do not depend on the shared books.
    const TZodHuffman book{GetParam().Text};
};

TEST_P(ZodBook, PassesItsChecksWithTheKraftSumOfTheFormat)
{
    const BookCase& c = GetParam();
    // The message is evaluated just when the assertion fails, so the optional is not dereferenced
    // while it is empty.
    ASSERT_FALSE(book.Defect().has_value()) << book.Defect()->Caption << "\n" << book.Defect()->Text;
    EXPECT_TRUE(book.SelfCheck());
    EXPECT_EQ(book.MinValue(), c.Min);
    EXPECT_EQ(book.MaxValue(), c.Max);
    double kraft = 0;
    int longest = 0;
    // Runs over the whole range a book may hold, not just Min to Max, so that a stray code outside
    // the book's own values is noticed too.
    for (int v = TZodHuffman::LowestValue; v <= TZodHuffman::HighestValue; ++v) {
        const int length = book.Code(v).Length;
        EXPECT_EQ(length > 0, v >= c.Min && v <= c.Max) << "value " << v;
        if (length > 0)
            kraft += std::ldexp(1.0, -length);
        longest = std::max(longest, length);
    }
    // The terms are powers of two and add up exactly. The sign book, with lengths 1, 2 and 2,
    // gives 1/2 + 1/4 + 1/4 = 1.
    EXPECT_DOUBLE_EQ(kraft, c.Kraft);
    EXPECT_EQ(longest, c.Longest);
}

// Every value in a seeded random order, each behind a filler field that moves it to another bit
// offset, reads back from the stream with the position where the writer left it.
TEST_P(ZodBook, EveryValueRoundTripsThroughTheBitStream)
{
    std::mt19937 rng(11);
    std::vector<int> values;
    for (int round = 0; round < 8; ++round)
        for (int v = book.MinValue(); v <= book.MaxValue(); ++v)
            values.push_back(v);
    std::shuffle(values.begin(), values.end(), rng);
    std::vector<uint32_t> fillers(values.size());
    for (uint32_t& f : fillers)
        f = rng();

    // Seven bytes per value are ample: a filler has at most 12 bits and the longest code 15,
    // together 27 of the 56.
    std::vector<uint8_t> buffer(values.size() * 7);
    TZodBitStream s = ZodStreamOn(buffer);
    std::vector<size_t> ends;
    for (size_t i = 0; i < values.size(); ++i) {
        // The filler's value also sets its width, 0 to 12 bits, so the read loop can work out both
        // from the same number.
        s.WriteBits(fillers[i], int(fillers[i] % 13));
        book.WriteCode(s, values[i]);
        ends.push_back(s.Position());
    }
    ASSERT_FALSE(s.Overrun());
    s.Reset();
    for (size_t i = 0; i < values.size(); ++i) {
        const int count = int(fillers[i] % 13);
        ASSERT_EQ(s.ReadBits(count), fillers[i] & ((1u << count) - 1u));
        ASSERT_EQ(book.ReadCode(s), values[i]);
        // The reader must stop exactly where the writer did. One bit too many or too few would
        // shift the fields that follow.
        ASSERT_EQ(s.Position(), ends[i]);
    }
}

// Random bytes, as a corrupt frame brings them: decoding ends with a corrupt code or at the end
// of the bytes, every value it gives is one of the book's, and a complete book never meets a
// missing code.
TEST_P(ZodBook, RandomBytesDecodeToValuesOrEndAsCorrupt)
{
    const BookCase& c = GetParam();
    std::mt19937 rng(23);
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<uint8_t> bytes(1 + rng() % 64);
        for (uint8_t& b : bytes)
            b = uint8_t(rng());
        TZodBitStream s = ZodStreamOn(bytes);
        size_t steps = 0;
        for (;;) {
            const std::optional<int> v = book.ReadCode(s);
            if (!v) {
                // In a complete book each bit sequence leads to a code, so decoding can fail there
                // just by running out of bytes. Books with a sum below 1 may also fail in the
                // middle.
                EXPECT_TRUE(s.Overrun() || c.Kraft < 1.0) << "a complete book has no missing codes";
                break;
            }
            ASSERT_GE(*v, c.Min);
            ASSERT_LE(*v, c.Max);
            // The stream gives zeros behind its end, so a book in which zeros form a code could
            // decode for ever if ReadCode ignored the overrun. This bound turns such a hang into a
            // failure.
            ASSERT_LE(++steps, bytes.size() * 8) << "every code takes at least one bit";
        }
    }
}

// The names become part of the test names, which GoogleTest requires to be unique and free of
// blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(All22, ZodBook, testing::ValuesIn(AllBooks()),
                         [](const auto& info) { return info.param.Name; });

TEST(ZodCodebooks, AreBuiltOnceAndSharedFromTheTexts)
{
    ASSERT_NO_THROW(BuildZodCodebooks());
    // Both calls must return the same object, not two equal ones.
    EXPECT_EQ(&BuildZodCodebooks(), &BuildZodCodebooks());
    const std::vector<BookCase> texts = AllBooks();
    const std::vector<const TZodHuffman*> shared = SharedBooks();
    // Both sizes are asserted before the loop because it indexes the two lists together. 22 is the
    // resolution book, the sign book and 4 families of 5 resolutions.
    ASSERT_EQ(texts.size(), 22u);
    ASSERT_EQ(shared.size(), 22u);
    for (size_t i = 0; i < texts.size(); ++i) {
        const TZodHuffman fromText(texts[i].Text);
        for (int v = TZodHuffman::LowestValue; v <= TZodHuffman::HighestValue; ++v) {
            EXPECT_EQ(shared[i]->Code(v).Bits, fromText.Code(v).Bits) << texts[i].Name << " value " << v;
            EXPECT_EQ(shared[i]->Code(v).Length, fromText.Code(v).Length) << texts[i].Name << " value " << v;
        }
    }
}

// The canonical books, rebuilt from the code lengths the format lists: values in the order
// 0, +1, -1, ..., +m, -m; the first code all zeros, each next one the previous plus one, shifted
// left by the growth in length.
struct CanonicalCase {
    int Family, Resolution;
    // The counts must add up to the number of values: family 0 at resolution 2 has 3 codes of 2
    // bits and 2 of 3 bits for its five values.
    std::vector<std::pair<int, int>> Lengths;   // n codes of L bits
};

std::string CanonicalName(const CanonicalCase& c)
{
    return "Family" + std::to_string(c.Family) + "Resolution" + std::to_string(c.Resolution);
}

class ZodCanonicalBook : public testing::TestWithParam<CanonicalCase> {};

TEST_P(ZodCanonicalBook, HasTheCanonicalCodesOfItsLengths)
{
    const CanonicalCase& c = GetParam();
    const TZodHuffman& book = ZodValueCodes(c.Family, c.Resolution);
    // Small magnitudes come first and so get the shorter codes. Resolution 2 gives 0, 1, -1, 2,
    // -2.
    std::vector<int> order{0};
    for (int k = 1; k <= 1 << (c.Resolution - 1); ++k)
        order.insert(order.end(), {k, -k});
    uint64_t code = 0;
    int length = 0;
    size_t i = 0;
    for (const auto& [count, bits] : c.Lengths)
        for (int n = 0; n < count; ++n, ++i) {
            // Lengths 2, 2, 2, 3, 3 give 00, 01, 10, then (2 + 1) << 1 = 6, which is 110, and last
            // 111. The lengths must not decrease, or the shift count would be negative.
            if (i > 0)
                code = (code + 1) << (bits - length);
            length = bits;
            std::string expected;
            // Here the first bit of the code is the highest of the number, the reverse of how the
            // book holds it, so this loop runs down where CodeText runs up.
            for (int b = bits - 1; b >= 0; --b)
                expected += (code >> b) & 1 ? '1' : '0';
            // Stops before order is read past its end if the lengths list more codes than there
            // are values; the check after the loops catches too few.
            ASSERT_LT(i, order.size());
            EXPECT_EQ(CodeText(book.Code(order[i])), expected) << "value " << order[i];
        }
    EXPECT_EQ(i, order.size());
}

// These 17 and the three value books in the next test make up the 20. Those three are missing here
// because their codes do not follow the canonical order.
INSTANTIATE_TEST_SUITE_P(
    Lengths, ZodCanonicalBook,
    testing::Values(CanonicalCase{0, 2, {{3, 2}, {2, 3}}}, CanonicalCase{0, 3, {{7, 3}, {2, 4}}},
                    CanonicalCase{0, 4, {{15, 4}, {2, 5}}}, CanonicalCase{0, 5, {{31, 5}, {2, 6}}},
                    CanonicalCase{0, 6, {{63, 6}, {2, 7}}}, CanonicalCase{1, 2, {{1, 1}, {4, 3}}},
                    CanonicalCase{1, 3, {{1, 2}, {4, 3}, {4, 4}}}, CanonicalCase{1, 4, {{3, 3}, {6, 4}, {8, 5}}},
                    CanonicalCase{1, 6, {{7, 5}, {42, 6}, {16, 7}}},
                    CanonicalCase{2, 2, {{1, 1}, {1, 2}, {1, 3}, {2, 4}}},
                    CanonicalCase{2, 3, {{3, 2}, {2, 4}, {4, 5}}},
                    CanonicalCase{2, 5, {{5, 3}, {10, 5}, {6, 7}, {6, 9}, {2, 10}, {4, 11}}},
                    CanonicalCase{2, 6, {{9, 4}, {24, 6}, {12, 8}, {14, 10}, {2, 11}, {4, 12}}},
                    CanonicalCase{3, 3, {{3, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {2, 7}}},
                    CanonicalCase{
                        3, 4, {{7, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}, {1, 8}, {1, 9}, {1, 10}, {1, 11}, {2, 12}}},
                    CanonicalCase{3, 5, {{15, 4}, {2, 6}, {6, 8}, {6, 10}, {4, 11}}},
                    CanonicalCase{3, 6, {{31, 5}, {6, 8}, {14, 11}, {6, 13}, {8, 15}}}),
    [](const auto& info) { return CanonicalName(info.param); });

// The books whose codes the format writes out, with the codes that show their shape.
struct WrittenCase {
    const char* Name;
    // Refers to a shared book and does not own it.
    const TZodHuffman* Book;
    std::vector<std::pair<int, const char*>> Codes;
};

TEST(ZodWrittenBooks, HaveTheCodesOfTheFormat)
{
    const std::vector<WrittenCase> cases{
        {"Resolution",
         &ZodResolutionCodes(),
         {{1, "0"}, {2, "10"}, {3, "110"}, {4, "11100"}, {5, "11101"}, {6, "11110"}, {0, "11111"}}},
        {"Sign", &ZodSignCodes(), {{0, "0"}, {1, "10"}, {-1, "11"}}},
        {"Family3Resolution2", &ZodValueCodes(3, 2), {{0, "0"}, {-1, "10"}, {1, "110"}, {2, "1110"}, {-2, "1111"}}},
        {"Family1Resolution5",
         &ZodValueCodes(1, 5),
         {{-2, "00111"}, {3, "01000"}, {5, "01110"}, {10, "11000"}, {11, "110100"}, {-16, "111111"}}},
        {"Family2Resolution4",
         &ZodValueCodes(2, 4),
         {{0, "00"}, {-1, "011"}, {4, "11000"}, {6, "111100"}, {-6, "111101"}, {7, "1111100"}, {-8, "1111111"}}},
    };
    // The codes show why the rule above cannot rebuild these books: in family 3 at resolution 2,
    // -1 has the shorter code "10" and 1 has "110", and among the resolutions 0 has one of the
    // longest codes.
    for (const WrittenCase& c : cases)
        for (const auto& [value, code] : c.Codes)
            EXPECT_EQ(CodeText(c.Book->Code(value)), code) << c.Name << " value " << value;
}

// The two incomplete books end a code that starts with their unused prefix as corrupt, within
// the prefix's bits, and no resolution code is longer than the one of 0.
TEST(ZodWrittenBooks, UnusedPrefixesAreCorrupt)
{
    // The prefixes are written as numbers, so their lowest bit is read first: 0b0111 is the
    // sequence 1110, while 0b0110 reads the same both ways.
    for (const auto& [book, prefix] :
         {std::pair{&ZodValueCodes(1, 5), 0b0110u}, std::pair{&ZodValueCodes(2, 4), 0b0111u}}) {
        for (uint32_t tail = 0; tail < 16; ++tail) {
            // The tail tries all 16 fillings of the first byte's upper half. The second byte keeps
            // the end of the buffer far enough away that a failure can come from the missing code
            // alone.
            std::vector<uint8_t> bytes{uint8_t(prefix | tail << 4), 0xFF};
            TZodBitStream s = ZodStreamOn(bytes);
            EXPECT_EQ(book->ReadCode(s), std::nullopt);
            EXPECT_LE(s.Position(), 4u);
            EXPECT_FALSE(s.Overrun());
        }
    }
    const TZodHuffman& resolution = ZodResolutionCodes();
    for (int r = 1; r <= 6; ++r)
        EXPECT_LE(resolution.Code(r).Length, resolution.Code(0).Length);
}

struct AddCase {
    const char* Name;
    int Value;
    const char* Code;
    TZodHuffman::TAddResult Expected;
};

class ZodAddCode : public testing::TestWithParam<AddCase> {};

// Added to a book holding -1 = "10", 1 = "110" and 2 = "0".
TEST_P(ZodAddCode, RefusesWhatCannotBeReadBackAndChangesNothing)
{
    const AddCase& c = GetParam();
    // Value 0 and the code "111" are left free, so a case can break one rule at a time.
    TZodHuffman book;
    ASSERT_EQ(book.AddCode(-1, "10"), TZodHuffman::TAddResult::Added);
    ASSERT_EQ(book.AddCode(1, "110"), TZodHuffman::TAddResult::Added);
    ASSERT_EQ(book.AddCode(2, "0"), TZodHuffman::TAddResult::Added);
    EXPECT_EQ(book.AddCode(c.Value, c.Code), c.Expected);
    // The checks below hold for refusals only: with 32 ones accepted as a code, the read at the
    // end would find a value.
    if (c.Expected == TZodHuffman::TAddResult::Added)
        return;
    EXPECT_EQ(book.MinValue(), -1);
    EXPECT_EQ(book.MaxValue(), 2);
    EXPECT_EQ(CodeText(book.Code(-1)), "10");
    EXPECT_EQ(CodeText(book.Code(1)), "110");
    EXPECT_EQ(CodeText(book.Code(2)), "0");
    // The refused code's bits still lead nowhere: "111" has no leaf.
    std::vector<uint8_t> ones{0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    TZodBitStream s = ZodStreamOn(ones);
    EXPECT_EQ(book.ReadCode(s), std::nullopt);
}

// The limits are tried on both sides: 32 bits fit and 33 do not, and 33 and -33 lie just outside
// the values -32 to 32. An empty code counts as not binary.
INSTANTIATE_TEST_SUITE_P(
    Table, ZodAddCode,
    testing::Values(AddCase{"Fits", 0, "1110", TZodHuffman::TAddResult::Added},
                    AddCase{"LongestAllowed", 0, "11111111111111111111111111111111", TZodHuffman::TAddResult::Added},
                    AddCase{"TooLong", 0, "111111111111111111111111111111111", TZodHuffman::TAddResult::TooLong},
                    AddCase{"DuplicateValue", 1, "111", TZodHuffman::TAddResult::DuplicateValue},
                    AddCase{"DuplicateCode", 0, "110", TZodHuffman::TAddResult::DuplicateCode},
                    AddCase{"ExistingCodeIsItsPrefix", 0, "1011", TZodHuffman::TAddResult::PrefixClash},
                    AddCase{"ItIsAPrefixOfAnExistingCode", 0, "11", TZodHuffman::TAddResult::PrefixClash},
                    AddCase{"Empty", 0, "", TZodHuffman::TAddResult::NotBinary},
                    AddCase{"NotBinary", 0, "1121", TZodHuffman::TAddResult::NotBinary},
                    AddCase{"AboveTheRange", 33, "111", TZodHuffman::TAddResult::ValueOutOfRange},
                    AddCase{"BelowTheRange", -33, "111", TZodHuffman::TAddResult::ValueOutOfRange}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ZodHuffman, AThirtyTwoBitCodeRoundTrips)
{
    TZodHuffman book;
    // It starts with 0 so that "1" can stand beside it without a prefix clash. The three bits
    // written first make it straddle five bytes, and with the last code 36 of the 48 bits are
    // used.
    const std::string longest = "01101001100101101001011001101001";
    ASSERT_EQ(book.AddCode(-32, longest), TZodHuffman::TAddResult::Added);
    ASSERT_EQ(book.AddCode(32, "1"), TZodHuffman::TAddResult::Added);
    EXPECT_EQ(CodeText(book.Code(-32)), longest);
    std::vector<uint8_t> buffer(6);
    TZodBitStream s = ZodStreamOn(buffer);
    s.WriteBits(1, 3);
    book.WriteCode(s, -32);
    book.WriteCode(s, 32);
    s.Reset();
    s.ReadBits(3);
    EXPECT_EQ(book.ReadCode(s), -32);
    EXPECT_EQ(book.ReadCode(s), 32);
    // 0 lies between the book's smallest and largest value, yet has no code: the range alone does
    // not tell whether a value can be written.
    EXPECT_THROW(book.WriteCode(s, 0), std::invalid_argument) << "a value without a code";
}

struct TextCase {
    const char* Name;
    const char* Text;
    const char* Caption;   // empty: the book is sound
    const char* Tail;      // the end of the defect's text
};

class ZodBookText : public testing::TestWithParam<TextCase> {};

TEST_P(ZodBookText, BuildsOrNamesTheDefect)
{
    const TextCase& c = GetParam();
    const TZodHuffman book(c.Text);
    // An empty caption marks a sound text, and the sound rows share one set of expected codes.
    if (std::string(c.Caption).empty()) {
        EXPECT_FALSE(book.Defect().has_value()) << book.Defect()->Caption;
        EXPECT_EQ(book.MinValue(), -1);
        EXPECT_EQ(book.MaxValue(), 1);
        EXPECT_EQ(CodeText(book.Code(1)), "10");
        return;
    }
    ASSERT_TRUE(book.Defect().has_value());
    EXPECT_EQ(book.Defect()->Caption, c.Caption);
    const std::string& text = book.Defect()->Text;
    // The text begins with the book as given. For a fault in one entry there follow a blank line
    // and "error: " with the value, two blanks and the code; a failed self check adds no such
    // line.
    EXPECT_EQ(text.substr(0, std::string(c.Text).size()), c.Text) << "the whole book text comes first";
    EXPECT_TRUE(text.ends_with(c.Tail)) << text;
}

// A value that cannot be read as a number, such as 99999999999, is told apart from one that can
// but is refused by the book, such as 40. In the row with the clash, "0" is a prefix of "01".
// Where the last value has no code, the error line ends in the two blanks.
INSTANTIATE_TEST_SUITE_P(
    Table, ZodBookText,
    testing::Values(TextCase{"Blanks", "0 0  +1 10  -1 11", "", ""},
                    TextCase{"LineEndsAndTabs", "\r\n\t0\t0\r\n1 10\n-1\t11\r\n", "", ""},
                    TextCase{"NotANumber", "0 0  one 10  -1 11", "Error: invalid value", "\n\nerror: one  10"},
                    TextCase{"SignWithoutDigits", "0 0  + 10", "Error: invalid value", "\n\nerror: +  10"},
                    TextCase{"TwoSigns", "0 0  +-1 10", "Error: invalid value", "\n\nerror: +-1  10"},
                    TextCase{"HugeValue", "0 0  99999999999 10", "Error: invalid value", "error: 99999999999  10"},
                    TextCase{"PrefixClash", "0 0  1 01  -1 11", "Error: invalid tree at code 1", "error: 1  01"},
                    TextCase{"ValueOutOfRange", "0 0  40 10", "Error: invalid tree at code 40", "error: 40  10"},
                    TextCase{"MissingCode", "0 0  1 10  -1", "Error: invalid tree at code -1", "error: -1  "},
                    TextCase{"GapInTheValues", "-1 0  1 10", "Error: self check failed", "-1 0  1 10"}),
    [](const auto& info) { return std::string(info.param.Name); });

}   // namespace
