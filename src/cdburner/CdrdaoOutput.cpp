/*
 * Reads the CD engine's text output into drive lists, speeds, disc states and progress figures,
 * and turns a disc state into short answers. The parsers of a whole output cut it into lines and
 * pass over those of no known form; the helpers return an empty optional where a piece does not
 * fit. Inside, the pieces are views into the caller's text, while the results own their strings.
 * Nothing is kept between calls.
 */
#include "cdburner/CdrdaoOutput.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace {

// Lines end in LF, CR LF or, in the progress of a write, a lone CR.
std::vector<std::string_view> Lines(std::string_view aText)
{
    aText = aText.substr(0, MaxEngineOutput);
    std::vector<std::string_view> lines;
    while (!aText.empty()) {
        const size_t end = aText.find_first_of("\r\n");
        lines.push_back(aText.substr(0, end));
        if (end == std::string_view::npos)
            break;
        // One terminator character goes at a time, so CR LF leaves an empty line in between, which
        // none of the parsers matches.
        aText.remove_prefix(end + 1);
    }
    return lines;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view aText)
{
    while (!aText.empty() && IsBlank(aText.front()))
        aText.remove_prefix(1);
    while (!aText.empty() && IsBlank(aText.back()))
        aText.remove_suffix(1);
    return aText;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// What cannot stand within the double quotes a drive line is passed back in.
bool IsQuoteOrControl(char c) { return c == '"' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

// A run of digits at the start of Text, taken off it; none for no digits or more than nine.
std::optional<int> TakeNumber(std::string_view& aText)
{
    size_t n = 0;
    while (n < aText.size() && IsDigit(aText[n]))
        ++n;
    // Nine digits keep the value at 999999999 or less, which fits an int. On failure the caller's
    // view is left as it was.
    if (n == 0 || n > 9)
        return std::nullopt;
    int value = 0;
    for (size_t i = 0; i < n; ++i)
        value = value * 10 + (aText[i] - '0');
    aText.remove_prefix(n);
    return value;
}

// "/dev/sr0", or a bus address "1,0,0" with an optional transport in front ("ATA:1,0,0").
bool IsDevice(std::string_view aText)
{
    if (aText.starts_with("/dev/"))
        return aText.size() > 5 &&
               std::none_of(aText.begin(), aText.end(), [](char c) { return IsBlank(c) || IsQuoteOrControl(c); });
    const size_t colon = aText.find(':');
    if (colon != std::string_view::npos) {
        const std::string_view transport = aText.substr(0, colon);
        if (transport.empty() || !std::all_of(transport.begin(), transport.end(),
                                              [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }))
            return false;
        aText.remove_prefix(colon + 1);
    }
    // Three numbers, a comma after the first two and nothing behind: "1,0" fails at the missing
    // comma, "1,0,0,0" at the leftover ",0".
    for (int part = 0; part < 3; ++part) {
        if (!TakeNumber(aText))
            return false;
        if (part < 2) {
            if (aText.empty() || aText.front() != ',')
                return false;
            aText.remove_prefix(1);
        }
    }
    return aText.empty();
}

// Blanks and tabs collapsed into single blanks; none when another control character or a double
// quote is in the text.
std::optional<std::string> CleanName(std::string_view aText)
{
    std::string clean;
    bool blank = false;
    for (const char c : Trim(aText)) {
        if (IsBlank(c)) {
            blank = true;
            continue;
        }
        if (IsQuoteOrControl(c))
            return std::nullopt;
        if (blank)
            clean += ' ';
        blank = false;
        clean += c;
    }
    return clean;
}

// The value of a "Name : value" line whose name is Name; none for another line.
std::optional<std::string_view> ValueOf(std::string_view aLine, std::string_view aName)
{
    // Only the first colon splits the line, so a value such as "79:57:74" keeps its own. The name
    // must match as a whole, not in part.
    const size_t colon = aLine.find(':');
    if (colon == std::string_view::npos || Trim(aLine.substr(0, colon)) != aName)
        return std::nullopt;
    return Trim(aLine.substr(colon + 1));
}

std::optional<bool> YesNo(std::string_view aValue)
{
    if (aValue == "yes")
        return true;
    if (aValue == "no")
        return false;
    return std::nullopt;
}

// "MM:SS:FF" at the start of a value, in blocks.
std::optional<int> Blocks(std::string_view aValue)
{
    // Each number is taken off the front, so the next test sees the colon behind it; text after
    // the frames is ignored. "79:57:74" gives (79 * 60 + 57) * 75 + 74 = 359849, and the limits
    // keep the result below 4500000.
    const std::optional<int> minutes = TakeNumber(aValue);
    if (!minutes || *minutes > 999 || aValue.empty() || aValue.front() != ':')
        return std::nullopt;
    aValue.remove_prefix(1);
    const std::optional<int> seconds = TakeNumber(aValue);
    if (!seconds || *seconds > 59 || aValue.empty() || aValue.front() != ':')
        return std::nullopt;
    aValue.remove_prefix(1);
    const std::optional<int> frames = TakeNumber(aValue);
    if (!frames || *frames > 74)
        return std::nullopt;
    return (*minutes * 60 + *seconds) * 75 + *frames;
}

}   // namespace

std::vector<std::string> ParseScanBus(std::string_view aOutput)
{
    std::vector<std::string> drives;
    for (const std::string_view line : Lines(aOutput)) {
        // The blanks belong to the separator, so the colon within "ATA:1,0,0" does not split the
        // address.
        const size_t separator = line.find(" : ");
        if (separator == std::string_view::npos || !IsDevice(Trim(line.substr(0, separator))))
            continue;
        const std::optional<std::string> name = CleanName(line.substr(separator + 3));
        if (!name)
            continue;
        const std::string device(Trim(line.substr(0, separator)));
        drives.push_back(name->empty() ? device : device + " : " + *name);
    }
    return drives;
}

std::string DeviceOfDriveLine(const std::string& aLine)
{
    // Without a separator the position is npos and the whole line is the device, as ParseScanBus
    // writes it for a drive with no name.
    const size_t separator = aLine.find(" : ");
    return std::string(Trim(std::string_view(aLine).substr(0, separator)));
}

int ParseMaxWriteSpeed(std::string_view aOutput)
{
    // One audio CD speed: 75 blocks of 2352 bytes a second, in kB of 1000 bytes.
    constexpr double SingleSpeed = 176.4;
    for (const std::string_view line : Lines(aOutput)) {
        std::optional<std::string_view> value = ValueOf(line, "Maximum writing speed");
        if (!value)
            continue;
        // TakeNumber moves the view on, so only the unit may be left. The first line of this name
        // decides: if it cannot be read, later ones are not tried.
        const std::optional<int> kBs = TakeNumber(*value);
        if (!kBs || Trim(*value) != "kB/s")
            return 0;
        // Rounding matters for figures just below a multiple: 8467 / 176.4 is about 47.999 and
        // gives 48, where cutting off would give 47.
        return int(std::lrint(*kBs / SingleSpeed));
    }
    return 0;
}

std::vector<std::string> SpeedSteps(int aMax)
{
    static constexpr std::array Usual{1, 2, 4, 8, 16, 24, 32, 40, 48, 52};
    std::vector<std::string> steps;
    for (const int speed : Usual)
        if (speed <= aMax)
            steps.push_back(std::to_string(speed) + "x");
    // A maximum outside the usual speeds goes last, which keeps the order rising: 20 gives 1x, 2x,
    // 4x, 8x, 16x, 20x.
    if (aMax > 0 && std::find(Usual.begin(), Usual.end(), aMax) == Usual.end())
        steps.push_back(std::to_string(aMax) + "x");
    return steps;
}

TCdDiscState ParseDiskInfo(std::string_view aOutput)
{
    TCdDiscState state;
    for (const std::string_view line : Lines(aOutput)) {
        // This message overrules all that was read before it: the fresh state is known but without
        // a disc, so DiskAnswer gives "0" and the other answers stay empty.
        if (line.find("Unit not ready") != std::string_view::npos) {
            TCdDiscState none;
            none.Known = true;
            return none;
        }
        // A line of one of these names counts as a sign of a disc even when its value cannot be
        // read; only that field then stays unset.
        if (const auto value = ValueOf(line, "CD-R empty")) {
            state.Known = state.Disc = true;
            state.Empty = YesNo(*value);
        } else if (const auto appendable = ValueOf(line, "Appendable")) {
            state.Known = state.Disc = true;
            state.Appendable = YesNo(*appendable);
        } else if (const auto remaining = ValueOf(line, "Remaining Capacity")) {
            state.Known = state.Disc = true;
            state.RemainingBlocks = Blocks(*remaining);
        } else if (ValueOf(line, "Total Capacity")) {
            state.Known = state.Disc = true;
        }
    }
    return state;
}

std::string TimeAnswer(const TCdDiscState& aState)
{
    if (!aState.Disc)
        return {};
    if (aState.RemainingBlocks) {
        const int blocks = *aState.RemainingBlocks;
        char text[32];
        // A minute has 4500 blocks, and the blocks left over from whole seconds become hundredths,
        // cut off: 359849 gives 79, 57 and 74 * 100 / 75 = 98, so "79:57.98".
        std::snprintf(text, sizeof text, "%d:%02d.%02d", blocks / 4500, blocks / 75 % 60, blocks % 75 * 100 / 75);
        return text;
    }
    // An unset Appendable does not equal false, so a disc that told nothing about it gets an empty
    // answer.
    return aState.Appendable == false ? "0:00" : "";
}

std::string DiskAnswer(const TCdDiscState& aState)
{
    if (!aState.Known)
        return {};
    return aState.Disc ? "1" : "0";
}

std::string EmptyAnswer(const TCdDiscState& aState)
{
    if (!aState.Disc || !aState.Empty)
        return {};
    return *aState.Empty ? "1" : "0";
}

std::optional<int> ParseWriteProgress(std::string_view aLine)
{
    const size_t start = aLine.find("Wrote ");
    if (start == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = aLine.substr(start + 6);
    const std::optional<int> written = TakeNumber(rest);
    if (!written || !rest.starts_with(" of "))
        return std::nullopt;
    rest.remove_prefix(4);
    const std::optional<int> total = TakeNumber(rest);
    if (!total || *total == 0 || !rest.starts_with(" MB"))
        return std::nullopt;
    // Nine digits times 100 would overflow an int, hence the long long. 12 of 345 gives 1200 / 345
    // = 3; a figure above the total is held at 100.
    return int(std::min<long long>(100, *written * 100LL / *total));
}
