#pragma once
// The wizard's rules that need no window: which pages a start method opens and where it leads,
// whether the tracks lie on the time grid and how they are moved onto it, and the parts of a
// session's CD source text.
#include "trackprocessor/TrackProcessorPage.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class TTrackProcessorTracks;

using TTrackProcessorPageSet = std::array<bool, TrackProcessorPageCount>;

// The pages enabled once Next leaves the welcome page with Method (0..6); the welcome page itself
// is then disabled.
TTrackProcessorPageSet PagesForStartMethod(int aMethod, bool aFromCD);
// The page Next shows after the welcome page.
TTrackProcessorPageIndex FirstPageForStartMethod(int aMethod, bool aFromCD);

// Every track starts on the grid and ends one frame before it.
bool TracksOnTimeGrid(const TTrackProcessorTracks& aTracks, int32_t aRate, int32_t aGrid);
// Start = SnapToTimeGrid(Start), Stop = SnapToTimeGrid(Stop + 1) - 1 for every track.
void MoveTracksOntoTimeGrid(TTrackProcessorTracks& aTracks, int32_t aRate, int32_t aGrid);

// "CDROM:" name | frames | volume percent | description.
struct TCDSourceText {
    std::string DiscName;
    int64_t Frames = 0;
    double VolumePercent = 100;
    std::string Description;
};
// None when a part is missing or invalid.
std::optional<TCDSourceText> ParseCDSourceText(const std::string& aText);
