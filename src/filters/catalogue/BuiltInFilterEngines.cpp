#include "filters/catalogue/BuiltInFilterEngines.h"

#include "filters/dcoffset/ArvFilterDCOffsetEngine.h"

std::vector<std::pair<std::string, TFilterEngineEntry>> BuiltInFilterEngines()
{
    return {
        {"fiDCOffs", TypedFilterEngine<TDCOffsetSettings>(
                         "DCOffsetFilter", ReadDCOffsetSettings,
                         [](const TDCOffsetSettings& aSettings, int32_t aRate, bool) {
                             return DCOffsetFilterEngine(aSettings, aRate,
                                                         FilterUnitText("arvfilterdcoffset.txr", "Processing"));
                         })},
    };
}
