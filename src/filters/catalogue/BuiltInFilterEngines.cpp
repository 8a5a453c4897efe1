/*
 * Ties each built-in filter id to an entry that can make its engine without a window. An entry
 * combines a settings reader with a maker function, which gets the settings, the sample rate and a
 * flag and returns the engine. The makers fetch their progress texts when they run, not when the
 * table is built.
 */
#include "filters/catalogue/BuiltInFilterEngines.h"

#include "filters/dcoffset/ArvFilterDCOffsetEngine.h"
#include "filters/dnr/ArvFilterDnrEngine.h"
#include "filters/gap/ArvFilterGapEngine.h"
#include "filters/limiter/ArvFilterLimiterEngine.h"

// Builds a new vector on each call, so a caller may change or move from its copy.
std::vector<std::pair<std::string, TFilterEngineEntry>> BuiltInFilterEngines()
{
    return {
        {"fiDCOffs", TypedFilterEngine<TDCOffsetSettings>(
                         "DCOffsetFilter", ReadDCOffsetSettings,
                         [](const TDCOffsetSettings& aSettings, int32_t aRate, bool) {
                             // Settings, rate and text go into one call here, while the other
                             // entries set up an engine object step by step.
                             return DCOffsetFilterEngine(aSettings, aRate,
                                                         FilterUnitText("arvfilterdcoffset.txr", "Processing"));
                         })},
        {"fiGap", TypedFilterEngine<TGapFilterSettings>(
                      "GapFilter", ReadGapFilterSettings, [](const TGapFilterSettings& aSettings, int32_t aRate, bool) {
                          TGapFilterEngine engine;
                          engine.SetTexts({FilterUnitText("arvfiltergap.txr", "processing1"),
                                           FilterUnitText("arvfiltergap.txr", "processing2")});
                          // The engine is set up completely before it is moved into the wrapper;
                          // the local object must not be used after that.
                          engine.SetSampleRate(aRate);
                          engine.SetSettings(aSettings);
                          return CopyingFilterEngine(std::move(engine));
                      })},
        {"fiDNR", TypedFilterEngine<TDNRSettings>(
                      "DNRFilter", ReadDNRSettings, [](const TDNRSettings& aSettings, int32_t aRate, bool) {
                          TDNRFilterEngine engine;
                          engine.SetProcessingText(FilterUnitText("arvfilterdnr.txr", "Processing"));
                          engine.SetSampleRate(aRate);
                          engine.SetSettings(aSettings);
                          return CopyingFilterEngine(std::move(engine));
                      })},
        {"fiLimiter", TypedFilterEngine<TLimiterSettings>(
                          "LimiterFilter", ReadLimiterSettings, [](const TLimiterSettings& aSettings, int32_t, bool) {
                              // The limiter's maker leaves the rate unnamed and gives its engine
                              // only the text and the settings.
                              TLimiterEngine engine;
                              engine.SetProcessingText(FilterUnitText("arvfilterlimiter.txr", "Processing"));
                              engine.SetSettings(aSettings);
                              return CopyingFilterEngine(std::move(engine));
                          })},
    };
}
