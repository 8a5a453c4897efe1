/*
 * Finds filters by id, display name, plug-in name or path and builds them as a form with a window
 * or as an engine without one. Built-in filters come from a fixed table, whose rows without a
 * maker are looked up in the effect registry; plug-ins come from rows that are scanned once and
 * extended by the registered effects. Indexes count the built-in filters first and the usable
 * plug-ins after them. A creator that fails returns an empty result and, where it has a Why
 * argument, a reason. The plug-in rows are shared: a reload locks them exclusively and
 * UsablePluginPath locks them shared, while the other readers take no lock and belong on the
 * thread that reloads.
 */
#include "filters/catalogue/ArvFilter.h"

#include "filters/catalogue/EffectRegistry.h"
#include "filterengines/catalogue/FilterEngineRegistry.h"

#include "controls/TxtRscAdapter.h"
#include "filters/band/ArvFilterBand.h"
#include "filters/click/ArvFilterClick.h"
#include "filters/dcoffset/ArvFilterDCOffset.h"
#include "filters/dnr/ArvFilterDnr.h"
#include "filters/fftdnr/ArvFilterFFTDNR.h"
#include "filters/fftnoise/ArvFilterFFTNoise.h"
#include "filters/gap/ArvFilterGap.h"
#include "filters/limiter/ArvFilterLimiter.h"
#include "filters/plugin/ArvFilterPlugin.h"
#include "filters/rumble/ArvFilterRumble.h"
#include "filters/vst/ArvFilterPluginVST.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/Txtrsc.h"
#include "platform/Lv2Host.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <numeric>
#include <optional>
#include <shared_mutex>

namespace {

constexpr char TextsFile[] = "arvfilter.txr";
// Filters of the effects, until the effects library registers them.
constexpr char EffectMissing[] = "FilterNeedsEffects";

// Gives the form types one plain signature, so the table can hold a function address per row; a
// window is built only when that function is called.
template <class TForm>
std::unique_ptr<TFilterForm> Make(QWidget* aOwner)
{
    return std::make_unique<TForm>(aOwner);
}

// The class number of an entry is its place counted from 1.
const std::array<TFilterCatalogueEntry, BuiltInFilterCount> Catalogue = {{
    {1, "fiClickPop", Make<TClickFilter>, ""},       {1, "fiGap", Make<TGapFilterForm>, ""},
    {1, "fiDCOffs", Make<TDCOffsetFilter>, ""},      {2, "fiFFTNoise", Make<TFFTNoiseFilterForm>, ""},
    {2, "fiFFTDNR", Make<TFFTDNRFilterForm>, ""},    {2, "fiDNR", Make<TDNRFilter>, ""},
    {3, "fiEqu10", nullptr, EffectMissing},          {3, "fiEqu", nullptr, EffectMissing},
    {3, "fiLoPass", Make<TLopassFilter>, ""},        {3, "fiHiPass", Make<THipassFilter>, ""},
    {3, "fiBandPass", Make<TBandpassFilter>, ""},    {3, "fiBandStop", Make<TBandstopFilter>, ""},
    {3, "fiRumpel", Make<TRumpelFilter>, ""},        {3, "fiNotch", Make<TNotchFilter>, ""},
    {4, "fiStereoExpander", nullptr, EffectMissing}, {4, "fiVibratoTremolo", nullptr, EffectMissing},
    {4, "fiDynamic", nullptr, EffectMissing},        {4, "fiMultiBandDynamic", nullptr, EffectMissing},
    {4, "fiEcho", nullptr, EffectMissing},           {4, "fiReverb", nullptr, EffectMissing},
    {4, "fiLimiter", Make<TLimiterFilterForm>, ""},  {4, "fiDeEsser", nullptr, EffectMissing},
}};

// Indexed by category number minus 1, so the order must match the first column of the table:
// category 1 is "caRepair".
constexpr std::array<const char*, FilterCategoryCount> CategoryKeys = {"caRepair", "caNoise", "caFrequency", "caEffect",
                                                                       "caPlugin"};

// A text of the table, or empty when the table lacks it.
std::string TextOf(const TTxtRscAbstract& aTexts, const std::string& aKey)
{
    // A leading '?' is taken as the mark of a missing text. Callers rely on the empty result,
    // which they skip when they compare names.
    std::string text = aTexts.GetText(aKey);
    return text.rfind('?', 0) == 0 ? std::string() : text;
}

}   // namespace

namespace {

// The table's own maker wins. A row without one, such as "fiEcho", depends on what is registered
// under its id, and gives null as long as no maker is registered.
std::unique_ptr<TFilterForm> MakeFilter(const TFilterCatalogueEntry& aEntry, QWidget* aOwner)
{
    if (aEntry.Make)
        return aEntry.Make(aOwner);
    const TEffectMakers* effect = RegisteredEffect(aEntry.Id);
    return effect && effect->MakeFilter ? effect->MakeFilter(aOwner) : nullptr;
}

}   // namespace

// Counted from 0, one less than the class number. An index outside the table throws
// std::out_of_range, a negative one too, since the cast makes it huge.
const TFilterCatalogueEntry& BuiltInFilter(int aIndex) { return Catalogue.at(size_t(aIndex)); }

// Makes the same choice as MakeFilter without building a window; the two must change together, or
// a filter is offered that cannot be made.
bool CanMakeFilter(const TFilterCatalogueEntry& aEntry)
{
    if (aEntry.Make)
        return true;
    const TEffectMakers* effect = RegisteredEffect(aEntry.Id);
    return effect && effect->MakeFilter;
}

std::string FilterCategoryKey(int aNumber)
{
    // Numbers start at 1; 0, negative numbers and those above FilterCategoryCount give an empty
    // key instead of reading past the array.
    return aNumber >= 1 && aNumber <= FilterCategoryCount ? CategoryKeys[size_t(aNumber - 1)] : std::string();
}

std::string FilterNameFromId(const std::string& aId)
{
    // A batch names its filters on its own thread: plain texts, no adapter.
    return TextOf(TTxtRsc(GetAppLanguage(), GetProgramFolder() + TextsFile), aId);
}

// Tries the ids first, ignoring case, and returns the table's spelling: "filimiter" gives
// "fiLimiter". Display names come second and must match exactly. The result is empty when neither
// fits.
std::string FilterIdFromName(const std::string& aName)
{
    const auto sameId = [&](const TFilterCatalogueEntry& aEntry) {
        return QString::fromStdString(aName).compare(QLatin1String(aEntry.Id), Qt::CaseInsensitive) == 0;
    };
    if (const auto entry = std::find_if(Catalogue.begin(), Catalogue.end(), sameId); entry != Catalogue.end())
        return entry->Id;
    // A name stored before the user switched the language is still the filter's name.
    const std::string file = GetProgramFolder() + TextsFile;
    // Language 0 is opened only to ask how many languages the file holds.
    const int languages = TTxtRsc(0, file).GetLanguageCount();
    for (int language = 0; language < languages; ++language) {
        const TTxtRsc texts(language, file);
        // The test for an empty name matters: without it, an empty aName would match the first
        // filter whose text is missing in this language.
        for (const TFilterCatalogueEntry& entry : Catalogue)
            if (const std::string name = TextOf(texts, entry.Id); !name.empty() && name == aName)
                return entry.Id;
    }
    return {};
}

// Makes one row per registered effect, in the order of the list, including those that cannot be
// used: these carry their reason in the failure text and are left out of the usable rows later.
// Files and Names are parallel lists; a shorter Names throws at the missing index.
std::vector<TFilterPluginEntry> Lv2CatalogueEntries(const TVSTPluginList& aRegistered,
                                                    const std::vector<TLv2EffectEntry>& aInstalled)
{
    std::vector<TFilterPluginEntry> entries;
    for (size_t i = 0; i < aRegistered.Files.size(); ++i) {
        const std::string& uri = aRegistered.Files[i];
        const std::string name = std::string(VstNamePrefix) + aRegistered.Names.at(i);
        std::string failure = "no LV2 effect is installed as " + uri;
        if (!IsUriText(uri))
            failure = uri + " is no LV2 effect: effects are registered by their URI";
        // An installed effect with the same URI replaces the assumed failure by its own refusal,
        // which is empty when the effect can be used.
        for (const TLv2EffectEntry& installed : aInstalled)
            if (installed.Uri == uri)
                failure = installed.Refusal;
        entries.push_back({name, uri, name, true, failure});
    }
    return entries;
}

namespace {

// The plug-in rows: the folders' plug-ins, scanned once, then the registered effects, read again
// whenever their list is written; and the usable ones among them, in the same order.
struct TPluginRows {
    // Members are initialised in the order of their declaration, so Scanned takes its size from
    // All after the rows have moved in. Declaring Scanned before All would break this.
    explicit TPluginRows(std::vector<TFilterPluginEntry> aScanned) : All(std::move(aScanned)), Scanned(All.size())
    {
        ReadRegisteredEffects();
    }

    std::vector<TFilterPluginEntry> All;
    size_t Scanned;   // the folders' plug-ins at the front of All
    // These point into All, so they hold only until All changes; a reload rebuilds them.
    std::vector<const TFilterPluginEntry*> Usable;
    // The window thread reloads the rows while a batch may look a name up on another thread.
    std::shared_mutex Lock;

    void ReadRegisteredEffects()
    {
        // Held for the whole rebuild, so that a lookup under the shared lock sees either the old
        // rows or the new ones, never a half-filled list.
        const std::unique_lock guard(Lock);
        // Drops the registered effects of the previous read and keeps the scanned plug-ins: with 3
        // scanned and 2 registered rows, 5 shrink to 3 before the new ones are added.
        All.resize(Scanned);
        const TVSTPluginList registered = ReadVSTPluginList();
        if (!registered.Files.empty())
            for (TFilterPluginEntry& entry : Lv2CatalogueEntries(registered, ProgramLv2Host().Effects()))
                All.push_back(std::move(entry));
        // Rebuilt only after the last push_back, because a growing vector may move its elements
        // and leave earlier pointers dangling.
        Usable.clear();
        for (const TFilterPluginEntry& entry : All)
            if (entry.Failure.empty())
                Usable.push_back(&entry);
    }
};

TPluginRows& PluginRows()
{
    // The first call, from whichever function, scans the folders; later calls reuse the rows. The
    // language makes this initialisation happen once even when threads arrive together.
    static TPluginRows rows(ScanFilterPluginFolders(TLoadedPlugins::Instance()));
    return rows;
}

}   // namespace

// Contains the unusable rows too, with their reasons. It is a reference to the live list, so
// iterators and references to its elements must not be kept across ReloadRegisteredEffects.
const std::vector<TFilterPluginEntry>& FilterPluginEntries() { return PluginRows().All; }

void ReloadRegisteredEffects() { PluginRows().ReadRegisteredEffects(); }

namespace {

// The usable plug-ins, in scan order.
const std::vector<const TFilterPluginEntry*>& UsablePlugins() { return PluginRows().Usable; }

// The path of the usable plug-in called Name, on any thread; none when no plug-in has that name.
std::optional<std::string> UsablePluginPath(const std::string& aName)
{
    TPluginRows& rows = PluginRows();
    // The path is copied out while the lock is held; a pointer to the row could dangle after the
    // next reload.
    const std::shared_lock guard(rows.Lock);
    for (const TFilterPluginEntry* entry : rows.Usable)
        if (entry->Name == aName)
            return entry->Path;
    return std::nullopt;
}

std::string Lower(std::string aText)
{
    // Changes only A to Z, whatever the locale, so the bytes of multi-byte UTF-8 characters stay
    // intact. Accented letters are therefore still compared with regard to case.
    std::transform(aText.begin(), aText.end(), aText.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return aText;
}

void SetWhy(std::string* aWhy, std::string aText)
{
    // Callers that do not want the reason pass null.
    if (aWhy)
        *aWhy = std::move(aText);
}

}   // namespace

// Appends to the list without clearing it. The result is the number of usable plug-ins, also when
// aList is null, which GetFilterCount uses.
int GetPluginFilterNames(std::vector<std::string>* aList)
{
    const std::vector<const TFilterPluginEntry*>& usable = UsablePlugins();
    if (aList)
        for (const TFilterPluginEntry* entry : usable)
            aList->push_back(entry->Name);
    return int(usable.size());
}

int GetRealTimePlugins(std::vector<std::string>& aPaths, std::vector<std::string>& aNames, bool aByName)
{
    // Collected apart from the caller's lists, so that only the new entries are sorted and those
    // already there keep their place. The result counts the new entries alone.
    std::vector<std::string> paths, names;
    for (const TFilterPluginEntry* entry : UsablePlugins())
        if (entry->RealTime) {
            paths.push_back(entry->Path);
            names.push_back(entry->ShortName);
        }
    // The first argument is the sort key and the second follows it, so swapping them chooses
    // between order by name and order by path.
    aByName ? SortStringPairs(names, paths) : SortStringPairs(paths, names);
    aPaths.insert(aPaths.end(), paths.begin(), paths.end());
    aNames.insert(aNames.end(), names.begin(), names.end());
    return int(paths.size());
}

// Sorts both lists by the keys, ignoring ASCII case; equal keys keep their order. aOthers must be
// at least as long as aKeys. Keys {"b", "A"} with others {"1", "2"} give the order {1, 0}, hence
// {"A", "b"} and {"2", "1"}.
void SortStringPairs(std::vector<std::string>& aKeys, std::vector<std::string>& aOthers)
{
    std::vector<size_t> order(aKeys.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return Lower(aKeys[a]) < Lower(aKeys[b]); });
    std::vector<std::string> keys, others;
    for (const size_t i : order) {
        // Each index occurs once in the order, so moving the strings out is enough; the sort,
        // which still read the keys, is finished.
        keys.push_back(std::move(aKeys[i]));
        others.push_back(std::move(aOthers[i]));
    }
    aKeys = std::move(keys);
    aOthers = std::move(others);
}

int GetFilterCount() { return BuiltInFilterCount + GetPluginFilterNames(nullptr); }

void GetFilterEntry(int aIndex, std::string& aCategoryText, std::string& aDisplayName)
{
    // Cleared before the range check, so an index out of range leaves both texts empty instead of
    // stale.
    aCategoryText.clear();
    aDisplayName.clear();
    if (aIndex < 0 || aIndex >= GetFilterCount())
        return;
    const TTxtRscAdapter texts(nullptr, TextsFile);
    // The first index after the table is usable plug-in 0. A reload can change which plug-in an
    // index means, so indexes should not outlive it.
    if (aIndex >= BuiltInFilterCount) {
        aCategoryText = TextOf(texts, FilterCategoryKey(PluginFilterCategory));
        aDisplayName = UsablePlugins()[size_t(aIndex - BuiltInFilterCount)]->Name;
        return;
    }
    const TFilterCatalogueEntry& entry = Catalogue[size_t(aIndex)];
    aCategoryText = TextOf(texts, FilterCategoryKey(entry.Category));
    aDisplayName = TextOf(texts, entry.Id);
}

std::unique_ptr<TFilterForm> CreateBuiltInFilter(QWidget* aOwner, const TTxtRscAbstract& aTexts,
                                                 const std::string& aDisplayName)
{
    // Compares only with the texts passed in, so a name in another language is not found here;
    // FilterIdFromName searches all languages.
    for (const TFilterCatalogueEntry& entry : Catalogue)
        if (const std::string name = TextOf(aTexts, entry.Id); !name.empty() && name == aDisplayName)
            return MakeFilter(entry, aOwner);
    return nullptr;
}

std::unique_ptr<TFilterForm> CreateFilterFormById(QWidget* aOwner, const std::string& aId)
{
    for (const TFilterCatalogueEntry& entry : Catalogue)
        if (entry.Id == aId)
            return MakeFilter(entry, aOwner);
    return nullptr;
}

// Plug-ins are searched first, so one that shares its name with a built-in filter wins. If that
// plug-in fails to load, the search ends with its reason and no built-in filter is tried.
std::unique_ptr<TFilterForm> CreateFilterFormByName(QWidget* aOwner, const std::string& aName, std::string* aWhy)
{
    for (const TFilterPluginEntry* entry : UsablePlugins())
        if (entry->Name == aName)
            return CreatePluginFilter(aOwner, entry->Path, aWhy);
    const std::string id = FilterIdFromName(aName);
    std::unique_ptr<TFilterForm> form = id.empty() ? nullptr : CreateFilterFormById(aOwner, id);
    if (!form)
        SetWhy(aWhy, "no filter and no plug-in is called \"" + aName + "\"");
    return form;
}

namespace {

template <class TForm>
std::unique_ptr<TFilterForm> LoadedForm(QWidget* aOwner, const std::string& aPath, std::string* aWhy)
{
    auto form = std::make_unique<TForm>(aOwner);
    if (form->LoadPlugin(aPath))
        return form;
    // The form holds the reason, so it must be read before the return destroys the form.
    SetWhy(aWhy, form->LoadFailure());
    return nullptr;
}

}   // namespace

std::unique_ptr<TFilterForm> CreatePluginFilter(QWidget* aOwner, const std::string& aPath, std::string* aWhy)
{
    // The form of the name decides: a URI means a registered effect, other text the path of a
    // plug-in file.
    return IsUriText(aPath) ? CreateVstFilterForm(aOwner, aPath, aWhy)
                            : LoadedForm<TPluginFilterForm>(aOwner, aPath, aWhy);
}

std::unique_ptr<TFilterForm> CreateVstFilterForm(QWidget* aOwner, const std::string& aUri, std::string* aWhy)
{
    return LoadedForm<TVstPluginFilterForm>(aOwner, aUri, aWhy);
}

namespace {

// What Make makes of the plug-in Name stands for: a registered effect by its URI, a plug-in by its
// full path, or by its file name among the plug-ins found (".so" is added to a name without one;
// the first such file that Make takes wins); none with Why.
template <class TMade>
TMade FromPluginNamed(const std::string& aName, std::string* aWhy,
                      const std::function<TMade(const std::string& aPath)>& aMake)
{
    namespace fs = std::filesystem;
    if (IsUriText(aName)) {
        // Only what the user registered runs: an installed effect is no filter until then.
        for (const TFilterPluginEntry* entry : UsablePlugins())
            if (entry->Path == aName)
                return aMake(aName);
        SetWhy(aWhy, aName + " is no registered effect");
        return {};
    }
    std::string name = aName;
    // "gate" becomes "gate.so", while "gate.so" and "gate.v2" stay as they are, since both have an
    // extension.
    if (!fs::path(name).has_extension())
        name += ".so";
    if (fs::path(name).is_absolute())
        return aMake(name);
    if (name.find('/') != std::string::npos) {
        SetWhy(aWhy, "\"" + aName + "\" is refused: a plug-in is named by its file name or its full path");
        return {};
    }
    // Set ahead of the search: it stands when no file name matches, while a match that fails can
    // overwrite it through aMake. A later match may still succeed, so the reason counts only when
    // the result is empty.
    SetWhy(aWhy, "no plug-in file is called \"" + name + "\"");
    for (const TFilterPluginEntry* entry : UsablePlugins())
        if (Lower(fs::path(entry->Path).filename().string()) == Lower(name))
            if (TMade made = aMake(entry->Path))
                return made;
    return {};
}

// The plug-in at Path (the program's own, or a registered effect's URI) as its engine for a run
// on the window thread; none with Why.
TFilterEngine WindowThreadEngineAt(const std::string& aPath, int32_t aRate, bool aStereo, int64_t aDocumentLength,
                                   bool aUnattended, std::string& aWhy)
{
    // The document length and the unattended flag reach only plug-ins named by path; a registered
    // effect gets the same engine as in CreateFilterEngine.
    return IsUriText(aPath) ? PluginFilterEngine(aPath, aRate, aStereo, aWhy)
                            : WindowThreadPluginEngine(aPath, aRate, aStereo, aDocumentLength, aUnattended, aWhy);
}

}   // namespace

std::unique_ptr<TFilterForm> CreatePluginFilterForm(QWidget* aOwner, const std::string& aName, std::string* aWhy)
{
    return FromPluginNamed<std::unique_ptr<TFilterForm>>(
        aName, aWhy, [&](const std::string& aPath) { return CreatePluginFilter(aOwner, aPath, aWhy); });
}

TFilterEngine CreatePluginFilterEngine(const std::string& aName, int32_t aRate, bool aStereo, int64_t aDocumentLength,
                                       std::string* aWhy)
{
    return FromPluginNamed<TFilterEngine>(aName, aWhy, [&](const std::string& aPath) {
        // The maker needs a string to write to even when the caller passed null for aWhy.
        std::string why;
        TFilterEngine engine = WindowThreadEngineAt(aPath, aRate, aStereo, aDocumentLength, false, why);
        if (!engine)
            SetWhy(aWhy, std::move(why));
        return engine;
    });
}

std::unique_ptr<TFilterForm> CreateChainFilterForm(QWidget* aOwner, const std::string& aName,
                                                   const std::string& aProfile, int32_t aRate, bool aStereo,
                                                   std::string* aWhy)
{
    // Trying the exact id first keeps a plug-in of the same name from taking a built-in filter's
    // place, because CreateFilterFormByName looks at plug-ins first.
    std::unique_ptr<TFilterForm> form = CreateFilterFormById(aOwner, aName);
    if (!form)
        form = CreateFilterFormByName(aOwner, aName, aWhy);
    if (!form)
        return nullptr;
    // The name has to be set before LoadProfile, which takes no argument here. Rate, stereo and
    // channels follow the load, so the caller's values are the last ones set.
    form->SetProfileName(aProfile);
    form->LoadProfile();
    form->SetSampleRate(aRate);
    form->SetStereo(aStereo);
    form->SetChannelEnabled(0, true);
    form->SetChannelEnabled(1, true);
    return form;
}

namespace {

// The plug-in at Path (the program's own, or a registered effect's URI) as its engine; none with Why.
using TPluginEngineMaker = std::function<TFilterEngine(const std::string& aPath, std::string& aWhy)>;

TFilterEngine FilterEngineNamed(const std::string& aName, const std::string& aProfile, int32_t aRate, bool aStereo,
                                const TPluginEngineMaker& aPlugin, std::string* aWhy)
{
    // Found as CreateChainFilterForm finds the filter: a built-in id, else a plug-in's name, else
    // the name of a built-in filter.
    const auto sameId = [&](const TFilterCatalogueEntry& aEntry) { return aName == aEntry.Id; };
    // An exact id bypasses the plug-in search. Other spellings go through it first and reach the
    // table only by way of FilterIdFromName.
    const bool builtInId = std::any_of(Catalogue.begin(), Catalogue.end(), sameId);
    std::string why;
    TFilterEngine engine;
    // The branches exclude one another: once a plug-in has the name, its failure is final and no
    // built-in filter is tried. For "fiEcho" the plug-in search is skipped and the engine
    // registered under that id is asked for, with the profile passed along; plug-ins get no
    // profile here.
    if (const std::optional<std::string> plugin = builtInId ? std::nullopt : UsablePluginPath(aName))
        engine = aPlugin(*plugin, why);
    else if (const std::string id = builtInId ? aName : FilterIdFromName(aName); id.empty())
        why = "no filter and no plug-in is called \"" + aName + "\"";
    else if (const TFilterEngineEntry* entry = RegisteredFilterEngine(id); entry && entry->MakeEngine)
        engine = entry->MakeEngine(aProfile, aRate, aStereo);
    else
        why = "the filter \"" + aName + "\" has no engine: it cannot run without its window";
    if (!engine)
        SetWhy(aWhy, std::move(why));
    return engine;
}

}   // namespace

TFilterEngine CreateFilterEngine(const std::string& aName, const std::string& aProfile, int32_t aRate, bool aStereo,
                                 std::string* aWhy)
{
    return FilterEngineNamed(
        aName, aProfile, aRate, aStereo,
        [&](const std::string& aPath, std::string& aPluginWhy) {
            // Paths and URIs alike go to PluginFilterEngine, unlike in
            // CreateWindowThreadFilterEngine, which has a separate engine for plug-ins named by
            // path.
            return PluginFilterEngine(aPath, aRate, aStereo, aPluginWhy);
        },
        aWhy);
}

TFilterEngine CreateWindowThreadFilterEngine(const std::string& aName, const std::string& aProfile, int32_t aRate,
                                             bool aStereo, int64_t aDocumentLength, bool aUnattended, std::string* aWhy)
{
    return FilterEngineNamed(
        aName, aProfile, aRate, aStereo,
        [&](const std::string& aPath, std::string& aPluginWhy) {
            // Only this callback uses aDocumentLength and aUnattended, so they have no effect on
            // built-in filters.
            return WindowThreadEngineAt(aPath, aRate, aStereo, aDocumentLength, aUnattended, aPluginWhy);
        },
        aWhy);
}
