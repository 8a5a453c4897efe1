#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

// The help's own small bilingual text table. The help reads no language file, so its few texts
// (captions, hints, two error messages) are built into the program; its own names live in
// their own namespace beside the program's language-file classes of the same names.
namespace HtmlHelp {

// One entry: a lower-cased key and one text per language index (0 German, 1 English, up to 9).
struct TTxtRscString {
    static constexpr int LanguageCount = 10;
    std::string Name;
    std::array<std::string, LanguageCount> Texts;

    // The text of a language index; empty outside 0..9.
    std::string GetString(int aLanguage) const;
};

class TTxtRsc {
public:
    virtual ~TTxtRsc() = default;

    int Language() const { return language; }
    void SetLanguage(int aValue) { language = aValue; }

    // Adds an entry under the lower-cased key; an entry of the same key gives up its place in
    // the list to the new one.
    void AddText(const std::string& aName, const std::array<std::string, TTxtRscString::LanguageCount>& aTexts);
    // The text of the key (any letter case) in Language; empty for a missing key.
    std::string GetHelpText(const std::string& aName) const;
    int Count() const { return int(entries.size()); }
    const TTxtRscString& Entry(int aIndex) const { return entries.at(size_t(aIndex)); }

private:
    std::vector<TTxtRscString> entries;   // insertion order, one per key
    int language = 0;
};

// The table the help's forms use; it adds nothing to the plain table.
class TTxtRscAdapter : public TTxtRsc {};

// The built-in table in the given language. Every help form creates one when it is shown,
// translates itself, reads the extra texts it needs and drops it.
std::unique_ptr<TTxtRscAdapter> CreateHelpTexts(int aLanguage);

// The text behind a "#Key" caption or hint; a text without "#", or one whose key gives an
// empty text or one beginning with "?", comes back unchanged, "#" and key included.
std::string TranslateHelpText(const TTxtRsc& aTable, const std::string& aText);

}   // namespace HtmlHelp
