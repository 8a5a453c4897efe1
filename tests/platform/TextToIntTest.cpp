/*
 * Runs a table of texts through TextToInt and compares each result with a number, or with nullopt
 * where the text as a whole is refused.
 */
#include "platform/TextToInt.h"

#include <gtest/gtest.h>

TEST(TextToInt, DecimalAndHexadecimalPatterns)
{
    struct TCase {
        const char* text;
        std::optional<int32_t> value;
    };
    // Decimal is held to the signed range, so 2147483648 fails, while hexadecimal fills all 32
    // bits: $FFFFFFFF gives -1.
    const TCase cases[] = {
        {"5", 5},
        {"-12", -12},
        {"+7", 7},
        {"$1F", 31},
        {"0x1f", 31},
        {"-$10", -16},
        {"2147483647", 2147483647},
        {"-2147483648", int32_t(-2147483647 - 1)},
        {"2147483648", std::nullopt},
        {"$FFFFFFFF", -1},
        {"0x100000000", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"1.5", std::nullopt},
        {"12a", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextToInt(c.text), c.value) << c.text;
}
