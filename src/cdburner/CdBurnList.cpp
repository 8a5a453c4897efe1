/*
 * Turns the text of a burn list into a TCdBurnList. ReadCdBurnList checks the size, loads the
 * whole file and passes the text to ParseCdBurnList, whose reason for a refusal it prefixes with
 * the file's name. The caller's list is replaced only on success.
 */
#include "cdburner/CdBurnList.h"

#include "platform/IniFile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

constexpr std::uintmax_t MaxListBytes = 16u << 20;

}   // namespace

bool ParseCdBurnList(const std::string& aText, TCdBurnList& aList, std::string& aWhy)
{
    const TIniContents ini = TIniContents::Parse(aText);
    TCdBurnList list;
    if (const std::string* title = ini.FindValue("CD", "Title"))
        list.Title = *title;
    if (const std::string* artist = ini.FindValue("CD", "Artist"))
        list.Artist = *artist;
    for (int n = 1; n <= 99; ++n) {
        // Holds "Track99", seven characters, and the closing zero.
        char section[8];
        std::snprintf(section, sizeof section, "Track%02d", n);
        const std::string* file = ini.FindValue(section, "File");
        // Gaps close up: with only Track01 and Track03 filled in, Track03 becomes the second
        // entry.
        if (!file || file->empty())
            continue;
        const std::string* title = ini.FindValue(section, "Title");
        const std::string* artist = ini.FindValue(section, "Artist");
        list.Tracks.push_back({*file, title ? *title : std::string(), artist ? *artist : std::string()});
    }
    if (list.Tracks.empty()) {
        aWhy = "the list names no track";
        return false;
    }
    aList = std::move(list);
    return true;
}

bool ReadCdBurnList(const std::string& aFileName, TCdBurnList& aList, std::string& aWhy)
{
    std::error_code error;
    // The size is asked first, so that an oversized file is refused before memory is taken for it.
    const std::uintmax_t size = std::filesystem::file_size(aFileName, error);
    if (error) {
        aWhy = aFileName + ": " + error.message();
        return false;
    }
    if (size > MaxListBytes) {
        aWhy = aFileName + ": too large for a burn list";
        return false;
    }
    std::ifstream file(aFileName, std::ios::binary);
    std::string text(size, '\0');
    // The read also fails when fewer bytes arrive than the size promised. An empty file passes
    // here and is refused by the parser for naming no track.
    if (!file || !file.read(text.data(), std::streamsize(size))) {
        aWhy = aFileName + ": " + std::strerror(errno);
        return false;
    }
    if (!ParseCdBurnList(text, aList, aWhy)) {
        aWhy = aFileName + ": " + aWhy;
        return false;
    }
    return true;
}
