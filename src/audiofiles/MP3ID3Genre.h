#pragma once
// The genre table of ID3 tags: genre numbers 0 .. 147 and their names.
#include <string>

class TMP3ID3Genre {
public:
    static constexpr int Count = 148;

    // The name of index 0 .. 147; empty outside.
    std::string GetGenreName(int aIndex) const;
    // The index of a name, trimmed and compared regardless of letter case; -1 when absent.
    int IndexOfGenre(const std::string& aName) const;
};
