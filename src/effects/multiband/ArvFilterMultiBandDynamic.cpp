/*
 * Describes the multiband compressor to the filter framework as a set of callbacks: one makes the
 * work, one edits the settings in the compressor's own dialog and one lists the preset names.
 */
#include "effects/multiband/ArvFilterMultiBandDynamic.h"

#include "effects/multiband/MultiBandDynamicCompressorDialog.h"
#include "effects/multiband/MultiBandFilterRun.h"
#include "filterengines/base/ArvFilterCfgManagerProfiles.h"

#include <algorithm>
#include <iterator>

TEffectFilterKind MultiBandDynamicFilterKind()
{
    TEffectFilterKind kind("MultiBandDynamicFilterForm", "#MultiBandDynamicFilter", MultiBandSection,
                           "arvfiltermultibanddynamic.txr");
    kind.MakeWork = MultiBandFilterWork;
    kind.Edit = [](TArvEffectFilterForm& aFilter) -> std::optional<std::string> {
        TMultiBandDynamicCompressorForm dialog(&aFilter);
        // Channels and rate go in before the dialog runs, since band edges are accepted only below
        // half the sample rate.
        dialog.Compressor().SetStereo(aFilter.Stereo());
        dialog.Compressor().SetSampleRate(aFilter.SampleRate());
        CentreOnScreen(dialog);
        // No value means not confirmed.
        if (!dialog.Execute(aFilter.GetProfileName()))
            return std::nullopt;
        return TrimProfileName(dialog.GetProfileName());
    };
    kind.BuiltInPresets = [] {
        const TMultiBandPresetNames names = MultiBandPresetNames();
        return std::vector<std::string>(std::begin(names), std::end(names));
    };
    return kind;
}
