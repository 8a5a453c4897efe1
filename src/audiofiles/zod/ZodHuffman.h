#pragma once
// A prefix code for the values -32 .. +32 of ZOD frames: a code tree for reading and a code
// table for writing, built from a code-book text of "value code" pairs (codes written as "0"
// and "1", first bit first) and checked by writing and reading back every value.
#include "audiofiles/zod/ZodBitstream.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ZodCodeNode {
    int32_t Child[2] = {-1, -1};   // node index for a 0 bit and for a 1 bit; -1 when missing
    int Value = 0;
    bool Leaf = false;
};

class TZodHuffman {
public:
    static constexpr int LowestValue = -32;
    static constexpr int HighestValue = 32;
    static constexpr int MaxCodeLength = 32;

    struct TCode {
        uint32_t Bits = 0;   // bit 0 is the code's first bit
        int Length = 0;      // 0: the value has no code
    };

    enum class TAddResult { Added, NotBinary, TooLong, ValueOutOfRange, DuplicateValue, DuplicateCode, PrefixClash };

    // Why a code-book text cannot serve: the caption and the text that go with it.
    struct TDefect {
        std::string Caption;
        std::string Text;
    };

    // An empty book.
    TZodHuffman();
    // Builds the book of a text; Defect() tells when the text is broken.
    explicit TZodHuffman(std::string_view aText);

    // Adds Code (characters "0" and "1", first bit first) for Value, unless it cannot be read
    // back unambiguously; a refusal leaves the book as it was.
    TAddResult AddCode(int aValue, std::string_view aCode);
    // Every value from the smallest to the largest reads back as written, and nothing more.
    bool SelfCheck() const;

    // std::invalid_argument for a value without a code: the coder quantised outside the book.
    void WriteCode(TZodBitStream& aStream, int aValue) const;
    // The value of the code at the stream's position; none when the bits lead to a code the book
    // does not have or run past the end of the stream's buffer (the data is corrupt).
    std::optional<int> ReadCode(TZodBitStream& aStream) const;

    // The code of a value of -32 .. +32 (std::out_of_range outside).
    const TCode& Code(int aValue) const { return table.at(size_t(aValue - LowestValue)); }
    int MinValue() const { return minValue; }
    int MaxValue() const { return maxValue; }
    const std::optional<TDefect>& Defect() const { return defect; }

private:
    void Fail(std::string aCaption, std::string_view aText, std::string_view aValue, std::string_view aCode);

    std::vector<ZodCodeNode> nodes;   // node 0 is the root
    std::array<TCode, HighestValue - LowestValue + 1> table{};
    int minValue = HighestValue + 1;
    int maxValue = LowestValue - 1;
    std::optional<TDefect> defect;
};
