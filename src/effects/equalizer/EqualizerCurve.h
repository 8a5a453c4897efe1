#pragma once
// The graphic equalizer's settings and the gain curve they make: 1 to 10 points (frequency, gain
// in dB) joined linearly in dB over linear frequency, Range dB down outside them, times the
// volume. The window, the curve editor, the live engine and the offline filter share it.
#include <array>
#include <span>
#include <string>

class TCustomIniReader;

struct TEqualizerPoint {
    int Frequency = 0;   // Hz
    int Gain = 0;        // dB
    bool operator==(const TEqualizerPoint&) const = default;
};

struct TEqualizerCfg {
    static constexpr int MaxPoints = 10;
    int Mode = 1;        // 0 convolution, 1 MDCT transform
    int Bits = 11;       // 5 .. 14: the size is 2^Bits
    int Range = 20;      // 10 .. 100 in steps of 5
    int Volume = 0;      // -20 .. 20 dB
    int NumSlider = 7;   // 1 .. 10 points in use
    std::array<TEqualizerPoint, MaxPoints> Sliders{};
    std::string Preset;
    bool operator==(const TEqualizerCfg&) const = default;
};

// The points of a settings section beside the editor's place in it.
struct TEqualizerSection {
    TEqualizerCfg Cfg;
    int Zoom = 1;
    int Scroll = 0;
};

constexpr int EqualizerCurveLength = 1 << 14;
constexpr int EqualizerMinBits = 5;
constexpr int EqualizerMaxBits = 14;

// The curve's length for the settings: 2^Bits, halved for convolution.
int EqualizerCurveSize(const TEqualizerCfg& aCfg) noexcept;

// The default frequency of every point when Count points are in use, halved below 40 kHz and
// again below 20 kHz of sample rate.
std::array<int, TEqualizerCfg::MaxPoints> EqualizerDefaultFrequencies(int aCount, int aSampleRate) noexcept;
// Count points (held to 1 .. 10) at their default frequencies, every gain 0.
void SetEqualizerPointCount(TEqualizerCfg& aCfg, int aCount, int aSampleRate) noexcept;

// Fills the first EqualizerCurveSize values of Curve with linear gains; false, and nothing
// changed, when the last point in use has no frequency. A single point lights only its own bin.
bool ComputeEqualizerCurve(const TEqualizerCfg& aCfg, int aSampleRate, std::span<float> aCurve) noexcept;

// [Equalizer] Mode and Bits (a section without "Mode" has its size at 2^11), then Section's
// points, held to the controls' ranges; a malformed point text gives that point's default.
TEqualizerSection ReadEqualizerSection(const TCustomIniReader& aIni, const std::string& aSection, int aSampleRate);

// A frequency dragged to Raw Hz for point Index: in steps of 100 Hz (zoom below 2), 50 Hz or
// 10 Hz (zoom 5 and more), kept a step away from the neighbours and within 0 .. half the rate.
int DraggedEqualizerFrequency(const TEqualizerCfg& aCfg, int aIndex, double aRaw, int aZoom, int aSampleRate) noexcept;

struct TEqualizerPreset {
    const char* NameKey;
};
constexpr int EqualizerBuiltInPresetCount = 11;
// The built-in presets' name keys, in index order.
std::span<const TEqualizerPreset> EqualizerBuiltInPresets() noexcept;
// The built-in preset Index applied to the settings (Mode, Bits and Preset kept).
void ApplyEqualizerBuiltInPreset(TEqualizerCfg& aCfg, int aIndex, int aSampleRate) noexcept;
