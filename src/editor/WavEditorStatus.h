#pragma once
// The texts of the editor window's status line: levels in percent or dB, the zoom factor, and
// the default line with the levels of the document and of the selection.
#include <array>
#include <cstdint>
#include <string>

class TTxtRscAbstract;

// Levels below this count as it in dB (-186.6 dB).
inline constexpr double LowestLevel = 4.656613e-10;

// Level 0..1 with one decimal: in percent (VolumeMode 0) or in dB.
std::string LevelToText(double aLevel, int aVolumeMode);
// Two decimals below 10, one below 100, none from 100 on; trailing zeros and point removed.
std::string ZoomFactorText(double aFactor);

struct TStatusLevels {
    bool Stereo = true;
    int VolumeMode = 0;
    std::array<float, 2> Document{};
    int64_t Length = 0;
    bool HasSelection = false;
    std::array<float, 2> Selection{};
    int64_t SelectedFrames = 0;
    double ZoomFactor = 1;
    bool WholeVisible = true;
    int64_t VisibleFrames = 0;
};
// "Total L=.. R=.. N=.. Samples", the selection likewise, then the zoom, with the texts of the
// editor's table.
std::string LevelStatusText(const TStatusLevels& aLevels, const TTxtRscAbstract& aTexts);
