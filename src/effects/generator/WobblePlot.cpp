/*
 * Turns bins, levels and frequencies into pixel positions for the wobble window. X and Y hold the
 * two scales, and the curve points and both sets of grid lines go through them, so curves and grid
 * stay aligned. An object is fixed at construction; a new size, range or rate needs a new one.
 */
#include "effects/generator/WobblePlot.h"

#include "effects/generator/WobbleMonitor.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int SmallestSide = 10;
constexpr int LabelRoom = 10;   // no level line this close to the bottom

std::string FrequencyLabel(int aHz)
{
    if (aHz >= 1000)
        return std::to_string(aHz / 1000) + " kHz";
    return "0." + std::to_string(aHz / 100) + " kHz";
}

}   // namespace

TWobblePlot::TWobblePlot(int aWidth, int aHeight, int aMonitorRange, bool aLog, int aRate)
    : w(std::max(aWidth - 1, SmallestSide)), h(std::max(aHeight - 1, SmallestSide)), decades(1 - aMonitorRange / 20.0),
      log(aLog), rate(aRate)
{
}

int TWobblePlot::X(double aBin) const
{
    // The factor 9 and the added 1 map bin 0 to log10(1) = 0 and bin 2048 to log10(10) = 1, thus
    // the full width.
    if (log)
        return int(std::nearbyint(std::log10(9 * aBin / WobbleBins + 1) * w));
    return int(std::nearbyint(w * aBin / WobbleBins));
}

int TWobblePlot::Y(double aLevel) const
{
    // Catches level 0 too, whose logarithm would be minus infinity.
    if (aLevel / 10 < std::pow(10.0, -decades))
        return h;
    // With a range of -100 dB, decades is 6; at h = 600 a level of 10 gives 0, 1.0 gives 100 and
    // 0.1 gives 200.
    return -int(std::nearbyint(std::log10(aLevel / 10) * h / decades));
}

std::vector<TWobblePoint> TWobblePlot::Curve(std::span<const double> aLevels) const
{
    std::vector<TWobblePoint> points(static_cast<size_t>(WobbleBins));
    for (int i = 1; i < WobbleBins; ++i)
        points[size_t(i)] = {X(i), Y(aLevels[size_t(i)])};
    points[0] = points[1];
    return points;
}

std::vector<TWobbleGridLine> TWobblePlot::LevelLines() const
{
    std::vector<TWobbleGridLine> lines;
    const int count = int(std::nearbyint(decades));
    for (int c = 0; c < count; ++c) {
        const int y = Y(std::pow(10.0, -c));
        // The last step falls on the bottom row itself when the range is a multiple of 20 dB, and
        // is dropped here.
        if (y < h - LabelRoom)
            lines.push_back({y, " " + std::to_string(-20 * c) + " dB "});
    }
    return lines;
}

std::vector<TWobbleGridLine> TWobblePlot::FrequencyLines() const
{
    const double half = rate / 2.0;
    // At 44100 Hz half is 22050, so lines stand every 2000 Hz up to 22000.
    const int step = half < 20000 ? 1000 : half < 40000 ? 2000 : 5000;
    std::vector<int> frequencies;
    for (int f = step; f < half; f += step)
        frequencies.push_back(f);
    if (log) {
        // Below the first step the logarithmic scale has room for three more lines.
        const int more[3][3] = {{500, 200, 100}, {1000, 500, 200}, {2000, 1000, 500}};
        const int(&extra)[3] = more[step == 1000 ? 0 : step == 2000 ? 1 : 2];
        frequencies.insert(frequencies.end(), std::begin(extra), std::end(extra));
    }
    std::vector<TWobbleGridLine> lines;
    for (const int f : frequencies)
        lines.push_back({X(f * WobbleBins / half), FrequencyLabel(f)});
    return lines;
}
