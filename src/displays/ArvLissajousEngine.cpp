/*
 * Maps stereo frames to points of an X/Y picture and keeps the display's one colour choice in the
 * settings file; silence lands in the centre.
 */
#include "displays/ArvLissajousEngine.h"

#include "displays/ArvFFTdisplayEngine.h"
#include "platform/IniFile.h"

#include <algorithm>
#include <cmath>

namespace {

int Limited(double aValue, int aExtent) { return int(std::nearbyint(std::clamp(aValue, 0.0, double(aExtent - 1)))); }

}   // namespace

// Both channels at 0.5 on a 400 x 400 picture at zoom 1 give x 200, y 300; louder frames stop at
// the edge.
QPoint LissajousPoint(TStereoSample aFrame, int aWidth, int aHeight, int aZoom)
{
    const double l = FiniteSample(aFrame.Left), r = FiniteSample(aFrame.Right);
    return {Limited(aWidth / 2.0 + aZoom * aWidth * (l - r) / 4.0, std::max(1, aWidth)),
            Limited(aHeight / 2.0 + aZoom * aHeight * (l + r) / 4.0, std::max(1, aHeight))};
}

TLissajousSettings ReadLissajousSettings(const TCustomIniReader& aIni)
{
    TLissajousSettings s;
    s.Black = aIni.ReadBool(LissajousSection, "Black", s.Black);
    return s;
}

void WriteLissajousSettings(TCustomIniFile& aIni, const TLissajousSettings& aSettings)
{
    aIni.WriteBool(LissajousSection, "Black", aSettings.Black);
}
