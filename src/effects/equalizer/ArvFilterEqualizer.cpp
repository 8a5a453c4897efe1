/*
 * Describes the equalizer as an offline filter by filling a record of callbacks for its work, its
 * preset window, its built-in names and its delay.
 */
#include "effects/equalizer/ArvFilterEqualizer.h"

#include "effects/equalizer/ArvEqualizer.h"
#include "effects/equalizer/EqualizerFilterRun.h"
#include "effects/equalizer/EqualizerPresets.h"

TEffectFilterKind EqualizerFilterKind()
{
    TEffectFilterKind kind("EqualizerFilter", "#Caption", EqualizerSection, EqualizerTextsFile);
    kind.MakeWork = EqualizerFilterWork;
    kind.Edit = EditPresetInWindow<TEqualizerForm>;
    kind.BuiltInPresets = EqualizerBuiltInNames;
    // Builds a temporary engine for the given preset and format just to ask its delay.
    kind.SampleDelay = [](const std::string& aPreset, int32_t aRate, bool aStereo, const TChannelChoice& aChannels) {
        return int32_t(EqualizerFilterEngine(aPreset, aRate, aStereo, aChannels).GetSampleDelay());
    };
    return kind;
}
