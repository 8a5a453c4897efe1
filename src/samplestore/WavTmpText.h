#pragma once
// Text helper shared by the sample store's file naming and peak files.
#include <string>
#include <string_view>

// Removes characters of code 32 and below from both ends.
inline std::string TrimBlanks(std::string_view aText)
{
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (!aText.empty() && blank(aText.front()))
        aText.remove_prefix(1);
    while (!aText.empty() && blank(aText.back()))
        aText.remove_suffix(1);
    return std::string(aText);
}
