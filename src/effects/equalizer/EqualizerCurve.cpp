/*
 * Turns equalizer settings into a gain curve and fills those settings from an ini section or a
 * built-in preset. Both sources call SetEqualizerPointCount first, since it resets all points, and
 * then write their own gains and frequencies over its defaults. Curve values are linear factors
 * with the overall volume included, one for each bin from 0 Hz up towards half the sample rate.
 * The curve expects its points in ascending frequency, an order DraggedEqualizerFrequency works to
 * keep while a point is moved.
 */
#include "effects/equalizer/EqualizerCurve.h"

#include "platform/IniFile.h"
#include "platform/TextToInt.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

namespace {

constexpr int MinRange = 10, MaxRange = 100, RangeStep = 5, MaxVolume = 20, MaxZoom = 64;

// Row n - 1: the default point frequencies of n points at 44.1 kHz.
constexpr std::array<std::array<int, TEqualizerCfg::MaxPoints>, TEqualizerCfg::MaxPoints> DefaultFrequencies{{
    {1000},
    {0, 22050},
    {0, 5000, 22050},
    {0, 3000, 8000, 22050},
    {0, 2000, 4000, 8000, 22050},
    {0, 2000, 4000, 8000, 12000, 22050},
    {0, 1000, 2000, 4000, 8000, 12000, 22050},
    {0, 1000, 2000, 4000, 8000, 12000, 16000, 22050},
    {0, 1000, 2000, 3000, 5000, 8000, 12000, 16000, 22050},
    {0, 500, 1000, 2000, 3000, 5000, 8000, 12000, 16000, 22050},
}};

// Points beyond Count are not read. Frequencies given here are used as they stand at any sample
// rate, unlike the default ones, which are scaled down for low rates.
struct TBuiltIn {
    TEqualizerPreset Name;
    int Range;
    int Count;
    bool DefaultFrequencies;   // the points keep their default frequencies; Points give gains
    std::array<TEqualizerPoint, TEqualizerCfg::MaxPoints> Points;
    int Volume;
};

// The position in this table is the preset's index, for the names and for the settings alike, so
// reordering rows changes what an index means.
constexpr std::array<TBuiltIn, EqualizerBuiltInPresetCount> BuiltIns{{
    {{"PresetDefault"}, 20, 10, true, {}, 0},
    {{"PresetTelephone"}, 100, 2, false, {{{300, 0}, {4000, 0}}}, 0},
    {{"Preset15kHzLowPassCut"}, 100, 2, false, {{{0, 0}, {15000, 0}}}, 0},
    {{"PresetHumanPhysiologicalCurve"},
     20,
     10,
     true,
     {{{0, 5}, {0, 0}, {0, -5}, {0, -5}, {0, -3}, {0, 0}, {0, 5}, {0, 9}, {0, 12}, {0, 15}}},
     -5},
    {{"PresetDampLowFrequencies"}, 20, 3, false, {{{0, -6}, {1000, 0}, {22050, 0}}}, 0},
    {{"PresetForceLowFrequencies"}, 20, 3, false, {{{0, 6}, {1000, 0}, {22050, 0}}}, -5},
    {{"PresetDampHighFrequencies"}, 20, 3, false, {{{0, 0}, {5000, 0}, {22050, -6}}}, 0},
    {{"PresetForceHighFrequencies"}, 20, 3, false, {{{0, 0}, {5000, 0}, {22050, 6}}}, 0},
    {{"PresetDampMediumFrequencies"}, 20, 4, false, {{{0, 0}, {1000, -6}, {4000, -6}, {22050, 0}}}, 0},
    {{"PresetForceMediumFrequencies"}, 20, 4, false, {{{0, 0}, {1000, 6}, {4000, 6}, {22050, 0}}}, -3},
    {{"PresetDeemphasisCCITTJ17"}, 20, 4, false, {{{0, 0}, {3183, 0}, {10610, -10}, {22050, -10}}}, 0},
}};

// The integer division rounds down to a multiple of 5 after the clamp: 29 becomes 25, 7 becomes 10
// and 130 becomes 100.
int HoldRange(int aRange) { return std::clamp(aRange, MinRange, MaxRange) / RangeStep * RangeStep; }

}   // namespace

int EqualizerCurveSize(const TEqualizerCfg& aCfg) noexcept
{
    const int size = 1 << std::clamp(aCfg.Bits, EqualizerMinBits, EqualizerMaxBits);
    return aCfg.Mode == 0 ? size / 2 : size;
}

std::array<int, TEqualizerCfg::MaxPoints> EqualizerDefaultFrequencies(int aCount, int aSampleRate) noexcept
{
    std::array<int, TEqualizerCfg::MaxPoints> f =
        DefaultFrequencies[size_t(std::clamp(aCount, 1, TEqualizerCfg::MaxPoints) - 1)];
    // Below 40 kHz the table is halved once and below 20 kHz twice, so its top point of 22050
    // becomes 11025 at a rate of 22050 and 5512 at 11025. Higher rates use the table unchanged.
    const int halvings = (aSampleRate < 40000 ? 1 : 0) + (aSampleRate < 20000 ? 1 : 0);
    for (int& v : f)
        v >>= halvings;
    return f;
}

void SetEqualizerPointCount(TEqualizerCfg& aCfg, int aCount, int aSampleRate) noexcept
{
    aCfg.NumSlider = std::clamp(aCount, 1, TEqualizerCfg::MaxPoints);
    const auto f = EqualizerDefaultFrequencies(aCfg.NumSlider, aSampleRate);
    // All entries are rewritten, not just the first NumSlider: gains go to 0 and entries past the
    // count to 0 Hz. Earlier edits are lost, so call this before setting points.
    for (size_t i = 0; i < aCfg.Sliders.size(); ++i)
        aCfg.Sliders[i] = {f[i], 0};
}

bool ComputeEqualizerCurve(const TEqualizerCfg& aCfg, int aSampleRate, std::span<float> aCurve) noexcept
{
    const int n = std::clamp(aCfg.NumSlider, 0, TEqualizerCfg::MaxPoints);
    // Without a point above 0 Hz at the end there is no curve; the caller's buffer is left
    // untouched.
    if (n <= 0 || aCfg.Sliders[size_t(n - 1)].Frequency <= 0)
        return false;
    const int m = std::min(EqualizerCurveSize(aCfg), int(aCurve.size()));
    const double half = std::max(aSampleRate, 1) / 2.0;
    const double volumeGain = std::pow(10.0, aCfg.Volume / 20.0);
    std::fill_n(aCurve.begin(), m, 0.0f);
    // A single point passes one bin and leaves the rest at 0: 1000 Hz at 44.1 kHz with 2048 bins
    // lands on 92.9, so bin 93.
    if (n == 1) {
        // A point at half the rate would light the bin one past the curve: it takes the last.
        const long at = std::lround(m * aCfg.Sliders[0].Frequency / half);
        aCurve[size_t(std::clamp<long>(at, 0, m - 1))] =
            float(std::pow(10.0, aCfg.Sliders[0].Gain / 20.0) * volumeGain);
        return true;
    }
    std::array<double, TEqualizerCfg::MaxPoints> x{}, y{};
    for (size_t j = 0; j < size_t(n); ++j) {
        // Positions stay fractional, so the slopes between points do not depend on rounding to
        // whole bins.
        x[j] = m * aCfg.Sliders[j].Frequency / half;
        y[j] = aCfg.Sliders[j].Gain;
    }
    for (int k = 0; k < m; ++k) {
        // Bins outside the first and last point drop to -Range dB, which is how two points make a
        // band pass: with 300 and 4000 Hz at Range 100, everything outside is scaled by 0.00001.
        double c = -aCfg.Range;
        if (k >= x[0] && k <= x[size_t(n - 1)]) {
            // Finds the first point at or right of the bin, then interpolates in dB over linear
            // frequency. From -6 dB at 0 Hz to 0 dB at 1000 Hz (x = 92.9), bin 46 gets about -3
            // dB, a factor of 0.71.
            size_t l = 1;
            while (l < size_t(n - 1) && k > x[l])
                ++l;
            // Two points at one frequency: the bin between them takes the right one's gain.
            c = x[l] == x[l - 1] ? y[l] : y[l - 1] + (y[l] - y[l - 1]) * (k - x[l - 1]) / (x[l] - x[l - 1]);
        }
        aCurve[size_t(k)] = float(std::pow(10.0, c / 20.0) * volumeGain);
    }
    return true;
}

TEqualizerSection ReadEqualizerSection(const TCustomIniReader& aIni, const std::string& aSection, int aSampleRate)
{
    TEqualizerSection s;
    TEqualizerCfg& cfg = s.Cfg;
    // Mode and size come from the "Equalizer" section even when a preset's section is read, so
    // loading a preset does not change them.
    cfg.Mode = aIni.ReadInteger("Equalizer", "Mode", 1) == 0 ? 0 : 1;
    cfg.Bits = aIni.ValueExists("Equalizer", "Mode")
                   ? std::clamp(aIni.ReadInteger("Equalizer", "Bits", 11), EqualizerMinBits, EqualizerMaxBits)
                   : 11;
    if (aSection == "Equalizer")
        cfg.Preset = aIni.ReadString("Equalizer", "Preset", "");
    cfg.Volume = std::clamp(aIni.ReadInteger(aSection, "Volume", 0), -MaxVolume, MaxVolume);
    // The range must be known before the points, whose gains are clamped to it.
    cfg.Range = HoldRange(aIni.ReadInteger(aSection, "Range", 20));
    SetEqualizerPointCount(cfg, aIni.ReadInteger(aSection, "NumSlider", 7), aSampleRate);
    const int half = std::max(aSampleRate, 1) / 2;
    for (size_t i = 0; i < cfg.Sliders.size(); ++i) {
        // An entry is the frequency, a blank and the gain, such as "1000 -6". One that is missing
        // or does not parse keeps the default point; "30000 25" at 44.1 kHz and Range 20 is held
        // to 22050 Hz and 20 dB.
        const std::string text = aIni.ReadString(aSection, "Slider" + std::to_string(i + 1), "");
        const size_t blank = text.find(' ');
        if (blank == std::string::npos)
            continue;
        const std::optional<int32_t> frequency = TextToInt(std::string_view(text).substr(0, blank));
        const std::optional<int32_t> gain = TextToInt(std::string_view(text).substr(blank + 1));
        if (frequency && gain)
            cfg.Sliders[i] = {std::clamp(*frequency, 0, half), std::clamp(*gain, -cfg.Range, cfg.Range)};
    }
    s.Zoom = std::clamp(aIni.ReadInteger(aSection, "Zoom", 1), 1, MaxZoom);
    s.Scroll = std::max(aIni.ReadInteger(aSection, "Scroll", 0), 0);
    return s;
}

int DraggedEqualizerFrequency(const TEqualizerCfg& aCfg, int aIndex, double aRaw, int aZoom, int aSampleRate) noexcept
{
    // Steps get finer with the zoom: 100 Hz at zoom 1, 50 Hz from 2 to 4, and 10 Hz from 5 on. A
    // raw 1234 becomes 1200, 1200 or 1230.
    const int step = aZoom >= 5 ? 10 : aZoom < 2 ? 100 : 50;
    int f = int(std::lround(aRaw));
    f = step * (f / step);
    // A point stops one step short of its neighbour: at zoom 1, dragging to 2300 past a point at
    // 2000 gives 1900.
    if (aIndex + 1 < aCfg.NumSlider && f >= aCfg.Sliders[size_t(aIndex + 1)].Frequency)
        f = aCfg.Sliders[size_t(aIndex + 1)].Frequency - step;
    if (aIndex > 0 && f <= aCfg.Sliders[size_t(aIndex - 1)].Frequency)
        f = aCfg.Sliders[size_t(aIndex - 1)].Frequency + step;
    const int half = int(std::lround(aSampleRate / 2.0));
    if (f < 0)
        f = 0;
    // The highest step within half the rate: at 44.1 kHz that is 22000 at zoom 1 and 22050 from
    // zoom 2 on.
    if (f > half)
        f = step * (half / step);
    return f;
}

std::span<const TEqualizerPreset> EqualizerBuiltInPresets() noexcept
{
    // Built on the first call and kept for the rest of the program, so the returned span stays
    // valid.
    static const std::array<TEqualizerPreset, EqualizerBuiltInPresetCount> Names = [] {
        std::array<TEqualizerPreset, EqualizerBuiltInPresetCount> names{};
        for (size_t i = 0; i < names.size(); ++i)
            names[i] = BuiltIns[i].Name;
        return names;
    }();
    return Names;
}

void ApplyEqualizerBuiltInPreset(TEqualizerCfg& aCfg, int aIndex, int aSampleRate) noexcept
{
    // An index out of range takes the first or last preset. Mode, size and the preset name in aCfg
    // are left as they are.
    const TBuiltIn& preset = BuiltIns[size_t(std::clamp(aIndex, 0, EqualizerBuiltInPresetCount - 1))];
    aCfg.Range = preset.Range;
    SetEqualizerPointCount(aCfg, preset.Count, aSampleRate);
    for (size_t i = 0; i < size_t(preset.Count); ++i) {
        aCfg.Sliders[i].Gain = preset.Points[i].Gain;
        if (!preset.DefaultFrequencies)
            aCfg.Sliders[i].Frequency = preset.Points[i].Frequency;
    }
    aCfg.Volume = preset.Volume;
}
