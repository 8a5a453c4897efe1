/*
 * Joins filter ids to the code that reads their settings and makes their engines. All entries but
 * fiFFTNoise go through TypedFilterEngine: when an engine is asked for, it reads the filter's
 * section for the given profile into a settings struct and hands that, with the rate and the
 * stereo flag, to a maker lambda. Building the table therefore reads no settings and no texts;
 * both wait until an engine is made. LimiterLive and FFTDNRLive read the same sections as their
 * table entries but return engines for live use.
 */
#include "filterengines/catalogue/BuiltInFilterEngines.h"

#include "filterengines/band/ArvFilterBandEngine.h"
#include "filterengines/click/ArvFilterClickEngine.h"
#include "filterengines/dcoffset/ArvFilterDCOffsetEngine.h"
#include "filterengines/dnr/ArvFilterDnrEngine.h"
#include "filterengines/fftdnr/ArvFilterFFTDNREngine.h"
#include "filterengines/fftnoise/ArvFilterFFTNoiseEngine.h"
#include "filterengines/gap/ArvFilterGapEngine.h"
#include "filterengines/limiter/ArvFilterLimiterEngine.h"
#include "filterengines/rumble/ArvFilterRumbleEngine.h"
#include "foundation/ArvUtils.h"

namespace {

// Serves the preset names and the progress texts alike, so both come from one language file.
constexpr char ClickTexts[] = "arvfilterclick.txr";
// Shared by the table entry and LimiterLive: with two different names the live limiter would load
// other settings than the one that runs over a document.
constexpr char LimiterSection[] = "LimiterFilter";
constexpr char FFTDNRSection[] = "FFTDNRFilter";
constexpr char FFTNoiseTexts[] = "arvfilterfftnoise.txr";

// Named in the program's language, as the click filter's window offers them.
std::vector<TFilterPreset> ClickPresets()
{
    std::vector<TFilterPreset> presets;
    // The values are strings, as the settings file holds them, so the reader for user profiles can
    // read a preset too. FilterPresetOf drops an empty string but keeps "0", which is how a preset
    // switches a detector off.
    for (const TClickFilterPreset& p : ClickFilterPresets)
        presets.push_back(FilterPresetOf(ClickTexts, p.Key,
                                         {{"ClickDetect", p.ClickDetect},
                                          {"ClickLevel", p.ClickLevel},
                                          {"PopDetect", p.PopDetect},
                                          {"PopLevel", p.PopLevel}}));
    return presets;
}

std::vector<TFilterPreset> FFTNoisePresetList()
{
    std::vector<TFilterPreset> presets;
    // These presets carry their values ready made and are taken over whole, without the skipping
    // of empty values that FilterPresetOf does.
    for (const TFFTNoisePreset& p : FFTNoisePresets)
        presets.push_back({FilterUnitText(FFTNoiseTexts, p.Key), p.Values});
    return presets;
}

// The band filter of Shape whose settings live in Section.
TFilterEngineEntry BandFilter(const char* aSection, TBandFilterShape aShape)
{
    // Both lambdas capture the shape by value because they are stored in the entry and run long
    // after this call has returned. They must hold the same shape: the settings are read for the
    // shape whose response is then computed from them.
    return TypedFilterEngine<TBandFilterSettings>(
        aSection,
        [aShape](const TCustomIniReader& aIni, const std::string& aName) {
            return ReadBandFilterSettings(aIni, aName, aShape);
        },
        [aShape](const TBandFilterSettings& aSettings, int32_t aRate, bool) {
            return BandFilterEngine(BandFilterResponse(aShape, aSettings, aRate),
                                    FilterUnitText("arvfilterbandpass.txr", "Processing"));
        });
}

}   // namespace

TFilterEngine FFTNoiseRegistryEngine(const std::string& aProfile, int32_t aRate, const std::mt19937& aGenerator)
{
    // The settings type is spelled out because it cannot be deduced from a lambda passed for a
    // std::function. The presets are given here as well, or a preset's name would fall back to the
    // section's own settings.
    const TFFTNoiseSettings settings = ReadFilterProfile<TFFTNoiseSettings>(
        "FFTNoiseFilter", aProfile,
        [](const TCustomIniReader& aIni, const std::string& aName) {
            return ReadFFTNoiseSettings(aIni, aName, GetVersionNumber());
        },
        FFTNoisePresetList());
    const auto text = [](const char* aKey) { return FilterUnitText(FFTNoiseTexts, aKey); };
    // The texts are matched by position, not by key, so a new one must go in at the place of the
    // field it fills.
    return FFTNoiseFilterEngine(settings, aRate,
                                {text("ProgressVolume"), text("ProgressRandom"), text("ProgressOptimize"),
                                 text("ProgressNoise"), text("ProgressProfile"), text("ProgressExtract"),
                                 text("ProgressReduce"), text("channel")},
                                aGenerator);
}

std::vector<std::pair<std::string, TFilterEngineEntry>> BuiltInFilterEngines()
{
    // The registry ignores letter case and lets a later entry replace an earlier one, so two ids
    // here that differ in case alone would leave just the second.
    return {
        {"fiDCOffs", TypedFilterEngine<TDCOffsetSettings>(
                         "DCOffsetFilter", ReadDCOffsetSettings,
                         [](const TDCOffsetSettings& aSettings, int32_t aRate, bool) {
                             return DCOffsetFilterEngine(aSettings, aRate,
                                                         FilterUnitText("arvfilterdcoffset.txr", "Processing"));
                         })},
        {"fiGap", TypedFilterEngine<TGapFilterSettings>("GapFilter", ReadGapFilterSettings,
                                                        [](const TGapFilterSettings& aSettings, int32_t aRate, bool) {
                                                            // The engine is set up completely before it is moved
                                                            // into CopyingFilterEngine; after the move this
                                                            // local object must not be touched.
                                                            TGapFilterEngine engine;
                                                            engine.SetTexts(
                                                                {FilterUnitText("arvfiltergap.txr", "processing1"),
                                                                 FilterUnitText("arvfiltergap.txr", "processing2")});
                                                            engine.SetSampleRate(aRate);
                                                            engine.SetSettings(aSettings);
                                                            return CopyingFilterEngine(std::move(engine));
                                                        })},
        {"fiDNR", TypedFilterEngine<TDNRSettings>("DNRFilter", ReadDNRSettings,
                                                  [](const TDNRSettings& aSettings, int32_t aRate, bool) {
                                                      TDNRFilterEngine engine;
                                                      engine.SetProcessingText(
                                                          FilterUnitText("arvfilterdnr.txr", "Processing"));
                                                      engine.SetSampleRate(aRate);
                                                      engine.SetSettings(aSettings);
                                                      return CopyingFilterEngine(std::move(engine));
                                                  })},
        {"fiLimiter", WithLive(TypedFilterEngine<TLimiterSettings>(
                                   LimiterSection, ReadLimiterSettings,
                                   [](const TLimiterSettings& aSettings, int32_t, bool) {
                                       // The limiter engine is not given a sample rate, so the
                                       // rate parameter stays unnamed.
                                       TLimiterEngine engine;
                                       engine.SetProcessingText(FilterUnitText("arvfilterlimiter.txr", "Processing"));
                                       engine.SetSettings(aSettings);
                                       return CopyingFilterEngine(std::move(engine));
                                   }),
                               LimiterLive)},
        {"fiClickPop", TypedFilterEngine<TClickFilterSettings>(
                           "ClickFilter", ReadClickFilterSettings,
                           [](const TClickFilterSettings& aSettings, int32_t aRate, bool) {
                               // Fetched while the engine is made and captured by value, so a run
                               // needs no language file.
                               const TClickFilterEngine::TTexts texts{FilterUnitText(ClickTexts, "RemovingClicks"),
                                                                      FilterUnitText(ClickTexts, "ExtractingClicks"),
                                                                      FilterUnitText(ClickTexts, "channel")};
                               // No user: nothing is asked and no picture is kept.
                               return TFilterEngine([aRate, texts, aSettings](TFilterRun& aRun) {
                                   // Built inside the run instead of being moved into
                                   // CopyingFilterEngine like the gap filter: its constructor
                                   // binds the scans' callbacks to its own address, so a copied or
                                   // moved object would call back into the old one. It also holds
                                   // the state of one run, which separate runs must not share.
                                   TClickFilterEngine run;
                                   run.SetSampleRate(aRate);
                                   run.SetTexts(texts);
                                   run.SetSettings(aSettings);
                                   return run.Run(aRun);
                               });
                           },
                           ClickPresets)},
        {"fiLoPass", BandFilter("LowPassFilter", {false, true, false})},
        {"fiHiPass", BandFilter("HighPassFilter", {true, false, false})},
        {"fiBandPass", BandFilter("BandPassFilter", {true, true, false})},
        {"fiBandStop", BandFilter("BandStopFilter", {true, true, true})},
        {"fiRumpel", TypedFilterEngine<TRumbleSettings>(
                         "RumblingFilter", ReadRumbleSettings,
                         [](const TRumbleSettings& aSettings, int32_t aRate, bool) {
                             // The size goes both to the engine and to the computation of the
                             // bins. The two must agree, because a bin's frequency depends on the
                             // transform size.
                             return ClearBinsEngine(RumbleMdctSize,
                                                    {RumbleBins(aSettings.Frequency, aRate, RumbleMdctSize)},
                                                    FilterUnitText("arvfilterrumpel.txr", "Processing"));
                         })},
        {"fiNotch", TypedFilterEngine<TNotchSettings>("NotchFilter", ReadNotchSettings,
                                                      [](const TNotchSettings& aSettings, int32_t aRate, bool) {
                                                          // Works like the rumble filter, with its own
                                                          // transform size, which again must be the same in
                                                          // both places.
                                                          return ClearBinsEngine(
                                                              NotchMdctSize, NotchBins(aSettings, aRate, NotchMdctSize),
                                                              FilterUnitText("arvfilternotch.txr", "Processing"));
                                                      })},
        {"fiFFTDNR", WithLive(TypedFilterEngine<TFFTDNRSettings>(
                                  FFTDNRSection, ReadFFTDNRSettings,
                                  [](const TFFTDNRSettings& aSettings, int32_t aRate, bool aStereo) {
                                      // FFTDNRLive passes its settings through
                                      // FFTDNRSettingsAsShown too, so both forms start from the
                                      // same values. This is the one entry whose maker uses the
                                      // stereo flag.
                                      return FFTDNRFilterEngine(FFTDNRSettingsAsShown(aSettings), aRate, aStereo, false,
                                                                FilterUnitText("arvfilterfftdnr.txr", "Processing"));
                                  }),
                              FFTDNRLive)},
        {"fiFFTNoise", {[](const std::string& aProfile, int32_t aRate, bool) {
             // Written without TypedFilterEngine because the work is shared with callers that
             // bring their own generator. Here each engine made gets a newly seeded one, while a
             // caller passing a fixed generator can repeat a run.
             return FFTNoiseRegistryEngine(aProfile, aRate, TFFTNoiseProfiler::ClockSeeded());
         }}},
    };
}

std::unique_ptr<TLimiterLiveEngine> LimiterLive(const std::string& aProfile)
{
    // The reader is wrapped by hand because the settings type cannot be deduced from a plain
    // function name.
    return std::make_unique<TLimiterLiveEngine>(
        ReadFilterProfile(LimiterSection, aProfile, TSettingsReader<TLimiterSettings>(ReadLimiterSettings)));
}

std::unique_ptr<TFFTDNRLiveEngine> FFTDNRLive(const std::string& aProfile)
{
    // Naming the reader's type here lets ReadFilterProfile deduce the settings type, as the
    // wrapping in LimiterLive does.
    const TSettingsReader<TFFTDNRSettings> read = ReadFFTDNRSettings;
    return std::make_unique<TFFTDNRLiveEngine>(
        TFFTDNRLiveSettings{FFTDNRSettingsAsShown(ReadFilterProfile(FFTDNRSection, aProfile, read))});
}
