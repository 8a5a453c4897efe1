/*
 * Turns text into a 32-bit integer in one pass: sign, base prefix, digits, giving up at the first
 * character that fits none.
 */
#include "platform/TextToInt.h"

std::optional<int32_t> TextToInt(std::string_view aText)
{
    size_t i = 0;
    const bool negative = !aText.empty() && aText[0] == '-';
    if (!aText.empty() && (aText[0] == '-' || aText[0] == '+'))
        i = 1;
    int base = 10;
    if (i < aText.size() && aText[i] == '$') {
        base = 16;
        i += 1;
    } else if (i + 1 < aText.size() && aText[i] == '0' && (aText[i + 1] == 'x' || aText[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // A lone sign or prefix, such as "-" or "0x", is refused here, like empty text.
    if (i >= aText.size())
        return std::nullopt;
    // Hexadecimal texts are bit patterns, as in the settings file: "$FFFFFFFF" is -1.
    const uint64_t limit = base == 16 ? 0xFFFFFFFFu : negative ? 0x80000000u : 0x7FFFFFFFu;
    uint64_t magnitude = 0;
    for (; i < aText.size(); ++i) {
        const char c = aText[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        magnitude = magnitude * uint64_t(base) + uint64_t(digit);
        // Checked after each digit, so the 64-bit magnitude stays below 37 bits and cannot wrap.
        if (magnitude > limit)
            return std::nullopt;
    }
    const auto bits = static_cast<uint32_t>(magnitude);
    // Negated as unsigned, because -2147483648 has no positive counterpart: 0x80000000 negated is
    // itself.
    return static_cast<int32_t>(negative ? 0u - bits : bits);
}
