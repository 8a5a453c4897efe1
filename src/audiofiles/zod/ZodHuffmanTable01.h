#pragma once
// The code-book texts of value family 1, one per resolution 2 .. 6.
#include <array>
#include <string_view>

extern const std::array<std::string_view, 5> ZodHuffmanTable01;
