/*
 * Tells web addresses from other names and decides whether an address may be opened as a stream.
 * StreamUrlAcceptable tests the characters, then the scheme, then the start of the server part;
 * the first failure sets the reason, and success leaves aWhy untouched.
 */
#include "foundation/StreamUrl.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

constexpr std::array<std::string_view, 2> Schemes{"http://", "https://"};

// The characters of an address besides letters and digits: the unreserved and reserved marks
// and the escape sign.
constexpr std::string_view AddressMarks = "-._~:/?#[]@!$&'()*+,;=%";

// The length of the scheme Name begins with; 0 for none.
size_t SchemeLength(std::string_view aName)
{
    const auto scheme = std::find_if(Schemes.begin(), Schemes.end(), [&](std::string_view s) {
        // Only the character from aName is lowered, so the entries of Schemes must stay in lower
        // case. The size test comes first because the comparison reads as many characters of aName
        // as the scheme has.
        return aName.size() >= s.size() && std::equal(s.begin(), s.end(), aName.begin(), [](char a, char b) {
                   return std::tolower((unsigned char)b) == a;
               });
    });
    return scheme == Schemes.end() ? 0 : scheme->size();
}

}   // namespace

bool IsStreamAddress(std::string_view aName) { return SchemeLength(aName) > 0; }

bool StreamUrlAcceptable(std::string_view aUrl, std::string& aWhy)
{
    const auto bad = std::find_if(aUrl.begin(), aUrl.end(), [](char c) {
        const auto u = (unsigned char)c;
        return u > 127 || (!std::isalnum(u) && AddressMarks.find(c) == std::string_view::npos);
    });
    if (bad != aUrl.end()) {
        // Positions count from 1: a blank in "a b" is reported at position 2.
        aWhy = "the address holds a character no web address may hold, at position " +
               std::to_string(bad - aUrl.begin() + 1);
        return false;
    }
    const size_t scheme = SchemeLength(aUrl);
    if (scheme == 0) {
        aWhy = "only http:// and https:// addresses can be opened as streams";
        return false;
    }
    const std::string_view rest = aUrl.substr(scheme);
    if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#') {
        aWhy = "the address names no server";
        return false;
    }
    return true;
}
