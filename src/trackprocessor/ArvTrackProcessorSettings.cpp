/*
 * Builds a new wizard's settings from the defaults and the pre-processing, whose scale is switched
 * off on the way in.
 */
#include "trackprocessor/ArvTrackProcessorSettings.h"

TTrackProcessorSettings SettingsFromDefaults(const TTrackProcessorDefaults& aDefaults,
                                             const TPreProcessSettings& aPreProcess)
{
    TTrackProcessorSettings settings;
    // Assigns the base part alone; the session's own fields keep their initial values.
    static_cast<TTrackProcessorDefaults&>(settings) = aDefaults;
    settings.PreProcess = WithoutPreProcessScale(aPreProcess);
    return settings;
}

TPreProcessSettings WithoutPreProcessScale(TPreProcessSettings aSettings)
{
    aSettings.AutoScale = false;
    aSettings.AutoScalePercent = -1;
    return aSettings;
}
