/*
 * Builds a prefix code from text and translates between values and bits. AddCode enters each pair
 * twice: as a path in the node tree, which ReadCode walks bit by bit, and as packed bits in the
 * table, where WriteCode looks them up. The text constructor feeds AddCode pair by pair, stops at
 * the first bad one and otherwise ends with SelfCheck. Either failure is only recorded in the
 * defect, so whoever builds a book from text has to ask for it.
 */
#include "audiofiles/zod/ZodHuffman.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace {

// An optional sign, then decimal digits only.
std::optional<int> ParseValue(std::string_view aToken)
{
    // std::from_chars takes no plus sign, so it is cut off here; "+-5" then fails the digit test
    // below.
    const bool plus = aToken.starts_with('+');
    if (plus)
        aToken.remove_prefix(1);
    const std::string_view digits = !plus && aToken.starts_with('-') ? aToken.substr(1) : aToken;
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    int value = 0;
    const auto [end, ec] = std::from_chars(aToken.data(), aToken.data() + aToken.size(), value);
    if (ec != std::errc() || end != aToken.data() + aToken.size())
        return std::nullopt;
    return value;
}

// Without the cast, bytes from 0x80 up would be negative where char is signed and would pass for
// blanks.
bool IsTableBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

}   // namespace

TZodHuffman::TZodHuffman() : nodes(1) {}

TZodHuffman::TZodHuffman(std::string_view aText) : nodes(1)
{
    // Control characters (line ends, tabs) separate tokens like blanks.
    size_t i = 0;
    const auto token = [&] {
        const size_t start = i;
        while (i < aText.size() && !IsTableBlank(aText[i]))
            ++i;
        return aText.substr(start, i - start);
    };
    const auto skipBlanks = [&] {
        while (i < aText.size() && IsTableBlank(aText[i]))
            ++i;
    };
    skipBlanks();
    while (i < aText.size()) {
        const std::string_view valueToken = token();
        skipBlanks();
        // Empty when the text ends after a value; AddCode refuses that as NotBinary.
        const std::string_view codeToken = token();
        skipBlanks();
        const std::optional<int> value = ParseValue(valueToken);
        if (!value) {
            Fail("Error: invalid value", aText, valueToken, codeToken);
            return;
        }
        if (AddCode(*value, codeToken) != TAddResult::Added) {
            Fail("Error: invalid tree at code " + std::to_string(*value), aText, valueToken, codeToken);
            return;
        }
    }
    if (!SelfCheck())
        defect = TDefect{"Error: self check failed", std::string(aText)};
}

void TZodHuffman::Fail(std::string aCaption, std::string_view aText, std::string_view aValue, std::string_view aCode)
{
    defect = TDefect{std::move(aCaption),
                     std::string(aText) + "\n\nerror: " + std::string(aValue) + "  " + std::string(aCode)};
}

TZodHuffman::TAddResult TZodHuffman::AddCode(int aValue, std::string_view aCode)
{
    if (aCode.empty() || aCode.find_first_not_of("01") != std::string_view::npos)
        return TAddResult::NotBinary;
    if (aCode.size() > size_t(MaxCodeLength))
        return TAddResult::TooLong;
    if (aValue < LowestValue || aValue > HighestValue)
        return TAddResult::ValueOutOfRange;
    // Must follow the range check, as Code throws for values outside the table.
    if (Code(aValue).Length > 0)
        return TAddResult::DuplicateValue;

    // Follow the existing nodes first, so that a refusal changes nothing.
    size_t depth = 0;
    int32_t node = 0;
    for (; depth < aCode.size(); ++depth) {
        if (nodes[size_t(node)].Leaf)
            return TAddResult::PrefixClash;   // an existing code is a prefix of this one
        const int32_t next = nodes[size_t(node)].Child[aCode[depth] - '0'];
        if (next < 0)
            break;
        node = next;
    }
    // The whole code lies on an existing path. With "10" in the book, "10" is a duplicate and "1"
    // clashes here, while "100" has already met the leaf inside the loop.
    if (depth == aCode.size())
        return nodes[size_t(node)].Leaf ? TAddResult::DuplicateCode : TAddResult::PrefixClash;

    for (; depth < aCode.size(); ++depth) {
        // Growing the vector can move the nodes, so the walk keeps an index and not a reference.
        nodes.emplace_back();
        const auto added = int32_t(nodes.size() - 1);
        nodes[size_t(node)].Child[aCode[depth] - '0'] = added;
        node = added;
    }
    nodes[size_t(node)].Leaf = true;
    nodes[size_t(node)].Value = aValue;

    TCode& code = table[size_t(aValue - LowestValue)];
    code.Length = int(aCode.size());
    // The first character goes to bit 0: "110" becomes binary 011, which is 3.
    for (size_t bit = 0; bit < aCode.size(); ++bit)
        code.Bits |= uint32_t(aCode[bit] - '0') << bit;
    minValue = std::min(minValue, aValue);
    maxValue = std::max(maxValue, aValue);
    return TAddResult::Added;
}

bool TZodHuffman::SelfCheck() const
{
    std::array<uint8_t, (HighestValue - LowestValue + 1) * MaxCodeLength / 8> scratch{};
    TZodBitStream stream;
    stream.SetBuffer(scratch);
    for (int v = minValue; v <= maxValue; ++v) {
        // A gap between the smallest and the largest value fails the book.
        if (Code(v).Length == 0)
            return false;
        WriteCode(stream, v);
    }
    const size_t written = stream.Position();
    stream.Reset();
    for (int v = minValue; v <= maxValue; ++v)
        if (ReadCode(stream) != v)
            return false;
    return !stream.Overrun() && stream.Position() == written;
}

void TZodHuffman::WriteCode(TZodBitStream& aStream, int aValue) const
{
    // Code throws std::out_of_range beyond -32 .. +32; the check below catches values inside that
    // range that have no code.
    const TCode& code = Code(aValue);
    if (code.Length == 0)
        throw std::invalid_argument("the code book has no code for " + std::to_string(aValue));
    aStream.WriteBits(code.Bits, code.Length);
}

std::optional<int> TZodHuffman::ReadCode(TZodBitStream& aStream) const
{
    const ZodCodeNode* node = &nodes.front();
    while (!node->Leaf) {
        const int32_t next = node->Child[aStream.ReadBit() ? 1 : 0];
        // A missing child is a code the book does not have; the depth of the tree bounds the walk.
        if (next < 0 || aStream.Overrun())
            return std::nullopt;
        node = &nodes[size_t(next)];
    }
    return node->Value;
}
