#include "FuzzInput.h"

#include "cdtools/ArvImportCDROMFormNaming.h"

#include <algorithm>

namespace {

// Lines of the input: at LF, as many as there are.
std::vector<std::string> FuzzNamingLines(std::span<const uint8_t> aData)
{
    std::vector<std::string> lines(1);
    for (const uint8_t b : aData)
        if (b == '\n')
            lines.emplace_back();
        else
            lines.back() += char(b);
    return lines;
}

// What no output name or folder of the wizard may be: empty, a path, a name of the folder
// itself or its parent, or longer than a file name.
std::string FuzzNameFault(const std::string& aName)
{
    if (aName.empty())
        return "is empty";
    if (aName.find('/') != std::string::npos || aName.find('\0') != std::string::npos)
        return "holds a separator";
    if (aName.find_first_not_of('.') == std::string::npos)
        return "is a dot name";
    if (aName.size() > MaxFileNameBytes)
        return "is longer than a file name";
    return {};
}

}   // namespace

// Reads the input as the import wizard's names: the first line is the name format, the second
// the disc title, every further line a track title. Every track's output name, in every artist
// mode, and the album's sub-folder must stay one ordinary file name.
TFuzzResult FuzzTrackNaming(std::span<const uint8_t> aData)
{
    const std::vector<std::string> lines = FuzzNamingLines(aData);
    TImportCDROMNameFormat format;
    format.Format = lines[0];
    TCDDBhttpInfo names;
    names.DTitle = lines.size() > 1 ? lines[1] : std::string();
    const int tracks = std::min<int>(TCDDBhttpInfo::MaxTracks, std::max<int>(1, int(lines.size()) - 2));
    for (int n = 0; n + 2 < int(lines.size()) && n < tracks; ++n)
        names.TrackTitles[size_t(n)] = lines[size_t(n) + 2];
    for (const TImportArtistMode mode :
         {TImportArtistMode::FromTitle, TImportArtistMode::FromTrack, TImportArtistMode::Auto}) {
        format.ArtistMode = mode;
        for (int n = 0; n < tracks; ++n) {
            const std::string name = GetTrackFileName(format, &names, n);
            if (const std::string fault = FuzzNameFault(name); !fault.empty())
                return FuzzBroken("the name of track " + std::to_string(n + 1) + " " + fault + ": " + name);
            if (GetTrackTitle(format, &names, n).empty())
                return FuzzBroken("track " + std::to_string(n + 1) + " has no title");
        }
    }
    const std::string folder = CutFileName(CleanFileName(SplitDiscTitle(names.DTitle).Title));
    if (const std::string fault = FuzzNameFault(folder); !folder.empty() && !fault.empty())
        return FuzzBroken("the sub-folder " + fault + ": " + folder);
    return FuzzAccepted(GetTrackFileName(format, &names, 0));
}
