/*
 * Answers text lookups from a fixed table of rows that stays with the caller. GetText scans the
 * rows in order and hands the position to GetTextByIndex, which picks the column by the current
 * language.
 */
#include "foundation/BuiltInTxtRsc.h"

#include <strings.h>

TBuiltInTxtRsc::TBuiltInTxtRsc(std::span<const TBuiltInTxtRow> aRows, int aLanguage) : rows(aRows)
{
    SetLanguage(aLanguage);
}

// A negative value passes through unchanged and also reads English, since only 0 selects German.
void TBuiltInTxtRsc::SetLanguage(int aValue) { TTxtRscAbstract::SetLanguage(aValue > 1 ? 1 : aValue); }

std::string TBuiltInTxtRsc::GetName(int aIndex) const
{
    return aIndex >= 0 && aIndex < GetCount() ? rows[size_t(aIndex)].Key : std::string();
}

std::string TBuiltInTxtRsc::GetTextByIndex(int aIndex) const
{
    if (aIndex < 0 || aIndex >= GetCount())
        return {};
    const TBuiltInTxtRow& row = rows[size_t(aIndex)];
    return language == 0 ? row.German : row.English;
}

std::string TBuiltInTxtRsc::GetText(const std::string& aKey) const
{
    const std::string key = "#" + aKey;
    for (int i = 0; i < GetCount(); ++i)
        if (::strcasecmp(rows[size_t(i)].Key, key.c_str()) == 0)
            return GetTextByIndex(i);
    return "?(" + aKey + ")";
}
