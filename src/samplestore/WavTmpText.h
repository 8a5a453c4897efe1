#pragma once
// Text helper shared by the sample store's file naming and peak files.
#include <string>
#include <string_view>

// Removes characters of code 32 and below from both ends.
inline std::string TrimBlanks(std::string_view Text)
{
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (!Text.empty() && blank(Text.front()))
        Text.remove_prefix(1);
    while (!Text.empty() && blank(Text.back()))
        Text.remove_suffix(1);
    return std::string(Text);
}
