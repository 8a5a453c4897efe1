#include "FuzzInput.h"

#include "cdburner/CdBurnList.h"
#include "cdburner/CdBurnerCommand.h"
#include "cdburner/CdrdaoOutput.h"

#include <algorithm>

namespace {

bool HasQuoteOrControl(const std::string& aText)
{
    return std::any_of(aText.begin(), aText.end(),
                       [](char c) { return c == '"' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// "m:ss.hh" with seconds below 60, or "0:00".
bool IsTimeAnswer(const std::string& aText)
{
    const size_t colon = aText.find(':');
    if (aText == "0:00")
        return true;
    if (colon == std::string::npos || colon == 0 || aText.size() != colon + 6 || aText[colon + 3] != '.')
        return false;
    const std::string digits = aText.substr(0, colon) + aText.substr(colon + 1, 2) + aText.substr(colon + 4);
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
           aText[colon + 1] < '6';
}

}   // namespace

// Reads the input as the CD engine's output to each question the burner asks: every drive line
// it offers can be passed back in double quotes and names a device, the speeds rise, and the
// disc answers have the forms the track processor reads.
TFuzzResult FuzzCdrdaoOutput(std::span<const uint8_t> aData)
{
    const std::string_view output(reinterpret_cast<const char*>(aData.data()), aData.size());
    const std::vector<std::string> drives = ParseScanBus(output);
    for (const std::string& drive : drives)
        if (HasQuoteOrControl(drive) || DeviceOfDriveLine(drive).empty())
            return FuzzBroken("a drive line that cannot be passed back: " + drive);
    const std::vector<std::string> speeds = SpeedSteps(ParseMaxWriteSpeed(output));
    for (size_t i = 1; i < speeds.size(); ++i)
        if (std::stoi(speeds[i - 1]) >= std::stoi(speeds[i]))
            return FuzzBroken("the speeds do not rise");
    const TCdDiscState state = ParseDiskInfo(output);
    const std::string time = TimeAnswer(state), disk = DiskAnswer(state), empty = EmptyAnswer(state);
    if (!time.empty() && !IsTimeAnswer(time))
        return FuzzBroken("a time answer of another form: " + time);
    if ((!disk.empty() && disk != "0" && disk != "1") || (!empty.empty() && empty != "0" && empty != "1"))
        return FuzzBroken("a disc answer that is no 0 or 1");
    if (disk == "0" && (!time.empty() || !empty.empty()))
        return FuzzBroken("answers about a disc that is not there");
    const std::optional<int> progress = ParseWriteProgress(output);
    if (progress && (*progress < 0 || *progress > 100))
        return FuzzBroken("progress outside 0..100");
    return FuzzAccepted(std::to_string(drives.size()) + " drives, " + std::to_string(speeds.size()) + " speeds");
}

// Reads the input as a burn list and as the line of a "KCDB" request: at most 99 tracks, each
// with its file.
TFuzzResult FuzzCdBurnList(std::span<const uint8_t> aData)
{
    const std::string text(reinterpret_cast<const char*>(aData.data()), aData.size());
    (void)ParseCdBurnerRequest("KCDB " + text);
    TCdBurnList list;
    std::string why;
    if (!ParseCdBurnList(text, list, why))
        return why.empty() ? FuzzBroken("a refusal without a reason") : FuzzRefused(why);
    if (list.Tracks.empty() || list.Tracks.size() > 99)
        return FuzzBroken(std::to_string(list.Tracks.size()) + " tracks");
    for (const TCdBurnTrack& track : list.Tracks)
        if (track.File.empty())
            return FuzzBroken("a track without its file");
    return FuzzAccepted(std::to_string(list.Tracks.size()) + " tracks");
}
