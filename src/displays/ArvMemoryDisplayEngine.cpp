/*
 * Gathers per-second memory figures into a ring of samples and picks the value and time grids for
 * drawing them. Tick fills one slot until enough seconds have passed, stamps it and moves on.
 */
#include "displays/ArvMemoryDisplayEngine.h"

#include "platform/IniFile.h"

#include <algorithm>

namespace {

// Ordered from largest to smallest; MemoryScaleFor keeps the last row that fits and relies on
// this.
constexpr std::array<TMemoryScale, 23> ScaleRows{
    {{16384, 3000}, {8192, 2000}, {5120, 1000}, {4096, 1000}, {3072, 500}, {2048, 500}, {1024, 200}, {768, 200},
     {640, 100},    {512, 100},   {384, 100},   {320, 50},    {256, 50},   {192, 50},   {128, 20},   {96, 20},
     {64, 10},      {48, 10},     {32, 5},      {24, 5},      {16, 5},     {8, 2},      {4, 1}}};
constexpr std::array<int, 9> TimeSteps{7200, 3600, 1800, 900, 600, 300, 180, 120, 60};

}   // namespace

TMemoryScale MemoryScaleFor(int64_t aLargest)
{
    TMemoryScale top = ScaleRows.front();
    // 20,000 MB doubles the top row once, to 32,768 with step 6000. The 2^50 bound ends the
    // doubling before it can overflow.
    while (top.Largest < aLargest && top.Largest < (int64_t(1) << 50)) {
        top.Largest *= 2;
        top.Step *= 2;
    }
    if (top.Largest > ScaleRows.front().Largest)
        return top;
    TMemoryScale chosen = ScaleRows.front();
    for (const TMemoryScale& row : ScaleRows)
        if (row.Largest >= aLargest)
            chosen = row;
    return chosen;
}

int MemoryTimeStep(int aInterval)
{
    // At interval 12 the span is 3600 s; 900 is the first step to fit four times.
    const int64_t span = int64_t(std::max(1, aInterval)) * TMemoryHistory::Samples;
    for (const int step : TimeSteps)
        if (span / step >= 4)
            return step;
    return 60;
}

bool TMemoryHistory::Tick(const TMemoryHistorySample& aFigures, bool aWithProcess, int64_t aNow, int aInterval)
{
    TMemoryHistorySample& s = ring[size_t(position)];
    ++ticks;
    // The first tick overwrites what the slot held a full round ago; later ticks keep the tightest
    // moment, the least available and the most used.
    if (ticks == 1) {
        s = aFigures;
        s.Time = 0;
    } else {
        s.AvailPhys = std::min(s.AvailPhys, aFigures.AvailPhys);
        s.AvailPage = std::min(s.AvailPage, aFigures.AvailPage);
        s.AvailVirtual = std::min(s.AvailVirtual, aFigures.AvailVirtual);
        s.WorkingSet = std::max(s.WorkingSet, aFigures.WorkingSet);
        s.PageUsage = std::max(s.PageUsage, aFigures.PageUsage);
    }
    if (!aWithProcess)
        s.WorkingSet = s.PageUsage = 0;
    if (ticks < std::max(1, aInterval))
        return false;
    s.Time = aNow;
    position = (position + 1) % Samples;
    ticks = 0;
    return true;
}

void TMemoryHistory::Reset()
{
    // The write position may stay where it is, since all slots are now equally empty.
    ring = {};
    ticks = 0;
}

TMemoryDisplaySettings ReadMemoryDisplaySettings(const TCustomIniReader& aIni)
{
    TMemoryDisplaySettings s;
    s.Interval = std::clamp(aIni.ReadInteger(MemoryDisplaySection, "Interval", s.Interval), 1, 120);
    s.Text = aIni.ReadBool(MemoryDisplaySection, "Text", s.Text);
    return s;
}

void WriteMemoryDisplaySettings(TCustomIniFile& aIni, const TMemoryDisplaySettings& aSettings)
{
    aIni.WriteInteger(MemoryDisplaySection, "Interval", aSettings.Interval);
    aIni.WriteBool(MemoryDisplaySection, "Text", aSettings.Text);
}
