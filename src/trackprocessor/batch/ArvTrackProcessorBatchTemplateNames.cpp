/*
 * Checks and cleans the names a user gives to filter templates and composes the lines of a filter
 * list. The functions keep no state, and both name checks share one comparison that ignores letter
 * case.
 */
#include "trackprocessor/batch/ArvTrackProcessorBatchTemplateNames.h"

#include "audiofiles/MP3ID3Text.h"
#include "trackprocessor/ArvTrackProcessorText.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

bool SameName(std::string_view aA, std::string_view aB)
{
    // Compared as Unicode after decoding from UTF-8, so that "É" equals "é"; comparing bytes would
    // fold ASCII letters at best.
    return QString::fromUtf8(aA.data(), qsizetype(aA.size()))
               .compare(QString::fromUtf8(aB.data(), qsizetype(aB.size())), Qt::CaseInsensitive) == 0;
}

}   // namespace

bool IsReservedTemplateName(std::string_view aName, const std::vector<std::string>& aFixedEntries)
{
    // Checked besides the entries passed in, so these three stay reserved whatever texts the
    // template box shows.
    static constexpr std::array<std::string_view, 3> Reserved{"(none)", "(default)", "(user)"};
    const auto same = [&](std::string_view aReserved) { return SameName(aName, aReserved); };
    return std::ranges::any_of(Reserved, same) || std::ranges::any_of(aFixedEntries, same);
}

std::string CleanTemplateName(std::string_view aName)
{
    static constexpr std::string_view Forbidden = "#$%'*,./:;<=>?@[\\]^`{|}~\"";
    std::string cleaned;
    for (const char c : aName) {
        // The cast matters where char is signed: bytes of 128 and above, parts of UTF-8 letters,
        // would be negative and dropped as control characters.
        if (uint8_t(c) < 32 || c == 127 || Forbidden.find(c) != std::string_view::npos)
            continue;
        // Looks at the cleaned text, not the typed one, so blanks that meet once a character
        // between them is dropped shrink too: "My , Mix" becomes "My Mix".
        if (c == ' ' && !cleaned.empty() && cleaned.back() == ' ')
            continue;
        cleaned += c;
    }
    return id3text::Trim(cleaned);
}

bool TemplateNameListed(std::string_view aName, const std::vector<std::string>& aNames)
{
    return std::ranges::any_of(aNames, [&](const std::string& aListed) { return SameName(aName, aListed); });
}

std::string TemplateLine(const std::string& aDisplayName, const std::string& aProfile)
{
    // Stripped before the test for empty, so a profile with nothing left gets no empty brackets.
    const std::string profile = StripHashes(aProfile);
    return profile.empty() ? aDisplayName : aDisplayName + " [" + profile + "]";
}
