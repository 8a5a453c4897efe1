/*
 * Keeps a filter template as two parallel lists and converts it to and from numbered keys in one
 * ini section. The count key decides how many numbered entries are read, and on writing, how many
 * old ones must be cleared away first.
 */
#include "trackprocessor/batch/ArvTrackProcessorBatchTemplate.h"

#include "foundation/ArvUtils.h"
#include "platform/IniFile.h"

#include <QString>

#include <algorithm>

namespace {

constexpr const char* CountKey = "NumFilter";

// A count a section claims, kept in 0 .. MaxFilters: a damaged or hostile value must neither
// read nor delete billions of keys.
int ClaimedCount(const TCustomIniReader& aIni, const std::string& aSection, int aDefault)
{
    // The caller's default passes through unclamped, so WriteTemplate gets -1 for a section
    // without a count and deletes nothing. A claimed 12000 becomes 9999.
    const int count = aIni.ReadInteger(aSection, CountKey, aDefault);
    return count == aDefault ? count : std::clamp(count, 0, TTrackProcessorBatchTemplate::MaxFilters);
}

// "Filter" + number, the number at least two digits wide: Filter01, Filter10, Filter100.
std::string TemplateFilterKey(int aNumber) { return "Filter" + ZeroPad(aNumber, 2); }
std::string TemplateProfileKey(int aNumber) { return "FilterUserProfile" + ZeroPad(aNumber, 2); }

}   // namespace

void TTrackProcessorBatchTemplate::Clear()
{
    filterNames.clear();
    userProfiles.clear();
}

void TTrackProcessorBatchTemplate::AddFilter(const std::string& aName, const std::string& aProfile)
{
    filterNames.push_back(aName);
    userProfiles.push_back(aProfile);
}

bool TTrackProcessorBatchTemplate::KeepsDefaultChain() const
{
    // The count is tested first, so front() is not reached on an empty list.
    return Count() == 1 && QString::fromStdString(filterNames.front()).compare(DefaultEntry, Qt::CaseInsensitive) == 0;
}

void TTrackProcessorBatchTemplate::ReadTemplate(const TCustomIniReader& aIni, const std::string& aSection)
{
    Clear();
    const int count = ClaimedCount(aIni, aSection, 0);
    // Skipped entries close the gap: if Filter02 of three is empty, the template holds two
    // filters, and a later write numbers them 01 and 02.
    for (int i = 1; i <= count; ++i) {
        const std::string name = aIni.ReadString(aSection, TemplateFilterKey(i), "");
        if (!name.empty())
            AddFilter(name, aIni.ReadString(aSection, TemplateProfileKey(i), ""));
    }
}

void TTrackProcessorBatchTemplate::WriteTemplate(TCustomIniFile& aIni, const std::string& aSection) const
{
    // The old count must be read before the new one overwrites it. With 5 claimed and 3 to write,
    // entries 4 and 5 are deleted.
    const int old = ClaimedCount(aIni, aSection, -1);
    for (int i = Count() + 1; i <= old; ++i) {
        aIni.DeleteKey(aSection, TemplateFilterKey(i));
        aIni.DeleteKey(aSection, TemplateProfileKey(i));
    }
    aIni.WriteInteger(aSection, CountKey, Count());
    for (int i = 1; i <= Count(); ++i) {
        aIni.WriteString(aSection, TemplateFilterKey(i), filterNames[size_t(i - 1)]);
        if (const std::string& profile = userProfiles[size_t(i - 1)]; !profile.empty())
            aIni.WriteString(aSection, TemplateProfileKey(i), profile);
        else
            aIni.DeleteKey(aSection, TemplateProfileKey(i));
    }
}
