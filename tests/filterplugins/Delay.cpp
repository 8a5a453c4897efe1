// Delays both channels by 100 frames (in floats) and tells the host so; it keeps the size of
// every block it was handed, read back through GetParameter: 1000 the count, 1001.. the sizes.
#define ARV_FILTER_PLUGIN
#include "filterengines/plugin/FilterPluginExports.h"

#include <array>
#include <cstdio>
#include <vector>

namespace {

constexpr int32_t Delay = 100;
std::array<float, 2 * Delay> line{};
int32_t at = 0;
std::vector<int32_t> blocks;

}   // namespace

extern "C" {

void Name(char* aBuffer, int32_t aSize) { std::snprintf(aBuffer, size_t(aSize), "Test delay"); }
void ShortName(char* aBuffer, int32_t aSize) { std::snprintf(aBuffer, size_t(aSize), "Delay"); }
int32_t RealTime(void) { return 1; }
int32_t Bits(void) { return 32; }
int32_t Float(void) { return 1; }
int32_t SampleDelay(void) { return Delay; }

int32_t BeginProcess(int32_t, int32_t, int32_t)
{
    line.fill(0);
    at = 0;
    blocks.clear();
    return 1;
}

int32_t Process(int16_t*, int32_t) { return 0; }

int32_t Process32(void* aBuffer, int32_t aFrames)
{
    auto* x = static_cast<float*>(aBuffer);
    blocks.push_back(aFrames);
    for (int32_t i = 0; i < 2 * aFrames; ++i) {
        const float out = line[size_t(at)];
        line[size_t(at)] = x[i];
        x[i] = out;
        at = (at + 1) % int32_t(line.size());
    }
    return 1;
}

int32_t GetParameter(int32_t aIndex)
{
    if (aIndex == 1000)
        return int32_t(blocks.size());
    if (aIndex > 1000 && aIndex <= 1000 + int32_t(blocks.size()))
        return blocks[size_t(aIndex - 1001)];
    return 0;
}
}
