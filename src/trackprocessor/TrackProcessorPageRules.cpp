/*
 * Decides, without touching a window, which wizard pages a start method enables and which one
 * comes first, checks or moves track borders against a time grid, and takes a CD source text
 * apart. The two page functions have to agree: the page FirstPageForStartMethod leads to must be
 * enabled in the set from PagesForStartMethod. In the same way MoveTracksOntoTimeGrid snaps the
 * two borders that TracksOnTimeGrid tests. Nothing is kept between calls.
 */
#include "trackprocessor/TrackProcessorPageRules.h"

#include "trackprocessor/ArvTrackProcessorText.h"
#include "trackprocessor/ArvTrackProcessorTrack.h"

#include <charconv>

namespace {

using P = TTrackProcessorPageIndex;

void Enable(TTrackProcessorPageSet& aSet, P aPage, bool aOn) { aSet[size_t(aPage)] = aOn; }

std::string Trimmed(const std::string& aText)
{
    const size_t first = aText.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return aText.substr(first, aText.find_last_not_of(" \t\r\n") - first + 1);
}

}   // namespace

TTrackProcessorPageSet PagesForStartMethod(int aMethod, bool aFromCD)
{
    TTrackProcessorPageSet pages;
    pages.fill(true);
    Enable(pages, P::Welcome, false);
    Enable(pages, P::User, aMethod == 3);
    // Only methods 0 to 2 scan, and only without a CD source; with method 3 User is open while
    // Scan and Track stay shut.
    const bool scans = aMethod >= 0 && aMethod <= 2 && !aFromCD;
    Enable(pages, P::Scan, scans);
    Enable(pages, P::Track, scans);
    Enable(pages, P::Params, aMethod >= 0);
    Enable(pages, P::Process, aMethod >= 0);
    return pages;
}

TTrackProcessorPageIndex FirstPageForStartMethod(int aMethod, bool aFromCD)
{
    // The CD case is decided first, since a CD source leaves Scan disabled whatever the method.
    if (aFromCD)
        return P::Params;
    switch (aMethod) {
    case 3:
        return P::User;
    case 4:
        return P::SessionList;
    case 5:
    case 6:
        return P::BatchWizard;
    default:
        return P::Scan;
    }
}

bool TracksOnTimeGrid(const TTrackProcessorTracks& aTracks, int32_t aRate, int32_t aGrid)
{
    for (int i = 1; i <= aTracks.Count(); ++i) {
        const TTrackProcessorTrack& t = *aTracks.Track(i);
        // Stop is the last frame inside the track, so the border tested is Stop + 1: a track
        // 0..999 ends at border 1000.
        if (SnapToTimeGrid(t.Start, aRate, aGrid) != t.Start || SnapToTimeGrid(t.Stop + 1, aRate, aGrid) != t.Stop + 1)
            return false;
    }
    return true;
}

void MoveTracksOntoTimeGrid(TTrackProcessorTracks& aTracks, int32_t aRate, int32_t aGrid)
{
    for (int i = 1; i <= aTracks.Count(); ++i) {
        TTrackProcessorTrack& t = *aTracks.Track(i);
        t.Start = SnapToTimeGrid(t.Start, aRate, aGrid);
        t.Stop = SnapToTimeGrid(t.Stop + 1, aRate, aGrid) - 1;
    }
}

std::optional<TCDSourceText> ParseCDSourceText(const std::string& aText)
{
    if (aText.size() < 7)
        return std::nullopt;
    const std::string text = Trimmed(aText.substr(6));
    const size_t bar1 = text.find('|');
    // A bar not found passes npos on, so the one test of bar3 covers all three.
    const size_t bar2 = bar1 == std::string::npos ? bar1 : text.find('|', bar1 + 1);
    const size_t bar3 = bar2 == std::string::npos ? bar2 : text.find('|', bar2 + 1);
    if (bar3 == std::string::npos)
        return std::nullopt;
    TCDSourceText result;
    result.DiscName = Trimmed(text.substr(0, bar1));
    const std::string frames = Trimmed(text.substr(bar1 + 1, bar2 - bar1 - 1));
    const std::string volume = Trimmed(text.substr(bar2 + 1, bar3 - bar2 - 1));
    result.Description = text.substr(bar3 + 1);
    const auto [framesEnd, framesError] = std::from_chars(frames.data(), frames.data() + frames.size(), result.Frames);
    // The volume is written in the C locale's form whatever the user's locale.
    const auto [volumeEnd, volumeError] =
        std::from_chars(volume.data(), volume.data() + volume.size(), result.VolumePercent, std::chars_format::fixed);
    // from_chars stops at the first character it cannot use, so the end must be reached too: "12x"
    // is refused. Written as !(x > 0), the volume test also refuses NaN.
    if (result.DiscName.empty() || framesError != std::errc() || framesEnd != frames.data() + frames.size() ||
        result.Frames < 1 || volume.empty() || volumeError != std::errc() ||
        volumeEnd != volume.data() + volume.size() || !(result.VolumePercent > 0))
        return std::nullopt;
    return result;
}
