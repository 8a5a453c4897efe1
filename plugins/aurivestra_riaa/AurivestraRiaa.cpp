// The inverse RIAA and record equalisation plug-in. Its own parameters:
//   10 (get) the number of curves; 91 (set) the curve whose texts are read next; 100, 101, ...
//   (get) that curve's name, one character each, ended by 0; 200, 201, ... its description;
//   11 the curve; 12 the level in dB (-30..0); 13 the step: 1 undoes the recording curve of a
//   transfer made without a phono pre-amplifier (the curve's playback equalisation), 0 moves a
//   transfer played with RIAA equalisation to the curve (its playback curve over RIAA's);
//   14 the rumble filter on (1) or off; -1 with 0 sets all of them back before a run.
// It works on floats, in either channel as the program says, and runs live as well.
#define ARV_FILTER_PLUGIN
#include "filterengines/plugin/FilterPluginExports.h"

#include "RiaaEqualiser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace {

struct TSettings {
    int32_t Curve = 0;
    int32_t LevelDb = -15;
    bool InverseRiaa = true;
    bool Rumble = false;
};

struct TState {
    TSettings Settings;
    std::array<bool, 2> ChannelOn{true, true};
    bool Stereo = true;
    double Rate = 0;
    double Gain = 1;
    std::array<TBiquadChain, 2> Chains;   // per channel
    bool Stale = true;                    // the settings changed since the chains were made
    int32_t TextCurve = 0;
};

TState state;

// The chains for the settings at the current rate; false when the rate cannot be served.
bool Design()
{
    const auto curve = DesignPlayback(RecordCurves()[size_t(state.Settings.Curve)], state.Rate);
    const auto riaa = DesignPlayback(RecordCurves().front(), state.Rate);
    if (!curve || !riaa)
        return false;
    TBiquadChain chain = *curve;
    if (!state.Settings.InverseRiaa) {
        const TBiquadChain undo = Inverse(*riaa);
        chain.insert(chain.end(), undo.begin(), undo.end());
    }
    if (state.Settings.Rumble) {
        const TBiquadChain rumble = DesignRumbleFilter(state.Rate);
        chain.insert(chain.end(), rumble.begin(), rumble.end());
    }
    state.Chains = {chain, chain};
    state.Gain = std::pow(10.0, state.Settings.LevelDb / 20.0);
    state.Stale = false;
    return true;
}

// Character Index of the name or description of the curve chosen for reading; 0 past its end
// and for a curve that does not exist.
int32_t TextChar(bool aDescription, int32_t aIndex)
{
    const auto curves = RecordCurves();
    if (state.TextCurve < 0 || size_t(state.TextCurve) >= curves.size())
        return 0;
    const TRecordCurve& curve = curves[size_t(state.TextCurve)];
    const std::string_view text = aDescription ? curve.Description : curve.Name;
    return aIndex >= 0 && size_t(aIndex) < text.size() ? int32_t(static_cast<unsigned char>(text[size_t(aIndex)])) : 0;
}

// Equalises the enabled channels of Frames frames of full scale Scale in place.
template <class T>
bool Equalise(T* aBuffer, int32_t aFrames, double aScale)
{
    if (state.Stale && !Design())
        return false;
    const int channels = state.Stereo ? 2 : 1;
    for (int c = 0; c < channels; ++c) {
        if (!state.ChannelOn[size_t(c)])
            continue;
        TBiquadChain& chain = state.Chains[size_t(c)];
        for (int32_t i = 0; i < aFrames; ++i) {
            double v = aBuffer[2 * i + c] / aScale;
            for (TBiquad& s : chain)
                v = s.Step(v);
            v *= state.Gain * aScale;
            if constexpr (std::is_integral_v<T>)
                aBuffer[2 * i + c] = T(std::clamp(std::nearbyint(v), -aScale, aScale - 1));
            else
                aBuffer[2 * i + c] = T(v);
        }
    }
    return true;
}

}   // namespace

extern "C" {

void Name(char* aBuffer, int32_t aSize)
{
    std::snprintf(aBuffer, size_t(aSize), "Aurivestra inverse RIAA and record equalisation");
}
void ShortName(char* aBuffer, int32_t aSize) { std::snprintf(aBuffer, size_t(aSize), "RIAA"); }
int32_t Version(void) { return 0x06280000; }   // 6.40
int32_t Bits(void) { return 32; }
int32_t Float(void) { return 1; }
int32_t RealTime(void) { return 1; }

void SetParameter(int32_t aIndex, int32_t aValue)
{
    switch (aIndex) {
    case -1:
        if (aValue == 0)
            state.Settings = TSettings();
        state.Stale = true;
        break;
    case 0:
    case 1:
        state.ChannelOn[size_t(aIndex)] = aValue != 0;
        break;
    case 11:
        state.Settings.Curve = std::clamp<int32_t>(aValue, 0, int32_t(RecordCurves().size()) - 1);
        state.Stale = true;
        break;
    case 12:
        state.Settings.LevelDb = std::clamp<int32_t>(aValue, -30, 0);
        state.Stale = true;
        break;
    case 13:
        state.Settings.InverseRiaa = aValue != 0;
        state.Stale = true;
        break;
    case 14:
        state.Settings.Rumble = aValue != 0;
        state.Stale = true;
        break;
    case 91:
        state.TextCurve = aValue;
        break;
    default:
        break;
    }
}

int32_t GetParameter(int32_t aIndex)
{
    if (aIndex >= 100 && aIndex < 200)
        return TextChar(false, aIndex - 100);
    if (aIndex >= 200 && aIndex < 1200)
        return TextChar(true, aIndex - 200);
    switch (aIndex) {
    case 10:
        return int32_t(RecordCurves().size());
    case 11:
        return state.Settings.Curve;
    case 12:
        return state.Settings.LevelDb;
    case 13:
        return state.Settings.InverseRiaa ? 1 : 0;
    case 14:
        return state.Settings.Rumble ? 1 : 0;
    default:
        return 0;
    }
}

int32_t BeginProcess(int32_t aRate, int32_t aStereo, int32_t)
{
    state.Rate = aRate;
    state.Stereo = aStereo != 0;
    return Design() ? 1 : 0;
}

int32_t Process(int16_t* aBuffer, int32_t aFrames) { return Equalise(aBuffer, aFrames, 32768.0) ? 1 : 0; }

int32_t Process32(void* aBuffer, int32_t aFrames)
{
    return Equalise(static_cast<float*>(aBuffer), aFrames, 1.0) ? 1 : 0;
}

int32_t EndProcess(void) { return 1; }
}
