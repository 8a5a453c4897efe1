/*
 * Holds the recorder's rules that need no window: the fixed formats, the file name check and the
 * reading of numbers from list items. The form controls map format items to file types and back
 * through the table and its reverse lookup. Full names come from the shared numbering function.
 */
#include "recorder/RecorderStartRules.h"

#include "audiofiles/ArvLoadSave.h"
#include "foundation/ArvCfgRecord.h"
#include "recorder/NumberedFileName.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <string_view>

namespace {

bool IsBlankOrControl(unsigned char c) { return c <= ' ' || c == 127; }

// Indexed by format item, so the order must agree with the list and with RecorderFixedFormatItem;
// each row holds type, format and whether bits can be chosen.
constexpr std::array<TRecorderFormat, RecorderFixedFormatCount> FixedFormats{{
    {FileTypeRiff, 1, true},
    {FileTypeMP3, 85, false},
    {FileTypeArv, 3, false},
    {FileTypeArv, 2, false},
    {FileTypeArv, 1, true},
}};

}   // namespace

std::string MakeRecordFileName(const std::string& aName, const TCfg& aCfg)
{
    // One numbering for the dialog and the recording itself: the name shown is the file made.
    return NextNumberedFileName(0, true, aCfg.FileType, &aCfg, aCfg.PathRecorder + aName);
}

bool IsValidRecordFileName(const std::string& aName)
{
    // An empty name passes; a caller that needs one must test for it.
    if (aName.empty())
        return true;
    if (IsBlankOrControl(static_cast<unsigned char>(aName.front())) ||
        IsBlankOrControl(static_cast<unsigned char>(aName.back())))
        return false;
    // Separators and the colon are among these, so a name cannot lead to another folder.
    constexpr std::string_view forbidden = "\"%'*/:;<>?\\|";
    return std::none_of(aName.begin(), aName.end(), [&](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < ' ' || u == 127 || forbidden.find(c) != std::string_view::npos;
    });
}

TRecorderFormat RecorderFixedFormat(int aItem) { return FixedFormats.at(size_t(aItem)); }

std::optional<int> RecorderFixedFormatItem(int32_t aFileType, int32_t aFileFormat)
{
    switch (aFileType) {
    case FileTypeRiff:
        return 0;
    case FileTypeMP3:
        return 1;
    case FileTypeArv:
        // An own-container format other than 3 or 2 falls to item 4.
        return aFileFormat == 3 ? 2 : aFileFormat == 2 ? 3 : 4;
    default:
        return std::nullopt;
    }
}

// The item is lowered but the unit is not, so the unit must come in lower case: "44100 Hz" with
// "hz" gives 44100.
std::optional<int> RecorderItemNumber(const std::string& aItem, const std::string& aUnit)
{
    std::string lower(aItem);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const size_t unit = lower.find(aUnit);
    if (unit == std::string::npos)
        return std::nullopt;
    std::string_view number(lower.data(), unit);
    while (!number.empty() && number.back() == ' ')
        number.remove_suffix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // The whole text before the unit must be a number; trailing letters or overflow give no value.
    if (error != std::errc() || end != number.data() + number.size() || number.empty())
        return std::nullopt;
    return value;
}
