/*
 * Connects each effect's id to two sets of makers: the windows that edit it and the engines that
 * process sound with it. RegisterEffects fills both tables, and the helpers before it adapt the
 * differing constructors and profile readers to the signatures the tables take. The makers are
 * handed over as functions and lambdas, so a profile is read or a window built when a maker is
 * called. For one id, the live maker, the filter run and the window must agree on the profile
 * section and on the live engine's type, since each names them for itself.
 */
#include "effects/EffectRegistration.h"

#include "effects/deesser/ArvFilterDeEsser.h"
#include "effects/deesser/ArvFilterDeEsserEngine.h"
#include "effects/deesser/DeEsserLiveEngine.h"
#include "effects/dynamics/ArvDynamicProcessor.h"
#include "effects/dynamics/ArvFilterDynamic.h"
#include "effects/dynamics/ArvFilterDynamicRun.h"
#include "effects/dynamics/DynamicLiveEngine.h"
#include "effects/echo/ArvEchoProcessor.h"
#include "effects/echo/ArvFilterEcho.h"
#include "effects/echo/EchoProcessor.h"
#include "effects/effectfilter/EffectFilterEngine.h"
#include "effects/effectfilter/EffectLiveEngine.h"
#include "effects/equalizer/ArvEqualizer.h"
#include "effects/equalizer/ArvFilterEqualizer.h"
#include "effects/equalizer/EqualizerFilterRun.h"
#include "effects/equalizer/EqualizerLiveEngine.h"
#include "effects/equalizer10/ArvEqualizer10.h"
#include "effects/equalizer10/ArvFilterEqualizer10.h"
#include "effects/equalizer10/Equalizer10FilterRun.h"
#include "effects/equalizer10/Equalizer10LiveEngine.h"
#include "effects/equalizer10/Equalizer10Presets.h"
#include "effects/expander/ArvFilterStereoExpander.h"
#include "effects/expander/StereoExpander.h"
#include "effects/expander/StereoExpanderLiveEngine.h"
#include "effects/multiband/ArvFilterMultiBandDynamic.h"
#include "effects/multiband/MultiBandDynamicCompressorDialog.h"
#include "effects/multiband/MultiBandFilterRun.h"
#include "effects/multiband/MultiBandLiveEngine.h"
#include "effects/reverb/ArvFilterReverb.h"
#include "effects/reverb/ArvReverbProcessor.h"
#include "effects/reverb/ReverbProcessor.h"
#include "effects/vibrato/ArvFilterVibratoTremolo.h"
#include "effects/vibrato/VibratoTremolo.h"
#include "effects/vibrato/VibratoTremoloLiveEngine.h"
#include "filters/catalogue/EffectRegistry.h"
#include "filterengines/catalogue/FilterEngineRegistry.h"

namespace {

using TReverbLive = TEffectLiveEngine<TReverbProcessor, TReverbSettings>;
using TEchoLive = TEffectLiveEngine<TEchoProcessor, TEchoSettings>;

// Reads the same "Reverb" section that the filter run of fiReverb is given in RegisterEffects;
// with different sections a live slot and a filter run would take different settings from one
// profile name.
std::unique_ptr<TReverbLive> ReverbLive(const std::string& aProfile)
{
    return std::make_unique<TReverbLive>(ReadFilterProfile<TReverbSettings>("Reverb", aProfile, ReadReverbSettings));
}

// The section is "EchoProcessor", not the id fiEcho; it has to stay the one passed to
// EffectEngineEntry for this effect.
std::unique_ptr<TEchoLive> EchoLive(const std::string& aProfile)
{
    return std::make_unique<TEchoLive>(ReadFilterProfile<TEchoSettings>("EchoProcessor", aProfile, ReadEchoSettings));
}

// Takes only the profile name, as DynamicFilterWork does: the section is left to the reading
// function and is not repeated here.
std::unique_ptr<TDynamicLiveEngine> DynamicLive(const std::string& aProfile)
{
    return std::make_unique<TDynamicLiveEngine>(ReadDynamicProfile(aProfile));
}

std::unique_ptr<TMultiBandLiveEngine> MultiBandLive(const std::string& aProfile)
{
    return std::make_unique<TMultiBandLiveEngine>(ReadMultiBandSettings(aProfile));
}

// The expander's whole setting is one int, read by the same ReadStereoExpanderValue as in the
// filter run, where it goes to SetPosition.
std::unique_ptr<TStereoExpanderLiveEngine> StereoExpanderLive(const std::string& aProfile)
{
    return std::make_unique<TStereoExpanderLiveEngine>(
        ReadFilterProfile<int>("StereoExpanderFilter", aProfile, ReadStereoExpanderValue));
}

// The filter that runs an effect of Kind, and the window TWindow that edits its live engine, a
// TEngine; Follow (when given) lets the window show what the engine measures.
template <class TWindow, class TEngine>
TEffectMakers EditedMakers(TEffectFilterKind (*aKind)(), void (*aFollow)(TWindow&, TEngine&) = nullptr)
{
    // The lambda keeps the function aKind and calls it for each window, so a kind is made when a
    // window is wanted and not at registration.
    return {[aKind](QWidget* aOwner) { return std::make_unique<TArvEffectFilterForm>(aOwner, aKind()); },
            [aFollow](QWidget* aOwner, TLiveEngine& aEngine) {
                // The engine arrives as its base TLiveEngine, so TEngine must name the class that
                // the live maker of the same id builds: TReverbLive here goes with ReverbLive
                // there. aFollow may be null and is passed on as it is.
                return LiveEditorOf<TWindow, TEngine>(aOwner, aEngine, aFollow);
            }};
}

// The maker of the window TWindow that edits a live TEngine, beside the filter window Make makes.
template <class TWindow, class TEngine>
TEffectMakers OwnWindowMakers(std::unique_ptr<TFilterForm> (*aMake)(QWidget* aOwner),
                              void (*aFollow)(TWindow&, TEngine&) = nullptr)
{
    // aMake already has the signature of a filter window maker and goes in unwrapped; only the
    // live side needs a lambda. This is the way for effects whose filter window is a class of its
    // own instead of TArvEffectFilterForm with a kind.
    return {aMake, [aFollow](QWidget* aOwner, TLiveEngine& aEngine) {
                return LiveEditorOf<TWindow, TEngine>(aOwner, aEngine, aFollow);
            }};
}

// Gives a window class a plain function for OwnWindowMakers to point at, returning the base
// pointer. TFilter must derive from TFilterForm and be constructible from its owner alone.
template <class TFilter>
std::unique_ptr<TFilterForm> NewFilterForm(QWidget* aOwner)
{
    return std::make_unique<TFilter>(aOwner);
}

// An equalizer's window follows what its engine reports of its rate and level.
template <class TWindow, class TEngine>
void ShowsReport(TWindow& aWindow, TEngine& aEngine)
{
    // The follow hook is a plain function pointer, so each pair of window and engine needs its own
    // instance of this template.
    aWindow.ShowReportOf(aEngine.Report());
}

// Default-constructs a new processor on each call, so two runs never share one processor's state.
// The settings are not given here; EffectFilterEngine receives the section and profile beside the
// maker.
template <class TEngine>
std::unique_ptr<TEffectEngine> NewEffectEngine()
{
    return std::make_unique<TEngine>();
}

// The effect run as a filter, its settings in Section and its texts in TxrFile.
TFilterEngineEntry EffectEngineEntry(TEffectEngineMaker aMake, std::string aSection, std::string aTxrFile)
{
    // The section and file name are moved into the lambda and owned by it, because the entry lives
    // on after this call; capturing the parameters by reference would leave it with dangling
    // strings.
    return {[aMake, section = std::move(aSection), txrFile = std::move(aTxrFile)](const std::string& aProfile,
                                                                                  int32_t aRate, bool aStereo) {
        // The progress text is looked up on each call, not once at registration.
        return EffectFilterEngine(aMake, section, aProfile, aRate, aStereo, FilterUnitText(txrFile, "Processing"));
    }};
}

// Named in the program's language, as the vibrato window offers them.
std::vector<TFilterPreset> VibratoTremoloPresetList()
{
    std::vector<TFilterPreset> presets;
    // The names in quotes are profile keys, not captions, so they must be spelled as
    // ReadVibratoTremoloSettings expects them. The list is built afresh on each call, and its
    // names are looked up with it.
    for (const TVibratoTremoloPreset& p : VibratoTremoloPresets)
        presets.push_back(FilterPresetOf("arvfiltervibratotremolo.txr", p.Key,
                                         {{"Vibrato", p.Vibrato},
                                          {"VibratoDepth", p.VibratoDepth},
                                          {"VibratoPeriod", p.VibratoPeriod},
                                          {"Tremolo", p.Tremolo},
                                          {"TremoloDepth", p.TremoloDepth}}));
    return presets;
}

std::unique_ptr<TVibratoTremoloLiveEngine> VibratoTremoloLive(const std::string& aProfile)
{
    // The preset list goes along with the profile name, as it does in the filter run's entry.
    // Leaving it out in one of the two would make the live slot and the filter run treat a
    // preset's name differently.
    return std::make_unique<TVibratoTremoloLiveEngine>(ReadFilterProfile<TVibratoTremoloSettings>(
        "VibratoTremoloFilter", aProfile, ReadVibratoTremoloSettings, VibratoTremoloPresetList()));
}

// Named in the program's language, as the de-esser's window offers them.
std::vector<TFilterPreset> DeEsserPresetList()
{
    std::vector<TFilterPreset> presets;
    // The de-esser window builds its presets from the same DeEsserPresets table but names these
    // four keys itself, so a key added or renamed here has to be changed in its constructor too.
    for (const TDeEsserPreset& p : DeEsserPresets)
        presets.push_back(FilterPresetOf(
            "arvfilterdeesser.txr", p.Key,
            {{"Depth", p.Depth}, {"dBperOctave", p.DBPerOctave}, {"Soft", p.Soft}, {"AutoOffset", p.AutoOffset}}));
    return presets;
}

std::unique_ptr<TDeEsserLiveEngine> DeEsserLive(const std::string& aProfile)
{
    // The stored settings pass through DeEsserSettingsAsShown here and in the filter run alike, so
    // both start from the same values. Only the settings are given; Bypass keeps its default.
    return std::make_unique<TDeEsserLiveEngine>(TDeEsserLiveSettings{DeEsserSettingsAsShown(
        ReadFilterProfile<TDeEsserSettings>("DeHissFilter", aProfile, ReadDeEsserSettings, DeEsserPresetList()))});
}

}   // namespace

void RegisterEffects()
{
    // The windows come first, the engines after them in another order: what pairs the two is the
    // id alone, so an id must be spelled the same in both halves.
    RegisterEffect("fiEqu10",
                   EditedMakers<TEqualizer10FormRealTime, TEqualizer10LiveEngine>(
                       Equalizer10FilterKind, ShowsReport<TEqualizer10FormRealTime, TEqualizer10LiveEngine>));
    RegisterEffect("fiEqu", EditedMakers<TEqualizerFormRealTime, TEqualizerLiveEngine>(
                                EqualizerFilterKind, ShowsReport<TEqualizerFormRealTime, TEqualizerLiveEngine>));
    // Without a second argument aFollow stays null, so the window edits its engine but is not
    // hooked up to anything the engine measures.
    RegisterEffect("fiReverb", EditedMakers<TReverbProcessorForm, TReverbLive>(ReverbFilterKind));
    RegisterEffect("fiEcho", EditedMakers<TEchoProcessorForm, TEchoLive>(EchoFilterKind));
    // The expander has two window classes, TStereoExpanderFilter for the filter and
    // TStereoExpanderRealTime for the live engine; the vibrato and the de-esser use one class in
    // both roles.
    RegisterEffect("fiStereoExpander", OwnWindowMakers<TStereoExpanderRealTime, TStereoExpanderLiveEngine>(
                                           NewFilterForm<TStereoExpanderFilter>));
    RegisterEffect("fiVibratoTremolo", OwnWindowMakers<TVibratoTremoloFilterForm, TVibratoTremoloLiveEngine>(
                                           NewFilterForm<TVibratoTremoloFilterForm>));
    RegisterEffect("fiDynamic", EditedMakers<TDynamicProcessorForm, TDynamicLiveEngine>(
                                    DynamicFilterKind, ShowsMeter<TDynamicProcessorForm, TDynamicLiveEngine>));
    RegisterEffect("fiMultiBandDynamic",
                   EditedMakers<TMultiBandDynamicCompressorForm, TMultiBandLiveEngine>(MultiBandDynamicFilterKind));
    RegisterEffect("fiDeEsser",
                   OwnWindowMakers<TDeEsserFilterForm, TDeEsserLiveEngine>(
                       NewFilterForm<TDeEsserFilterForm>, ShowsMeter<TDeEsserFilterForm, TDeEsserLiveEngine>));

    RegisterFilterEngine(
        "fiReverb",
        WithLive(EffectEngineEntry(NewEffectEngine<TReverbProcessor>, "Reverb", "arvfilterreverb.txr"), ReverbLive));
    RegisterFilterEngine(
        "fiEcho",
        WithLive(EffectEngineEntry(NewEffectEngine<TEchoProcessor>, "EchoProcessor", "arvfilterecho.txr"), EchoLive));
    RegisterFilterEngine(
        "fiDynamic", WithLive({[](const std::string& aProfile, int32_t aRate, bool aStereo) {
                                  // WholeDocument turns the document work into the filter engine
                                  // that the entry has to return; the effects run by
                                  // EffectFilterEngine do not need this step.
                                  return WholeDocument(DynamicFilterWork(
                                      aProfile, aRate, aStereo, FilterUnitText("arvfilterdynamic.txr", "Processing")));
                              }},
                              DynamicLive));
    RegisterFilterEngine(
        "fiMultiBandDynamic",
        WithLive({[](const std::string& aProfile, int32_t aRate, bool aStereo) {
                     return WholeDocument(MultiBandFilterWork(
                         aProfile, aRate, aStereo, FilterUnitText("arvfiltermultibanddynamic.txr", "Processing")));
                 }},
                 MultiBandLive));
    RegisterFilterEngine("fiEqu", WithLive({[](const std::string& aProfile, int32_t aRate, bool aStereo) {
                                               // The equalizers pass the profile name through
                                               // SettledProfile with their section before the work
                                               // sees it, while the dynamic and multi-band entries
                                               // hand the name on unchanged.
                                               return WholeDocument(EqualizerFilterWork(
                                                   SettledProfile(EqualizerSection, aProfile), aRate, aStereo,
                                                   FilterUnitText(EqualizerTextsFile, "Processing")));
                                           }},
                                           MakeEqualizerLive));
    RegisterFilterEngine("fiEqu10", WithLive({[](const std::string& aProfile, int32_t aRate, bool aStereo) {
                                                 return WholeDocument(Equalizer10FilterWork(
                                                     SettledProfile(TEqualizer10Presets::Section, aProfile), aRate,
                                                     aStereo, FilterUnitText("arvequalizer10.txr", "Processing")));
                                             }},
                                             MakeEqualizer10Live));
    RegisterFilterEngine(
        "fiStereoExpander",
        WithLive(TypedFilterEngine<int>("StereoExpanderFilter", ReadStereoExpanderValue,
                                        [](const int& aPosition, int32_t, bool) {
                                            // Rate and stereo are left unnamed because the
                                            // position is all that sets up this expander.
                                            TStereoExpander expander;
                                            expander.SetPosition(aPosition);
                                            return StereoExpanderEngine(
                                                expander, FilterUnitText("arvfilterstereoexpander.txr", "Processing"));
                                        }),
                 StereoExpanderLive));
    // VibratoTremoloPresetList is passed as a function, not as its result, so the names are not
    // fixed at registration. The stereo flag is unused in this run, the rate is not.
    RegisterFilterEngine(
        "fiVibratoTremolo",
        WithLive(TypedFilterEngine<TVibratoTremoloSettings>(
                     "VibratoTremoloFilter", ReadVibratoTremoloSettings,
                     [](const TVibratoTremoloSettings& aSettings, int32_t aRate, bool) {
                         return WholeDocument(VibratoTremoloWork(
                             aSettings, aRate, FilterUnitText("arvfiltervibratotremolo.txr", "Processing")));
                     },
                     VibratoTremoloPresetList),
                 VibratoTremoloLive));
    RegisterFilterEngine("fiDeEsser", WithLive(TypedFilterEngine<TDeEsserSettings>(
                                                   "DeHissFilter", ReadDeEsserSettings,
                                                   [](const TDeEsserSettings& aSettings, int32_t aRate, bool aStereo) {
                                                       // The false is the bypass flag, which the window
                                                       // fills from its check box; a run from a stored
                                                       // profile has no such box and always processes.
                                                       return WholeDocument(DeEsserFilterWork(
                                                           DeEsserSettingsAsShown(aSettings), false, aRate, aStereo,
                                                           FilterUnitText("arvfilterdeesser.txr", "Processing")));
                                                   },
                                                   DeEsserPresetList),
                                               DeEsserLive));
}
