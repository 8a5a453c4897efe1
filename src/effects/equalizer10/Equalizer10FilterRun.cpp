/*
 * Looks up a preset's settings once and returns a callable that equalizes a range with them. The
 * lookup happens when the callable is made, so later edits to the preset do not reach it, while
 * each call builds its own engine and shares no audio state with another.
 */
#include "effects/equalizer10/Equalizer10FilterRun.h"

#include "effects/equalizer10/Equalizer10Engine.h"
#include "effects/equalizer10/Equalizer10Presets.h"
#include "foundation/ArvCfg.h"
#include "foundation/Txtrsc.h"

#include <optional>

TDocumentWork Equalizer10FilterWork(const std::string& aPreset, int32_t aRate, bool aStereo, std::string aText)
{
    const TTxtRsc texts(GetAppLanguage(), GetProgramFolder() + "arvequalizer10.txr");
    const TEqualizer10Presets presets(ConfigFileName(), Equalizer10BuiltInNames(texts));
    const std::optional<TEqualizer10Settings> settings =
        aPreset.empty() ? std::optional(presets.ReadCurrent().Settings) : presets.Settings(aPreset);
    if (!settings) {
        std::string why = texts.GetText("ErrPresetMissing");
        if (const size_t at = why.find("%s"); at != std::string::npos)
            why.replace(at, 2, aPreset);
        // A missing preset is reported only when the work is run, through the returned task
        // result.
        return [why](TFilterRun&, int64_t) { return TTaskResult::Failed(why); };
    }
    return [settings = *settings, aStereo, aRate, text = std::move(aText)](TFilterRun& aRun, int64_t aDocumentEnd) {
        TEqualizer10Engine engine;
        engine.SetSettings(settings);
        engine.SetStereo(aStereo);
        engine.SetSampleRate(aRate);
        return RunEqualizer10(aRun, engine, aDocumentEnd, text);
    };
}
