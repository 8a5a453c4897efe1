#pragma once
// A table of the catalogue keyed by id, whose letter case does not count (stored chains and older
// settings spell the ids as they like).
#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <utility>

template <class T>
class TCaselessTable {
public:
    // Adds or replaces the value of Id.
    void Set(const std::string& aId, T aValue) { values[aId] = std::move(aValue); }
    // None when Id has no value.
    const T* Find(const std::string& aId) const
    {
        const auto found = values.find(aId);
        return found == values.end() ? nullptr : &found->second;
    }

private:
    struct TCaseless {
        bool operator()(const std::string& aLeft, const std::string& aRight) const
        {
            return std::lexicographical_compare(
                aLeft.begin(), aLeft.end(), aRight.begin(), aRight.end(),
                [](unsigned char a, unsigned char b) { return std::tolower(a) < std::tolower(b); });
        }
    };
    std::map<std::string, T, TCaseless> values;
};
