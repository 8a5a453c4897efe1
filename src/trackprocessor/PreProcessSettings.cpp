/*
 * Moves pre-processing settings between an ini section and a struct, and turns the chosen speed
 * change into a sample rate. Reading ends in Limit, so its result lies in range, while writing
 * stores the values as they stand. ResampleInputRate takes its factor from ResampleLengthFactor
 * and uses the percentage when that factor is 0.
 */
#include "trackprocessor/PreProcessSettings.h"

#include "platform/IniFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace {

// Entries follow SpeedPairTexts shifted by one, so both must change together: index 1, 16 to 33
// 1/3 rpm, holds 16 / 33.333, about 0.48.
constexpr std::array<double, ResampleChoices> LengthFactors = {0,         0.4800048, 0.3555556, 0.2051282, 2.0833125,
                                                               0.7407333, 0.4273462, 2.8125,    1.3636364, 0.5769231,
                                                               4.875,     2.3400234, 1.7333333};

}   // namespace

void TPreProcessSettings::Limit()
{
    iRIAAvolume = std::clamp(iRIAAvolume, -30, 0);
    ResampleIndex = std::clamp(ResampleIndex, 0, ResampleChoices - 1);
    ResamplePercentX100 = std::clamp(ResamplePercentX100, 2000, 50000);
    // Only a lower bound: a type above the last curve passes through.
    EqualizationType = std::max(EqualizationType, 0);
    EqualizationVolume = std::clamp(EqualizationVolume, -30, 0);
    // A percentage of -1 becomes 1 here, so that marker does not outlast a call.
    AutoScalePercent = std::clamp(AutoScalePercent, 1, 100);
}

double ResampleLengthFactor(int aIndex) { return LengthFactors[size_t(std::clamp(aIndex, 0, ResampleChoices - 1))]; }

int ResampleInputRate(int aFrequency, const TPreProcessSettings& aSettings)
{
    const double t = ResampleLengthFactor(aSettings.ResampleIndex);
    // Index 0 has the factor 0, which must not be divided by; the others all exceed 0.2. At 44100
    // Hz, index 1 gives 44100 / 0.4800048, rounded to 91874, and a percentage value of 5000 gives
    // 22050.
    const double f = t <= 0.01 ? std::clamp(aSettings.ResamplePercentX100, 2000, 50000) / 10000.0 : 1.0 / t;
    return int(std::lround(aFrequency * f));
}

TPreProcessSettings ReadPreProcessSettings(const TCustomIniReader& aIni, const std::string& aSection)
{
    // The fallbacks below repeat the struct's initialisers and must change with them.
    TPreProcessSettings s;
    s.iRIAA = aIni.ReadBool(aSection, "iRIAA", false);
    s.iRIAAvolume = aIni.ReadInteger(aSection, "iRIAAvolume", -15);
    s.Resample = aIni.ReadBool(aSection, "Resample", false);
    s.ResampleIndex = aIni.ReadInteger(aSection, "ResampleIndex", 0);
    s.ResamplePercentX100 = aIni.ReadInteger(aSection, "ResamplePercentX100", 10000);
    s.Equalization = aIni.ReadBool(aSection, "Equalization", false);
    s.EqualizationType = aIni.ReadInteger(aSection, "EqualizationType", 0);
    s.EqualizationVolume = aIni.ReadInteger(aSection, "EqualizationVolume", -15);
    s.EqualizationRumbleFilter = aIni.ReadBool(aSection, "EqualizationRumbleFilter", false);
    s.AutoScale = aIni.ReadBool(aSection, "AutoScale", false);
    s.AutoScalePercent = aIni.ReadInteger(aSection, "AutoScalePercent", 90);
    s.Limit();
    return s;
}

void WritePreProcessSettings(TCustomIniFile& aIni, const std::string& aSection, const TPreProcessSettings& aSettings)
{
    const TPreProcessSettings& s = aSettings;
    aIni.WriteBool(aSection, "iRIAA", s.iRIAA);
    aIni.WriteInteger(aSection, "iRIAAvolume", s.iRIAAvolume);
    aIni.WriteBool(aSection, "Resample", s.Resample);
    aIni.WriteInteger(aSection, "ResampleIndex", s.ResampleIndex);
    aIni.WriteInteger(aSection, "ResamplePercentX100", s.ResamplePercentX100);
    aIni.WriteBool(aSection, "Equalization", s.Equalization);
    aIni.WriteInteger(aSection, "EqualizationType", s.EqualizationType);
    aIni.WriteInteger(aSection, "EqualizationVolume", s.EqualizationVolume);
    aIni.WriteBool(aSection, "EqualizationRumbleFilter", s.EqualizationRumbleFilter);
    // A negative percentage leaves any scale keys already in the section untouched.
    if (s.AutoScalePercent >= 0) {
        aIni.WriteBool(aSection, "AutoScale", s.AutoScale);
        aIni.WriteInteger(aSection, "AutoScalePercent", s.AutoScalePercent);
    }
}
