/*
 * Makes the live equalizer from a preset and supplies the function that hands new settings to its
 * engine. A change of settings recomputes the gains and leaves the buffered audio alone unless a
 * restart is asked for.
 */
#include "effects/equalizer10/Equalizer10LiveEngine.h"

#include "effects/equalizer10/Equalizer10Presets.h"
#include "filterengines/base/ArvFilterCfgManagerProfiles.h"
#include "foundation/ArvCfg.h"
#include "foundation/Txtrsc.h"

void ApplyLiveEqualizer10Settings(TEqualizer10Engine& aEngine, const TEqualizer10Settings& aSettings, bool aRestart)
{
    aEngine.SetSettings(aSettings);
    if (aRestart)
        aEngine.ResetRealTime();
}

std::unique_ptr<TEqualizer10LiveEngine> MakeEqualizer10Live(const std::string& aPreset)
{
    const TEqualizer10Presets presets(
        ConfigFileName(),
        Equalizer10BuiltInNames(TTxtRsc(GetAppLanguage(), GetProgramFolder() + "arvequalizer10.txr")));
    // The name is trimmed only for this test; Settings gets it as it was passed.
    return std::make_unique<TEqualizer10LiveEngine>(TrimProfileName(aPreset).empty()
                                                        ? presets.ReadCurrent().Settings
                                                        : presets.Settings(aPreset).value_or(TEqualizer10Settings{}));
}
