#pragma once
// The X/Y display's arithmetic without a window: where a frame lands on the picture, and the
// colours it is drawn in as they stand in the settings file.
#include "dsp/StereoSample.h"

#include <QPoint>

class TCustomIniFile;
class TCustomIniReader;

// Where a frame lands on a picture Width x Height at Zoom (1..9), inside the picture.
QPoint LissajousPoint(TStereoSample aFrame, int aWidth, int aHeight, int aZoom);

// The zoom is chosen afresh in each session; only the colours are kept.
struct TLissajousSettings {
    bool Black = true;
    bool operator==(const TLissajousSettings&) const = default;
};
inline constexpr char LissajousSection[] = "LissajousDisplay";
// The settings in [LissajousDisplay]; a value that is not there keeps its default.
TLissajousSettings ReadLissajousSettings(const TCustomIniReader& aIni);
void WriteLissajousSettings(TCustomIniFile& aIni, const TLissajousSettings& aSettings);
