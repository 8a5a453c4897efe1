#include "effects/dynamics/ArvFilterDynamic.h"

#include "effects/dynamics/ArvDynamicProcessor.h"
#include "effects/dynamics/ArvFilterDynamicRun.h"

TEffectFilterKind DynamicFilterKind()
{
    TEffectFilterKind kind("DynamicFilterForm", "#DynamicFilter", DynamicSection, "arvfilterdynamic.txr");
    kind.MakeWork = DynamicFilterWork;
    kind.Edit = [](TArvEffectFilterForm& aFilter) -> std::optional<std::string> {
        TDynamicProcessorForm window(&aFilter);
        window.setWindowFlag(Qt::WindowStaysOnTopHint);
        CentreOnScreen(window);
        // The window edits the settings in use and has no profiles: the filter keeps its own.
        if (window.exec() != QDialog::Accepted)
            return std::nullopt;
        return aFilter.GetProfileName();
    };
    return kind;
}
