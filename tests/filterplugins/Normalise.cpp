// Scales the range so that its largest value becomes half of full scale: the analysis passes
// find that value first. It asks for as many passes as parameter 2 says (1 at first), may be
// told to fail at the end of one (parameter 3 = 1), and keeps what happened: GetParameter 10
// gives the passes finished before the first processed block, 11 the blocks processed.
#define ARV_FILTER_PLUGIN
#include "filterengines/plugin/FilterPluginExports.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

int32_t passesWanted = 1, passesDone = 0, passesBeforeProcess = -1, processed = 0;
bool failEndScan = false;
int32_t peak = 0;

}   // namespace

extern "C" {

void Name(char* aBuffer, int32_t aSize) { std::snprintf(aBuffer, size_t(aSize), "Test normaliser"); }
void SetParameter(int32_t aIndex, int32_t aValue)
{
    if (aIndex == 0) {   // a new run
        passesDone = 0;
        passesBeforeProcess = -1;
        processed = 0;
    } else if (aIndex == 2)
        passesWanted = aValue;
    else if (aIndex == 3)
        failEndScan = aValue != 0;
}
int32_t GetParameter(int32_t aIndex) { return aIndex == 10 ? passesBeforeProcess : aIndex == 11 ? processed : 0; }

int32_t NeedScan(void) { return passesDone < passesWanted; }
int32_t BeginScan(int32_t, int32_t, int32_t)
{
    peak = 0;
    return 1;
}
int32_t Scan(int16_t* aBuffer, int32_t aFrames)
{
    for (int32_t i = 0; i < 2 * aFrames; ++i)
        if (std::abs(aBuffer[i]) > peak)
            peak = std::abs(aBuffer[i]);
    return 1;
}
int32_t EndScan(void)
{
    ++passesDone;
    return !failEndScan;
}

int32_t BeginProcess(int32_t, int32_t, int32_t)
{
    passesBeforeProcess = passesDone;
    processed = 0;
    return peak > 0;
}

int32_t Process(int16_t* aBuffer, int32_t aFrames)
{
    ++processed;
    for (int32_t i = 0; i < 2 * aFrames; ++i)
        aBuffer[i] = int16_t(std::lrint(aBuffer[i] * 16384.0 / peak));
    return 1;
}
}
