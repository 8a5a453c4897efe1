#include "effects/equalizer10/ArvFilterEqualizer10.h"

#include "effects/equalizer10/ArvEqualizer10.h"
#include "effects/equalizer10/Equalizer10FilterRun.h"
#include "effects/equalizer10/Equalizer10Presets.h"
#include "foundation/ArvCfg.h"
#include "foundation/Txtrsc.h"

namespace {

constexpr char Equalizer10TextsFile[] = "arvequalizer10.txr";

}   // namespace

TEffectFilterKind Equalizer10FilterKind()
{
    TEffectFilterKind kind("EqualizerFilter10Form", "#Caption", TEqualizer10Presets::Section, Equalizer10TextsFile);
    kind.MakeWork = Equalizer10FilterWork;
    kind.Edit = EditPresetInWindow<TEqualizer10Form>;
    kind.BuiltInPresets = [] {
        return Equalizer10BuiltInNames(TTxtRsc(GetAppLanguage(), GetProgramFolder() + Equalizer10TextsFile));
    };
    kind.SampleDelay = [](const std::string&, int32_t, bool, const TChannelChoice&) {
        return int32_t(2 * TEqualizer10Engine::BlockSize);
    };
    return kind;
}
