/*
 * Keeps help texts in a list under lower-cased keys and turns "#Key" captions into the text of the
 * table's language. AddText and GetHelpText fold the key the same way, so a lookup works in either
 * letter case.
 */
#include "help/HtmlHelpTxtRsc.h"

#include <algorithm>

namespace HtmlHelp {

namespace {

std::string LowerAsciiKey(std::string aText)
{
    std::transform(aText.begin(), aText.end(), aText.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return aText;
}

}   // namespace

std::string TTxtRscString::GetString(int aLanguage) const
{
    // An index outside the range gives an empty text, which TranslateHelpText treats like a
    // missing key.
    return aLanguage >= 0 && aLanguage < LanguageCount ? Texts[size_t(aLanguage)] : std::string();
}

void TTxtRsc::AddText(const std::string& aName, const std::array<std::string, TTxtRscString::LanguageCount>& aTexts)
{
    TTxtRscString entry{LowerAsciiKey(aName), aTexts};
    const auto same =
        std::find_if(entries.begin(), entries.end(), [&](const TTxtRscString& e) { return e.Name == entry.Name; });
    if (same != entries.end())
        *same = std::move(entry);
    else
        entries.push_back(std::move(entry));
}

std::string TTxtRsc::GetHelpText(const std::string& aName) const
{
    const std::string key = LowerAsciiKey(aName);
    const auto found =
        std::find_if(entries.begin(), entries.end(), [&](const TTxtRscString& e) { return e.Name == key; });
    return found != entries.end() ? found->GetString(language) : std::string();
}

std::string TranslateHelpText(const TTxtRsc& aTable, const std::string& aText)
{
    if (aText.empty() || aText[0] != '#')
        return aText;
    // "#HelpIndex" is looked up as "helpindex"; when nothing is found the whole caption comes
    // back, so the key stays visible.
    const std::string found = aTable.GetHelpText(aText.substr(1));
    return !found.empty() && found[0] != '?' ? found : aText;
}

}   // namespace HtmlHelp
