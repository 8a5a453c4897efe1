// A gain (parameter 2, in thousandths; 1000 at first) in the sample format chosen at build time:
// 16-bit, 32-bit integers or floats, with the short name chosen then, if any. It runs live as
// well. Parameter 3 set to 1 makes it refuse every block; parameter 4 set to 1 makes both channels
// of each frame their mean first, as a plug-in that mixes its channels does.
#define ARV_FILTER_PLUGIN
#include "filterengines/plugin/FilterPluginExports.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

double gain = 1.0;
bool refuse = false;
bool mean = false;

template <class T>
void MixChannels(T* aBuffer, int32_t aFrames)
{
    if (!mean)
        return;
    for (int32_t i = 0; i < aFrames; ++i)
        aBuffer[2 * i] = aBuffer[2 * i + 1] = T((double(aBuffer[2 * i]) + double(aBuffer[2 * i + 1])) / 2);
}

template <class T>
void Scale(T* aBuffer, int32_t aFrames, double aMax)
{
    MixChannels(aBuffer, aFrames);
    for (int32_t i = 0; i < 2 * aFrames; ++i)
        aBuffer[i] = T(std::clamp(std::nearbyint(double(aBuffer[i]) * gain), -aMax - 1, aMax));
}

}   // namespace

extern "C" {

void Name(char* aBuffer, int32_t aSize) { std::snprintf(aBuffer, size_t(aSize), "Test gain %d", GAIN_BITS); }
#ifdef GAIN_SHORT_NAME
void ShortName(char* aBuffer, int32_t aSize) { std::snprintf(aBuffer, size_t(aSize), "%s", GAIN_SHORT_NAME); }
#endif
int32_t Version(void) { return 0x01050000; }
int32_t RealTime(void) { return 1; }
int32_t Bits(void) { return GAIN_BITS; }
// Leaves its mark: the settings file exists once the host has named it.
void ConfigFile(const char* aPath)
{
    if (FILE* f = std::fopen(aPath, "a"))
        std::fclose(f);
}
#ifdef GAIN_FLOAT
int32_t Float(void) { return 1; }
#endif
void SetParameter(int32_t aIndex, int32_t aValue)
{
    if (aIndex == 2)
        gain = aValue / 1000.0;
    if (aIndex == 3)
        refuse = aValue != 0;
    if (aIndex == 4)
        mean = aValue != 0;
}
int32_t GetParameter(int32_t aIndex) { return aIndex == 2 ? int32_t(std::lrint(gain * 1000)) : 0; }

int32_t Process(int16_t* aBuffer, int32_t aFrames)
{
    if (refuse)
        return 0;
    Scale(aBuffer, aFrames, 32767.0);
    return 1;
}

int32_t Process32(void* aBuffer, int32_t aFrames)
{
    if (refuse)
        return 0;
#ifdef GAIN_FLOAT
    auto* x = static_cast<float*>(aBuffer);
    MixChannels(x, aFrames);
    for (int32_t i = 0; i < 2 * aFrames; ++i)
        x[i] = float(x[i] * gain);
#else
    Scale(static_cast<int32_t*>(aBuffer), aFrames, 2147483647.0);
#endif
    return 1;
}
}
