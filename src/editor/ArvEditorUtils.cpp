/*
 * Converts between an amplitude and the whole number a spin edit shows for it, as percent or as dB
 * below full scale. Setting works from the amplitude kept with the edit, while reading replaces
 * that one with the amplitude of the rounded number.
 */
#include "editor/ArvEditorUtils.h"

#include "controls/VclxSpinEdit.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double FullScale = 32767;
constexpr const char* TagProperty = "Tag";
}   // namespace

int VolumeSpinEditTag(const TVclxSpinEdit& aEdit) { return aEdit.property(TagProperty).toInt(); }

void SetVolumeSpinEdit(TVclxSpinEdit& aEdit, TVolumeMode aMode, int aAmplitude)
{
    if (aAmplitude >= 0)
        aEdit.setProperty(TagProperty, aAmplitude);
    const double r = VolumeSpinEditTag(aEdit) / FullScale;
    aEdit.setMaxLength(3);
    if (aMode == volDB) {
        // Silence has no level in dB: the smallest step of the scale stands for it.
        const double level = std::max(r, 1 / FullScale);
        aEdit.SetMinValue(-99);
        aEdit.SetMaxValue(0);
        // Amplitude 16384 gives about -6.02 dB and shows -6. Reading -6 back gives 16422, so a
        // call of GetVolumeSpinEdit can shift the kept amplitude.
        aEdit.SetValue(int(std::lrint(std::max(20 * std::log10(level), -99.0))));
    } else {
        aEdit.SetMinValue(0);
        aEdit.SetMaxValue(100);
        aEdit.SetValue(int(std::lrint(r * 100)));
    }
}

int VolumeOfShown(int aValue, TVolumeMode aMode)
{
    const double x = aMode == volDB ? std::pow(10.0, aValue / 20.0) * FullScale : aValue / 100.0 * FullScale;
    return int(std::lrint(std::clamp(x, -FullScale, FullScale)));
}

int GetVolumeSpinEdit(TVclxSpinEdit& aEdit, TVolumeMode aMode)
{
    const int amplitude = VolumeOfShown(aEdit.Value(), aMode);
    aEdit.setProperty(TagProperty, amplitude);
    return amplitude;
}
