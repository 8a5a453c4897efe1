#pragma once
// The catalogue of every filter the program can run: the built-in filters in their categories,
// found by id or by their display name in any language the program ships, and the program's own filter
// plug-ins found in the plug-in folders and the LV2 effects the user registered ("VST:" rows,
// each named by its URI); each made into its filter window. A filter id is also the key of its
// display name in "arvfilter.txr".
#include "filters/base/ArvFilterForm.h"
#include "filterengines/plugin/ArvFilterPluginEngine.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QWidget;
class TTxtRscAbstract;
struct TLv2EffectEntry;
struct TVSTPluginList;

inline constexpr int FilterCategoryCount = 5;   // repair, noise, frequency, effect, plug-in
inline constexpr int PluginFilterCategory = 5;
inline constexpr int BuiltInFilterCount = 22;

struct TFilterCatalogueEntry {
    int Category;
    const char* Id;
    // Makes the filter's window; none for the effects, which register theirs (EffectRegistry.h).
    std::unique_ptr<TFilterForm> (*Make)(QWidget* aOwner);
    // Why the filter cannot be made: a key of "arvfilter.txr"; empty when it can.
    const char* MissingKey;
};

// The built-in entry at Index (0 .. BuiltInFilterCount - 1).
const TFilterCatalogueEntry& BuiltInFilter(int aIndex);
// Whether the entry's filter window can be made: its own or one an effect registered.
bool CanMakeFilter(const TFilterCatalogueEntry& aEntry);
// The key of category 1..5; empty for other numbers.
std::string FilterCategoryKey(int aNumber);

// The display name of Id in the current language; empty when the text is missing.
std::string FilterNameFromId(const std::string& aId);
// The id of the built-in filter that Name is: its id (in any letter case) or its display name in
// any language the program ships, so that a name stored before a change of language still finds
// its filter; empty for no built-in filter.
std::string FilterIdFromName(const std::string& aName);

// The rows of the registered effects: "VST:" and the stored name, the URI as the path, all live;
// an effect the host does not have or refuses says why, from its description alone.
std::vector<TFilterPluginEntry> Lv2CatalogueEntries(const TVSTPluginList& aRegistered,
                                                    const std::vector<TLv2EffectEntry>& aInstalled);
// The plug-ins of the plug-in folders, found on first use and kept until the program ends (a
// plug-in added later is seen after a restart), then the registered effects; those that cannot
// be used say why.
const std::vector<TFilterPluginEntry>& FilterPluginEntries();
// Reads the registered effects again, after their list was written: the catalogue offers them at
// once. Rows taken from FilterPluginEntries before are no longer valid.
void ReloadRegisteredEffects();
// Appends the names of the usable plug-ins to List (when given); their number.
int GetPluginFilterNames(std::vector<std::string>* aList);
// Appends the path and short name of every plug-in that runs live, sorted by name (ByName) or
// by path; their number.
int GetRealTimePlugins(std::vector<std::string>& aPaths, std::vector<std::string>& aNames, bool aByName);
// Sorts Keys in place, ignoring case, and Others in step.
void SortStringPairs(std::vector<std::string>& aKeys, std::vector<std::string>& aOthers);

// The built-in filters and the usable plug-ins, these from index BuiltInFilterCount on.
int GetFilterCount();
// The translated category and display name of the entry at Index; both empty outside the
// catalogue.
void GetFilterEntry(int aIndex, std::string& aCategoryText, std::string& aDisplayName);

// The window of the built-in filter shown as DisplayName in Texts' language; none when no entry
// has that name or its filter is not part of the program.
std::unique_ptr<TFilterForm> CreateBuiltInFilter(QWidget* aOwner, const TTxtRscAbstract& aTexts,
                                                 const std::string& aDisplayName);
// By id; none when the id is unknown.
std::unique_ptr<TFilterForm> CreateFilterFormById(QWidget* aOwner, const std::string& aId);
// By name: a usable plug-in of that name, else the built-in filter of that id or display name in
// any language (FilterIdFromName); none when nothing matches, with Why (when given) saying so. A
// name is never taken for a path.
std::unique_ptr<TFilterForm> CreateFilterFormByName(QWidget* aOwner, const std::string& aName,
                                                    std::string* aWhy = nullptr);
// The window of the plug-in at Path (which must lie in the plug-in folders), or of the effect
// whose URI Path is; none with Why.
std::unique_ptr<TFilterForm> CreatePluginFilter(QWidget* aOwner, const std::string& aPath, std::string* aWhy = nullptr);
// The window of the effect Uri; none with Why.
std::unique_ptr<TFilterForm> CreateVstFilterForm(QWidget* aOwner, const std::string& aUri, std::string* aWhy = nullptr);
// A registered effect by its URI, a plug-in by its full path, or by its file name among the
// plug-ins found (".so" is added to a name without one; the first such file that loads wins);
// none with Why.
std::unique_ptr<TFilterForm> CreatePluginFilterForm(QWidget* aOwner, const std::string& aName,
                                                    std::string* aWhy = nullptr);
// The plug-in that CreatePluginFilterForm finds by Name, as its engine in its stored settings for a
// run on the window thread over a document of Rate, Stereo and DocumentLength frames: no window
// is made. None with Why.
TFilterEngine CreatePluginFilterEngine(const std::string& aName, int32_t aRate, bool aStereo, int64_t aDocumentLength,
                                       std::string* aWhy = nullptr);

// The filter a track's chain entry runs, as its window: the filter that Name makes (by id, else as
// CreateFilterFormByName finds it), with the user profile Profile (empty: its current settings),
// for a document of Rate and Stereo with both channels on; none with Why.
std::unique_ptr<TFilterForm> CreateChainFilterForm(QWidget* aOwner, const std::string& aName,
                                                   const std::string& aProfile, int32_t aRate, bool aStereo,
                                                   std::string* aWhy = nullptr);
// The same filter set up the same way, as its engine from the registry: no window is made, and
// any thread may ask. Empty with Why when nothing matches or the filter cannot run without its
// window.
TFilterEngine CreateFilterEngine(const std::string& aName, const std::string& aProfile, int32_t aRate, bool aStereo,
                                 std::string* aWhy = nullptr);
// The same for a run on the window thread, where the program's own plug-ins run too, over a
// document of DocumentLength frames. Unattended: a plug-in's parameter -1 is held at 0 while it
// runs (see WindowThreadPluginEngine).
TFilterEngine CreateWindowThreadFilterEngine(const std::string& aName, const std::string& aProfile, int32_t aRate,
                                             bool aStereo, int64_t aDocumentLength, bool aUnattended,
                                             std::string* aWhy = nullptr);
