#pragma once
// Where the wobble window draws: bins across (linear or logarithmic), levels down from +20 dB
// at the top to the monitor range at the bottom, the curves' points and the grid with its
// labels.
#include <span>
#include <string>
#include <vector>

struct TWobblePoint {
    int X = 0, Y = 0;
    bool operator==(const TWobblePoint&) const = default;
};

// A grid line at Pos (y of a level line, x of a frequency line) and its label.
struct TWobbleGridLine {
    int Pos = 0;
    std::string Label;
};

class TWobblePlot {
public:
    // A paint box of Width x Height pixels; MonitorRange in dB (-140 .. -40); Rate in Hz.
    TWobblePlot(int aWidth, int aHeight, int aMonitorRange, bool aLog, int aRate);

    int Right() const { return w; }    // the last column
    int Bottom() const { return h; }   // the last row
    int X(double aBin) const;
    int Y(double aLevel) const;   // a level of 1.0 is 0 dB
    // Bins 1 .. 2047 at their levels, point 0 repeating point 1.
    std::vector<TWobblePoint> Curve(std::span<const double> aLevels) const;
    std::vector<TWobbleGridLine> LevelLines() const;
    std::vector<TWobbleGridLine> FrequencyLines() const;

private:
    int w, h;
    double decades;   // D: from +20 dB down to the monitor range
    bool log;
    int rate;
};
