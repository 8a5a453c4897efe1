#include "trackprocessor/ArvTrackProcessorSettings.h"

TTrackProcessorSettings SettingsFromDefaults(const TTrackProcessorDefaults& aDefaults,
                                             const TPreProcessSettings& aPreProcess)
{
    TTrackProcessorSettings settings;
    static_cast<TTrackProcessorDefaults&>(settings) = aDefaults;
    settings.PreProcess = aPreProcess;
    settings.PreProcess.AutoScale = false;
    settings.PreProcess.AutoScalePercent = -1;
    return settings;
}
