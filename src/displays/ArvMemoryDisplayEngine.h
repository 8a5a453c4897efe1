#pragma once
// The memory display's history and scales without a window: 300 samples of the machine's and the
// program's memory in megabytes (64-bit: no size wraps), stamped by a monotonic clock, and the
// vertical and time grids the graphs use.
#include <array>
#include <cstdint>

class TCustomIniFile;
class TCustomIniReader;

// How the memory display shows itself: figures as text, or graphs over Interval seconds a step.
struct TMemoryDisplaySettings {
    int Interval = 1;   // 1..120
    bool Text = true;
    bool operator==(const TMemoryDisplaySettings&) const = default;
};
inline constexpr char MemoryDisplaySection[] = "MemoryDisplay";
// The settings in [MemoryDisplay], the interval held in its range; a value that is not there
// keeps its default.
TMemoryDisplaySettings ReadMemoryDisplaySettings(const TCustomIniReader& aIni);
void WriteMemoryDisplaySettings(TCustomIniFile& aIni, const TMemoryDisplaySettings& aSettings);

struct TMemoryHistorySample {
    int64_t Time = 0;   // seconds of the monotonic clock when the sample was complete; 0 empty
    int64_t AvailPhys = 0, AvailPage = 0, AvailVirtual = 0;   // smallest seen, MB
    int64_t WorkingSet = 0, PageUsage = 0;                    // largest seen, MB
};

struct TMemoryScale {
    int64_t Largest;   // MB at the top
    int64_t Step;      // MB between grid lines
};
// The smallest row of the table whose top still holds Largest; above 16,384 MB the top row is
// doubled until it does.
TMemoryScale MemoryScaleFor(int64_t aLargest);
// The time grid's step for a window of Interval x 300 seconds: the first of 2 h, 1 h, 30, 15,
// 10, 5, 3, 2 and 1 min that gives at least four lines.
int MemoryTimeStep(int aInterval);

class TMemoryHistory {
public:
    static constexpr int Samples = 300;

    // One second: the figures (MB) go into the current sample; after Interval ticks it is stamped
    // with Now and the next one begins. True when a sample was completed.
    bool Tick(const TMemoryHistorySample& aFigures, bool aWithProcess, int64_t aNow, int aInterval);
    void Reset();
    const std::array<TMemoryHistorySample, Samples>& Ring() const { return ring; }
    int WritePosition() const { return position; }

private:
    std::array<TMemoryHistorySample, Samples> ring{};
    int position = 0;
    int ticks = 0;
};
