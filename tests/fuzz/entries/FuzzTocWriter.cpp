#include "FuzzInput.h"

#include "cdburner/CdAudioConverter.h"
#include "cdburner/CdBurnList.h"
#include "cdburner/CdTocWriter.h"

#include <sstream>

namespace {

// Empty when Rest is one string of the table as the engine reads it ("...", with \" \\ and three
// octal digits as the only escapes, no control character) followed by Tail; else what is wrong.
std::string StringFault(std::string_view aRest, std::string_view aTail)
{
    if (aRest.size() < 2 || aRest.front() != '"')
        return "no string";
    for (size_t i = 1; i < aRest.size(); ++i) {
        const auto c = static_cast<unsigned char>(aRest[i]);
        if (c == '"')
            return aRest.substr(i + 1) == aTail ? std::string() : "text behind a string";
        if (c < 0x20 || c >= 0x7F)
            return "a raw byte " + std::to_string(c) + " in a string";
        if (c != '\\')
            continue;
        if (i + 1 < aRest.size() && (aRest[i + 1] == '"' || aRest[i + 1] == '\\')) {
            ++i;
        } else if (i + 3 < aRest.size() &&
                   aRest.substr(i + 1, 3).find_first_not_of("01234567") == std::string_view::npos) {
            i += 3;
        } else {
            return "an unknown escape";
        }
    }
    return "a string without its end";
}

}   // namespace

// Reads the input as a burn list and writes the table of contents the engine burns it from, as
// the burn job does: every text stays inside its string, and the table has one track for each
// track of the list.
TFuzzResult FuzzTocWriter(std::span<const uint8_t> aData)
{
    const std::string text(reinterpret_cast<const char*>(aData.data()), aData.size());
    TCdBurnList list;
    std::string why;
    if (!ParseCdBurnList(text, list, why))
        return why.empty() ? FuzzBroken("a refusal without a reason") : FuzzRefused(why);
    std::vector<TCdTocTrack> tracks;
    for (size_t i = 0; i < list.Tracks.size(); ++i)
        tracks.push_back({TCdAudioConverter::TrackFileName(i), list.Tracks[i].Title, list.Tracks[i].Artist});
    std::istringstream toc(CdTocText(list.Title, list.Artist, tracks, true));
    size_t trackLines = 0, files = 0;
    for (std::string line; std::getline(toc, line);) {
        trackLines += line == "TRACK AUDIO";
        const size_t quote = line.find('"');
        if (quote == std::string::npos)
            continue;
        const std::string_view head = std::string_view(line).substr(0, quote);
        const bool file = head == "FILE ";
        files += file;
        if (!file && !head.ends_with("TITLE ") && !head.ends_with("PERFORMER "))
            return FuzzBroken("a line of another kind: " + line);
        if (const std::string fault = StringFault(std::string_view(line).substr(quote), file ? " 0" : "");
            !fault.empty())
            return FuzzBroken(fault + ": " + line);
    }
    if (trackLines != tracks.size() || files != tracks.size())
        return FuzzBroken(std::to_string(trackLines) + " tracks in the table for " + std::to_string(tracks.size()));
    return FuzzAccepted(std::to_string(tracks.size()) + " tracks");
}
