#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

// The class library's integer conversion: decimal or "$"/"0x" hexadecimal (a 32-bit pattern)
// with an optional sign, nothing else around it; empty when the text is no 32-bit integer.
std::optional<int32_t> TextToInt(std::string_view aText);
