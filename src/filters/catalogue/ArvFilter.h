#pragma once
// The catalogue of every filter the program can run: the built-in filters in their categories,
// found by id or by their display name in the user's language, and made into filter windows.
// A filter id is also the key of its display name in "arvfilter.txr".
#include "filters/base/ArvFilterForm.h"

#include <memory>
#include <string>

class QWidget;
class TTxtRscAbstract;

inline constexpr int FilterCategoryCount = 5;   // repair, noise, frequency, effect, plug-in
inline constexpr int PluginFilterCategory = 5;
inline constexpr int BuiltInFilterCount = 22;

struct TFilterCatalogueEntry {
    int Category;
    const char* Id;
    // Makes the filter's window; none while the filter is not part of the program.
    std::unique_ptr<TFilterForm> (*Make)(QWidget* aOwner);
    // Why the filter cannot be made: a key of "arvfilter.txr"; empty when it can.
    const char* MissingKey;
};

// The built-in entry at Index (0 .. BuiltInFilterCount - 1).
const TFilterCatalogueEntry& BuiltInFilter(int aIndex);
// The key of category 1..5; empty for other numbers.
std::string FilterCategoryKey(int aNumber);

// The display name of Id in the current language; empty when the text is missing.
std::string FilterNameFromId(const std::string& aId);
// The id of the built-in filter shown as DisplayName, or empty.
std::string FilterIdFromName(const std::string& aDisplayName);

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
// By display name; none when nothing matches.
std::unique_ptr<TFilterForm> CreateFilterFormByName(QWidget* aOwner, const std::string& aName);
